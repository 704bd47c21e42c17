/*
 * Turns circuits into JSON values and JSON text, and reads them back with an error message that
 * names the place of the first mismatch. On the way out, circuitToJson builds a value from the
 * component and wire lists, and writeJson walks that value to produce text. On the way in,
 * parseJson checks and parses the text, then circuitFromJson descends through components, their
 * terminals and the wires, extending a path string as it goes. The first failed step ends the
 * read, so a caller gets a whole circuit or an error. The functions share no state and pass
 * everything through arguments and results.
 */
#include "lib/records/circuitJson.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "lib/base/utf8.hpp"
#include "lib/records/valueLabels.hpp"

namespace sparkbench {

// An unset nodeId is written as null while an unset label is left out. terminalFromJson takes a
// null and an absent key alike for both, so either form reads back as unset.
Json terminalToJson(const Terminal& terminal) {
  Json json = Json::object();
  json["id"] = terminal.id;
  json["componentId"] = terminal.componentId;
  json["x"] = terminal.x;
  json["y"] = terminal.y;
  json["nodeId"] = terminal.nodeId ? Json(*terminal.nodeId) : Json(nullptr);
  if (terminal.label) json["label"] = *terminal.label;
  return json;
}

Json componentToJson(const Component& component) {
  Json terminals = Json::array();
  for (const auto& terminal : component.terminals) terminals.push_back(terminalToJson(terminal));
  Json json = Json::object();
  json["id"] = component.id;
  json["type"] = component.type;
  json["x"] = component.x;
  json["y"] = component.y;
  json["rotation"] = component.rotation;
  json["terminals"] = std::move(terminals);
  // componentFromJson rejects properties that are neither an object nor null, so anything but an
  // object is written as an empty object to keep the output readable.
  json["properties"] = component.properties.is_object() ? component.properties : Json::object();
  return json;
}

Json wireToJson(const Wire& wire) {
  Json json = Json::object();
  json["id"] = wire.id;
  json["fromTerminal"] = wire.fromTerminal;
  json["toTerminal"] = wire.toTerminal;
  return json;
}

Json componentsToJson(const std::vector<ComponentPtr>& components) {
  Json json = Json::array();
  for (const auto& component : components) {
    // Null entries are skipped, so the array can be shorter than the list and its indices need not
    // match the list's.
    if (component) json.push_back(componentToJson(*component));
  }
  return json;
}

Json wiresToJson(const std::vector<WirePtr>& wires) {
  Json json = Json::array();
  for (const auto& wire : wires) {
    if (wire) json.push_back(wireToJson(*wire));
  }
  return json;
}

Json circuitToJson(const Circuit& circuit) {
  Json json = Json::object();
  // A circuit without a list still gets an empty array, because isCircuitData and circuitFromJson
  // both require the two keys to hold arrays.
  json["components"] = circuit.components ? componentsToJson(*circuit.components) : Json::array();
  json["wires"] = circuit.wires ? wiresToJson(*circuit.wires) : Json::array();
  return json;
}

namespace {

// Field readers that report the first mismatch as "path.key: expected ...".
const Json* field(const Json& object, const char* key) {
  // The pointer refers into the object and lasts as long as that object is unchanged. A key
  // holding null gives a non-null pointer to a null value, so callers can tell it from an absent
  // key.
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return "an unreadable value";
}

bool readString(const Json& object, const char* key, const std::string& path, std::string& out,
                std::string& error) {
  const Json* value = field(object, key);
  // A missing key leaves value null, which expectedMessage reports as "missing" rather than as a
  // wrong type. The output argument is untouched on failure.
  if (!value || !value->is_string()) {
    error = expectedMessage(path + "." + key, "a string", value);
    return false;
  }
  out = value->get<std::string>();
  return true;
}

// A number, or the fallback when the key is absent and a fallback is allowed.
bool readNumber(const Json& object, const char* key, const std::string& path,
                std::optional<double> fallback, double& out, std::string& error) {
  const Json* value = field(object, key);
  // The fallback covers an absent key alone: a component without "rotation" gets 0, but
  // "rotation": null fails as "expected a number, found null".
  if (!value && fallback) {
    out = *fallback;
    return true;
  }
  if (!value || !value->is_number()) {
    error = expectedMessage(path + "." + key, "a number", value);
    return false;
  }
  out = value->get<double>();
  return true;
}

}  // namespace

// A null pointer means the key was absent. A number found in place of a string at "c.wires[2].id"
// gives "c.wires[2].id: expected a string, found a number".
std::string expectedMessage(const std::string& path, const char* what, const Json* found) {
  return path + ": expected " + what + (found ? ", found " + describe(*found) : ", missing");
}

ReadResult<Terminal> terminalFromJson(const Json& value, const std::string& ownerId,
                                      const std::string& path) {
  using Result = ReadResult<Terminal>;
  if (!value.is_object()) return Result::failure(expectedMessage(path, "an object", &value));
  Terminal terminal;
  std::string error;
  if (!readString(value, "id", path, terminal.id, error)) return Result::failure(error);
  // An absent owner id is filled in from the enclosing component. One that is present must be a
  // string, so null fails here, and it is kept as read without being compared to ownerId.
  if (field(value, "componentId")) {
    if (!readString(value, "componentId", path, terminal.componentId, error)) {
      return Result::failure(error);
    }
  } else {
    terminal.componentId = ownerId;
  }
  if (!readNumber(value, "x", path, std::nullopt, terminal.x, error) ||
      !readNumber(value, "y", path, std::nullopt, terminal.y, error)) {
    return Result::failure(error);
  }
  if (const Json* nodeId = field(value, "nodeId"); nodeId && !nodeId->is_null()) {
    if (!nodeId->is_string())
      return Result::failure(expectedMessage(path + ".nodeId", "a string or null", nodeId));
    terminal.nodeId = nodeId->get<std::string>();
  }
  if (const Json* label = field(value, "label"); label && !label->is_null()) {
    if (!label->is_string())
      return Result::failure(expectedMessage(path + ".label", "a string", label));
    terminal.label = label->get<std::string>();
  }
  return Result::success(std::move(terminal));
}

ReadResult<ComponentPtr> componentFromJson(const Json& value, const std::string& path) {
  using Result = ReadResult<ComponentPtr>;
  if (!value.is_object()) return Result::failure(expectedMessage(path, "an object", &value));
  auto component = std::make_shared<Component>();
  std::string error;
  // The reads run left to right and stop at the first failure, so error holds one message. The id
  // has to be read before the terminals below, which take it as their default owner.
  if (!readString(value, "id", path, component->id, error) ||
      !readString(value, "type", path, component->type, error) ||
      !readNumber(value, "x", path, std::nullopt, component->x, error) ||
      !readNumber(value, "y", path, std::nullopt, component->y, error) ||
      !readNumber(value, "rotation", path, 0.0, component->rotation, error)) {
    return Result::failure(error);
  }
  // An absent "terminals" key leaves the list empty, but null or any other non-array value is an
  // error.
  if (const Json* terminals = field(value, "terminals")) {
    if (!terminals->is_array()) {
      return Result::failure(expectedMessage(path + ".terminals", "an array", terminals));
    }
    component->terminals.reserve(terminals->size());
    for (std::size_t i = 0; i < terminals->size(); ++i) {
      auto terminal = terminalFromJson((*terminals)[i], component->id,
                                       path + ".terminals[" + std::to_string(i) + "]");
      if (!terminal) return Result::failure(terminal.error);
      component->terminals.push_back(std::move(*terminal.value));
    }
  }
  if (const Json* properties = field(value, "properties"); properties && !properties->is_null()) {
    if (!properties->is_object()) {
      return Result::failure(expectedMessage(path + ".properties", "an object", properties));
    }
    component->properties = *properties;
  }
  return Result::success(std::move(component));
}

ReadResult<WirePtr> wireFromJson(const Json& value, const std::string& path) {
  using Result = ReadResult<WirePtr>;
  if (!value.is_object()) return Result::failure(expectedMessage(path, "an object", &value));
  auto wire = std::make_shared<Wire>();
  std::string error;
  if (!readString(value, "id", path, wire->id, error) ||
      !readString(value, "fromTerminal", path, wire->fromTerminal, error) ||
      !readString(value, "toTerminal", path, wire->toTerminal, error)) {
    return Result::failure(error);
  }
  return Result::success(std::move(wire));
}

// A shallow test for the two arrays; their entries are not looked at, so circuitFromJson can still
// fail on a value that passes.
bool isCircuitData(const Json& value) {
  if (!value.is_object()) return false;
  const Json* components = field(value, "components");
  const Json* wires = field(value, "wires");
  return components && components->is_array() && wires && wires->is_array();
}

// Components are read before wires, so a bad component is reported even when a wire is bad too.
// Wire ends are taken as plain strings and are not looked up among the terminals.
ReadResult<Circuit> circuitFromJson(const Json& value, const std::string& path) {
  using Result = ReadResult<Circuit>;
  if (!value.is_object()) return Result::failure(expectedMessage(path, "an object", &value));
  const Json* components = field(value, "components");
  if (!components || !components->is_array()) {
    return Result::failure(expectedMessage(path + ".components", "an array", components));
  }
  const Json* wires = field(value, "wires");
  if (!wires || !wires->is_array()) {
    return Result::failure(expectedMessage(path + ".wires", "an array", wires));
  }
  std::vector<ComponentPtr> componentList;
  componentList.reserve(components->size());
  for (std::size_t i = 0; i < components->size(); ++i) {
    auto component =
        componentFromJson((*components)[i], path + ".components[" + std::to_string(i) + "]");
    if (!component) return Result::failure(component.error);
    componentList.push_back(std::move(*component.value));
  }
  std::vector<WirePtr> wireList;
  wireList.reserve(wires->size());
  for (std::size_t i = 0; i < wires->size(); ++i) {
    auto wire = wireFromJson((*wires)[i], path + ".wires[" + std::to_string(i) + "]");
    if (!wire) return Result::failure(wire.error);
    wireList.push_back(std::move(*wire.value));
  }
  return Result::success(
      Circuit{makeComponentList(std::move(componentList)), makeWireList(std::move(wireList))});
}

void appendJsonNumber(double number, std::string& out) {
  if (!std::isfinite(number)) {
    // JSON has no notation for NaN or infinity, so null keeps the text parseable. Such a value
    // does not read back through readNumber.
    out += "null";
    return;
  }
  std::array<char, 64> buffer{};
  std::to_chars_result result{};
  // 40.0 becomes "40", and a whole number below 1e21 has at most 21 digits, well within the
  // buffer. Larger and fractional values take the shortest form that reads back exactly, which may
  // use an exponent: 1e21 becomes "1e+21".
  if (number == std::trunc(number) && std::fabs(number) < 1e21) {
    // Whole numbers as plain digits; shortest fixed notation of a whole double has no point.
    // Adding 0.0 turns -0 into 0.
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number + 0.0,
                           std::chars_format::fixed);
  } else {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  }
  out.append(buffer.data(), result.ptr);
}

