// Circuits read as their file streams in: the "components" and "wires" entries of a bare
// circuit (the document itself) and of each project circuit ("circuits[i].circuit") become
// records one by one as they are read, so a large file never stands whole in memory as one
// JSON value beside its records. Everything else of the document is kept as its outline, where
// those arrays are left empty; a circuit of the outline is then read with the checks, in the
// order and with the messages of circuitFromJson.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/circuitJson.hpp"
#include "lib/records/jsonStream.hpp"

namespace sparkbench {

// The records of one circuit's lists, and the first entry of each that could not be read.
struct StreamedEntries {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  std::optional<std::string> componentError;
  std::optional<std::string> wireError;
};

struct StreamedDocument {
  Json outline;
  // By the path that names the circuit in messages: "circuit" for the document itself,
  // "circuits[0].circuit" for the first circuit of an export.
  std::map<std::string, StreamedEntries> entries;

  // The circuit `value` of the outline, named `path`, as circuitFromJson reads it.
  ReadResult<Circuit> circuit(const Json& value, const std::string& path) const;
  // circuit() as a CircuitReader, for as long as the document lives.
  CircuitReader reader() const;
};

// The document read as it streams in, with the checks of parseJsonStream and these bounds on
// its lists.
ReadResult<StreamedDocument> readStreamedDocument(std::istream& in,
                                                  const JsonListLimits& limits = {});
// The same of text already in memory, read in place.
ReadResult<StreamedDocument> readStreamedDocument(std::string_view text,
                                                  const JsonListLimits& limits = {});

}  // namespace sparkbench
