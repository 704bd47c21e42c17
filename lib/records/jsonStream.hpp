// JSON read from a stream as it arrives, with the checks of parseJson (UTF-8, no NUL byte,
// bounded depth, errors with line and column, numbers too large named as such) and bounds on
// the length of chosen lists applied while reading: a list that grows past its bound stops
// the read at that entry, so a hostile file is refused before the rest of it is read or held.
// The entries of chosen lists can be taken one by one as they are read, so that a large file
// never stands whole in memory as one value.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/circuitJson.hpp"

namespace sparkbench {

// One step from the document's root to a value: a member's key, or an entry's index.
struct JsonPathStep {
  std::string key;
  std::optional<std::size_t> index;  // set for an array entry
};
using JsonPath = std::vector<JsonPathStep>;

// The most entries the array at a path may hold, and how the refusal names it.
struct JsonListLimit {
  std::size_t most = 0;
  std::string
      name;  // "challenge.checks": the refusal reads "challenge.checks: more than 50 entries"
};

// Asked once for each array as it opens; none leaves the array unbounded.
using JsonListLimits = std::function<std::optional<JsonListLimit>(const JsonPath& path)>;

// Takes the entries of one array, each once it is read whole, in file order.
using JsonEntryTaker = std::function<void(Json entry)>;
// Asked once for each array as it opens (again for an array that a repeated key brings back):
// a taker for its entries, which the value then leaves out (the array stays, empty), or none to
// keep them. Arrays inside a taken entry are not asked.
using JsonEntryTakers = std::function<JsonEntryTaker(const JsonPath& path)>;

ReadResult<Json> parseJsonStream(std::istream& in, const JsonListLimits& limits,
                                 const JsonEntryTakers& takers = {});

// The same reading of text already in memory, parsed in place: the value or the error of
// parseJson, with the bounds and takers of parseJsonStream.
ReadResult<Json> parseJsonText(std::string_view text, const JsonListLimits& limits,
                               const JsonEntryTakers& takers = {});

}  // namespace sparkbench