namespace {

void writeString(const std::string& text, std::string& out) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw. Passing false leaves non-ASCII characters unescaped.
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void newline(int indent, int depth, std::string& out) {
  // A negative indent means compact output on one line; zero still breaks lines but adds no
  // spaces.
  if (indent < 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
}

// Iterative, so a deeply nested property value cannot exhaust the stack.
void writeValue(const Json& root, int indent, std::string& out) {
  // One open array or object: next is the child still to be written, and first suppresses the
  // comma before the opening child. The pointers refer into root, which stays unchanged during the
  // walk.
  struct Frame {
    const Json* container;
    Json::const_iterator next;
    bool first;
  };
  std::vector<Frame> stack;
  const Json* current = &root;
  while (true) {
    if (current) {
      const Json& value = *current;
      // Clearing current makes the loop go on with the innermost open container once this value is
      // written. It is set again below when that container yields another child.
      current = nullptr;
      switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
        case Json::value_t::binary:
          out += "null";
          break;
        case Json::value_t::boolean:
          out += value.get<bool>() ? "true" : "false";
          break;
        case Json::value_t::number_integer:
          // Integers are written from their own 64-bit type instead of through double, which would
          // round values beyond 2^53.
          out += std::to_string(value.get<std::int64_t>());
          break;
        case Json::value_t::number_unsigned:
          out += std::to_string(value.get<std::uint64_t>());
          break;
        case Json::value_t::number_float:
          appendJsonNumber(value.get<double>(), out);
          break;
        case Json::value_t::string:
          writeString(value.get_ref<const std::string&>(), out);
          break;
        case Json::value_t::array:
        case Json::value_t::object:
          // Empty containers are finished here and not pushed, so they stay on one line and the
          // closing code below can assume at least one child was written.
          if (value.empty()) {
            out += value.is_array() ? "[]" : "{}";
            break;
          }
          out += value.is_array() ? '[' : '{';
          stack.push_back({&value, value.cbegin(), true});
          break;
      }
    }
    if (stack.empty()) return;
    Frame& frame = stack.back();
    // Children are indented by the number of open containers and the closing bracket by one less.
    // With indent 2, {"a": [1]} puts "a" at 2 spaces, 1 at 4, ] at 2 and } at 0.
    const int depth = static_cast<int>(stack.size());
    if (frame.next == frame.container->cend()) {
      newline(indent, depth - 1, out);
      out += frame.container->is_array() ? ']' : '}';
      stack.pop_back();
      if (stack.empty()) return;
      continue;
    }
    if (!frame.first) out += ',';
    frame.first = false;
    newline(indent, depth, out);
    if (frame.container->is_object()) {
      writeString(frame.next.key(), out);
      out += indent < 0 ? ":" : ": ";
    }
    current = &*frame.next;
    // The iterator must advance before the child is handled: the child may push a frame, which can
    // move the stack's storage and invalidate this reference.
    ++frame.next;
  }
}

}  // namespace

