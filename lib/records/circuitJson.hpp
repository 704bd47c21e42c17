// Components, wires and circuits in their stored JSON form, and the JSON text writer that every
// stored file and export goes through.
//
// Stored form: a circuit is {"components": [...], "wires": [...]}; a component is {"id", "type",
// "x", "y", "rotation", "terminals", "properties"}; a terminal is {"id", "componentId", "x", "y",
// "nodeId", "label"?} with "label" only on labelled pins; a wire is {"id", "fromTerminal",
// "toTerminal"}. Property values are kept as the file held them, whatever they are.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/records/records.hpp"

namespace sparkbench {

// A value read from JSON, or the reason it could not be read. Readers never throw.
template <class T>
struct ReadResult {
  std::optional<T> value;
  std::string error;  // set exactly when value is empty

  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }

  static ReadResult success(T v) { return ReadResult{std::move(v), {}}; }
  static ReadResult failure(std::string message) { return ReadResult{std::nullopt, message}; }
};

Json terminalToJson(const Terminal& terminal);
Json componentToJson(const Component& component);
Json wireToJson(const Wire& wire);
Json circuitToJson(const Circuit& circuit);
Json componentsToJson(const std::vector<ComponentPtr>& components);
Json wiresToJson(const std::vector<WirePtr>& wires);

// Readers. Required: string ids and type, numeric x and y, arrays where arrays belong.
// Tolerated with a default: a missing rotation (0), properties (empty object), terminals (none),
// terminal componentId (the owner's id) and nodeId (null). Errors name the path of the bad value,
// for example "components[2].terminals[0].x: expected a number".
ReadResult<Terminal> terminalFromJson(const Json& value, const std::string& ownerId = "",
                                      const std::string& path = "terminal");
ReadResult<ComponentPtr> componentFromJson(const Json& value,
                                           const std::string& path = "component");
ReadResult<WirePtr> wireFromJson(const Json& value, const std::string& path = "wire");
// Any object whose "components" and "wires" are arrays of readable records.
ReadResult<Circuit> circuitFromJson(const Json& value, const std::string& path = "circuit");
// How a reader of a larger document reads one of its circuits: circuitFromJson, or the
// records made while the document streamed in (lib/records/circuitStream.hpp).
using CircuitReader =
    std::function<ReadResult<Circuit>(const Json& value, const std::string& path)>;

// The wording of every reader's errors: "path: expected WHAT, found a number", or ", missing"
// when there is no value.
std::string expectedMessage(const std::string& path, const char* what, const Json* found);

// Whether the value has the outer shape of a stored circuit: an object whose "components" and
// "wires" are both arrays (their elements are not looked at).
bool isCircuitData(const Json& value);

// JSON text. indent < 0 writes compactly; otherwise that many spaces per level. Whole numbers
// are written without a fraction ("200", not "200.0"), other numbers in the shortest form that
// reads back as the same double; NaN and infinities, which JSON cannot hold, are written as null.
// Strings that are not valid UTF-8 get U+FFFD for the bad bytes instead of failing.
std::string writeJson(const Json& value, int indent = -1);
// One number as writeJson writes it, appended to `out`.
void appendJsonNumber(double number, std::string& out);

// What parseJson checks before it parses: the error it gives for text that is not UTF-8 (with
// the line and column of the first broken character, columns counted in bytes) or nests too
// deeply, or nothing.
std::optional<std::string> jsonTextProblem(std::string_view text);

// parseJson's message for a syntax error that the parser found at `byte` (counted from 1):
// "not valid JSON: unexpected text at line L, column C", or "the text ends too early at ...".
std::string jsonSyntaxError(std::string_view text, std::size_t byte);

// Parses JSON text without throwing. Text that is not valid UTF-8 or not JSON is an error.
ReadResult<Json> parseJson(std::string_view text);

}  // namespace sparkbench
