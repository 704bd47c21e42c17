#include "lib/records/circuitStream.hpp"

#include <utility>

namespace sparkbench {
namespace {

// The circuit an array's entries belong to, named as in messages, when the array is the
// "components" or "wires" of the document itself or of a project circuit.
std::optional<std::string> circuitOfList(const JsonPath& path) {
  const std::string& list = path.empty() ? std::string() : path.back().key;
  if (list != "components" && list != "wires") return std::nullopt;
  if (path.size() == 1) return "circuit";
  if (path.size() == 4 && path[0].key == "circuits" && path[1].index && path[2].key == "circuit") {
    return "circuits[" + std::to_string(*path[1].index) + "].circuit";
  }
  return std::nullopt;
}

// Takers that make the entries of every circuit's lists into the document's records.
JsonEntryTakers circuitTakers(StreamedDocument& document) {
  return [&document](const JsonPath& path) -> JsonEntryTaker {
    const std::optional<std::string> circuit = circuitOfList(path);
    if (!circuit) return {};
    StreamedEntries& entries = document.entries[*circuit];
    // An array under a repeated key replaces the one before it, as in the parsed value.
    if (path.back().key == "components") {
      entries.components.clear();
      entries.componentError.reset();
      const std::string prefix = *circuit + ".components[";
      return [&entries, prefix](Json entry) {
        if (entries.componentError) return;
        const std::string at = prefix + std::to_string(entries.components.size()) + "]";
        ReadResult<ComponentPtr> component = componentFromJson(entry, at);
        if (!component) {
          entries.componentError = std::move(component.error);
          entries.components = {};  // never used once one entry is bad
          return;
        }
        entries.components.push_back(std::move(*component.value));
      };
    }
    entries.wires.clear();
    entries.wireError.reset();
    const std::string prefix = *circuit + ".wires[";
    return [&entries, prefix](Json entry) {
      if (entries.wireError) return;
      const std::string at = prefix + std::to_string(entries.wires.size()) + "]";
      ReadResult<WirePtr> wire = wireFromJson(entry, at);
      if (!wire) {
        entries.wireError = std::move(wire.error);
        entries.wires = {};
        return;
      }
      entries.wires.push_back(std::move(*wire.value));
    };
  };
}

ReadResult<StreamedDocument> withOutline(StreamedDocument document, ReadResult<Json> outline) {
  if (!outline) return ReadResult<StreamedDocument>::failure(std::move(outline.error));
  document.outline = std::move(*outline.value);
  return ReadResult<StreamedDocument>::success(std::move(document));
}

}  // namespace

ReadResult<StreamedDocument> readStreamedDocument(std::istream& in, const JsonListLimits& limits) {
  StreamedDocument document;
  ReadResult<Json> outline = parseJsonStream(in, limits, circuitTakers(document));
  return withOutline(std::move(document), std::move(outline));
}

ReadResult<StreamedDocument> readStreamedDocument(std::string_view text,
                                                  const JsonListLimits& limits) {
  StreamedDocument document;
  ReadResult<Json> outline = parseJsonText(text, limits, circuitTakers(document));
  return withOutline(std::move(document), std::move(outline));
}

ReadResult<Circuit> StreamedDocument::circuit(const Json& value, const std::string& path) const {
  const auto found = entries.find(path);
  // The shape is judged as circuitFromJson judges it; its lists, once they are arrays, were
  // read as the file streamed in.
  if (found == entries.end() || !isCircuitData(value)) return circuitFromJson(value, path);
  const StreamedEntries& lists = found->second;
  if (lists.componentError) return ReadResult<Circuit>::failure(*lists.componentError);
  if (lists.wireError) return ReadResult<Circuit>::failure(*lists.wireError);
  return ReadResult<Circuit>::success(
      Circuit{makeComponentList(lists.components), makeWireList(lists.wires)});
}

CircuitReader StreamedDocument::reader() const {
  return [this](const Json& value, const std::string& path) { return circuit(value, path); };
}

}  // namespace sparkbench