std::string writeJson(const Json& value, int indent) {
  std::string out;
  writeValue(value, indent, out);
  return out;
}

namespace {

// "line L, column C" of the byte at `at`, both counted from 1, columns in bytes.
std::string positionOf(std::string_view text, std::size_t at) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Checks made before parsing; an empty result does not mean the text is valid JSON, just that the
// parser may be run on it.
std::optional<std::string> jsonTextProblem(std::string_view text) {
  if (const std::optional<std::size_t> bad = firstInvalidUtf8(text)) {
    return "not UTF-8 text at " + positionOf(text, *bad);
  }
  // The parser takes a NUL byte for the end of the text and would accept whatever follows it;
  // JSON text never holds one (a string writes it as \u0000).
  if (text.find('\0') != std::string_view::npos) return "not valid JSON";
  // The depth of nesting is bounded, since the parser recurses once per level when it builds
  // the value.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // The byte after a backslash is skipped so that an escaped quote does not end the string.
        // Otherwise brackets inside the rest of the string would count as nesting.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Surplus closing brackets are ignored, since the unsigned depth would wrap around below
      // zero. The parser rejects such text later.
      --depth;
    }
  }
  constexpr std::size_t MAX_DEPTH = 512;
  // Arrays and objects count together: 512 open levels pass and 513 are refused.
  if (deepest > MAX_DEPTH) return "JSON nested too deeply";
  return std::nullopt;
}

std::string jsonSyntaxError(std::string_view text, std::size_t byte) {
  const std::size_t at = std::min<std::size_t>(byte > 0 ? byte - 1 : 0, text.size());
  const bool ended = at >= text.size();
  return "not valid JSON: " + std::string(ended ? "the text ends too early" : "unexpected text") +
         " at " + positionOf(text, at);
}

ReadResult<Json> parseJson(std::string_view text) {
  if (std::optional<std::string> problem = jsonTextProblem(text)) {
    return ReadResult<Json>::failure(std::move(*problem));
  }
  // Blank text gets its own message here; the parser would report it as ending too early at some
  // position.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return ReadResult<Json>::failure("not valid JSON: the text is empty");
  }
  try {
    return ReadResult<Json>::success(Json::parse(text.begin(), text.end()));
  } catch (const Json::parse_error& error) {
    return ReadResult<Json>::failure(jsonSyntaxError(text, error.byte));
  } catch (const Json::out_of_range&) {
    return ReadResult<Json>::failure("a number is too large for this program");
  } catch (const std::exception& error) {
    return ReadResult<Json>::failure(std::string("not valid JSON (") + error.what() + ")");
  }
}

}  // namespace sparkbench
