/*
 * Rebuilds a circuit from the JSON answer to a photo and fits it in beside the parts already
 * there. readReconstructedCircuit checks only the outer shape and the entry counts, and a failure
 * there refuses the whole answer. reconstructionToCircuit then judges the entries one by one,
 * where a bad one costs a note and not the import. Wires refer to terminal ids and not to part
 * objects, so placeClearOf can replace the parts afterwards. noteUnconnectedParts needs the
 * finished wires and expects the service's remark as the last note, so it must follow
 * reconstructionToCircuit.
 */
#include "lib/circuit/photoImport.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "lib/circuit/idGenerator.hpp"

namespace sparkbench {

namespace {

// Used both to write the service's remark and to find it again in noteUnconnectedParts, so both
// must use this constant.
constexpr const char* AI_NOTE_PREFIX = "AI note: ";

// Ids and types named in the notes are the service's text: a long one is cut.
constexpr std::size_t MAX_NAMED_VALUE_BYTES = 60;

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back while the first byte left out is a continuation byte (10xxxxxx). With limit 60 and
  // a three-byte character at bytes 59 to 61, byte 60 is a continuation, so end drops to 59 and
  // the whole character is left out.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The ellipsis is added on top of the limit, so a cut text can be slightly longer than `limit`
// bytes.
std::string cutText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(utf8Prefix(text, limit)) + "…";
}

// An entry that is not an object reads like one without fields, which spares callers a check of
// their own. The pointer leads into `object` and is valid only as long as that is.
const Json* field(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() ? &*it : nullptr;
}

// How a value of the answer is named in a note: a string as it is, anything else as JSON.
std::string named(const Json* value) {
  // A missing field gives "(none)", while a JSON null that is present is written out as null.
  if (value == nullptr) return "(none)";
  if (value->is_string())
    return cutText(value->get_ref<const std::string&>(), MAX_NAMED_VALUE_BYTES);
  return cutText(writeJson(*value), MAX_NAMED_VALUE_BYTES);
}

bool isFiniteNumber(const Json& value) {
  return value.is_number() && std::isfinite(value.get<double>());
}

bool isLedColorKey(const Json& value) {
  return value.is_string() && ledDisplayColor(value.get_ref<const std::string&>()).has_value();
}

// Whether a value of the answer may be taken over under the key.
bool acceptedProperty(const std::string& key, const Json& value) {
  // Zero and negative resistances are refused, and the default of the part type then stays. The
  // quantities on the next line may be zero or negative.
  if (key == "resistance") return isFiniteNumber(value) && value.get<double>() > 0;
  if (key == "voltage" || key == "current" || key == "distance") return isFiniteNumber(value);
  if (key == "closed") return value.is_boolean();
  if (key == "color") return isLedColorKey(value);
  return false;
}

// Only these keys are looked up in an answer, and acceptedProperty refuses keys it does not know,
// so a new property has to be added in both places.
constexpr const char* ACCEPTED_PROPERTY_KEYS[] = {"resistance", "voltage",  "current",
                                                  "closed",     "distance", "color"};

// The terminal index a connection names, when it is a whole number inside the part's list.
std::optional<std::size_t> terminalIndex(const Json* value, std::size_t count) {
  if (value == nullptr || !isFiniteNumber(*value)) return std::nullopt;
  const double index = value->get<double>();
  // The range is tested before the cast, because converting a negative or too large double to
  // size_t is undefined. With two terminals, 0 and 1 pass, while -1, 0.5 and 2 are refused; a part
  // without terminals accepts no index.
  if (index < 0 || index >= static_cast<double>(count) || index != std::floor(index)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(index);
}

}  // namespace

ReadResult<ReconstructedCircuit> readReconstructedCircuit(const Json& answer) {
  using Result = ReadResult<ReconstructedCircuit>;
  if (!answer.is_object()) return Result::failure("the answer is not an object");
  const Json* components = field(answer, "components");
  if (components == nullptr || !components->is_array()) {
    return Result::failure(expectedMessage("components", "a list", components));
  }
  const Json* connections = field(answer, "connections");
  // Missing connections are allowed and leave the list empty; only a value of another type is an
  // error.
  if (connections != nullptr && !connections->is_array()) {
    return Result::failure(expectedMessage("connections", "a list", connections));
  }
  // The bounds are inclusive: 500 components pass and 501 are refused. Both counts are checked
  // before the lists are copied below.
  if (components->size() > MAX_RECONSTRUCTED_COMPONENTS) {
    return Result::failure("components: " + std::to_string(components->size()) +
                           " entries, more than " + std::to_string(MAX_RECONSTRUCTED_COMPONENTS));
  }
  if (connections != nullptr && connections->size() > MAX_RECONSTRUCTED_CONNECTIONS) {
    return Result::failure("connections: " + std::to_string(connections->size()) +
                           " entries, more than " + std::to_string(MAX_RECONSTRUCTED_CONNECTIONS));
  }
  ReconstructedCircuit circuit;
  circuit.components = *components;
  if (connections != nullptr) circuit.connections = *connections;
  const Json* notes = field(answer, "notes");
  if (notes != nullptr && notes->is_string()) {
    circuit.notes = cutText(notes->get_ref<const std::string&>(), MAX_RECONSTRUCTION_NOTES_BYTES);
  }
  return Result::success(std::move(circuit));
}

ReadResult<ReconstructedCircuit> parseReconstructedCircuit(std::string_view text) {
  ReadResult<Json> parsed = parseJson(text);
  if (!parsed) return ReadResult<ReconstructedCircuit>::failure(parsed.error);
  return readReconstructedCircuit(*parsed.value);
}

// Works in two passes, because a connection may name any component of the answer: all parts must
// exist in byAnswerId before the first wire is made.
ImportedCircuit reconstructionToCircuit(const ReconstructedCircuit& answer) {
  ImportedCircuit result;
  std::unordered_map<std::string, ComponentPtr> byAnswerId;

  std::size_t position = 0;
  for (const Json& entry : answer.components) {
    // The position advances before the type is judged, so a skipped entry does not shift the parts
    // after it.
    const std::size_t i = position++;
    const Json* type = field(entry, "type");
    const bool known = type != nullptr && type->is_string() &&
                       KNOWN_COMPONENT_TYPES.contains(type->get_ref<const std::string&>());
    const Json* id = field(entry, "id");
    // createComponent is reached only with a type from the palette; anything else ends here with a
    // note.
    if (!known) {
      result.notes.push_back("Skipped component " + named(id) + " (" + named(type) +
                             "): not a recognised component type.");
      continue;
    }
    const double x = IMPORT_ORIGIN_X + static_cast<double>(i % IMPORT_COLUMNS) * IMPORT_SPACING;
    // Integer division gives the row. Entry 5 lands in column 5 % 4 = 1 and row 5 / 4 = 1, one
    // spacing right of and one below the origin.
    const double y = IMPORT_ORIGIN_Y + static_cast<double>(i / IMPORT_COLUMNS) * IMPORT_SPACING;
    ComponentPtr part = createComponent(generateId(), type->get<std::string>(), x, y);
    const Json* properties = field(entry, "properties");
    if (properties != nullptr && properties->is_object()) {
      // Parts are shared as const objects, so the properties go onto a copy that then replaces the
      // part. This happens before the part enters byAnswerId, so the wires see the final version.
      Component withProperties = *part;
      for (const char* key : ACCEPTED_PROPERTY_KEYS) {
        const Json* value = field(*properties, key);
        if (value != nullptr && acceptedProperty(key, *value)) {
          withProperties.properties[key] = *value;
        }
      }
      part = std::make_shared<const Component>(std::move(withProperties));
    }
    // Only string ids can be named by a connection; a later entry takes the id over.
    if (id != nullptr && id->is_string()) byAnswerId[id->get<std::string>()] = part;
    // Pushed together with the part, even when empty, because noteUnconnectedParts pairs the two
    // lists by index.
    result.answerIds.push_back(id != nullptr && id->is_string() ? named(id) : std::string());
    result.components.push_back(std::move(part));
  }

  for (const Json& connection : answer.connections) {
    const Json* fromId = field(connection, "fromId");
    const Json* toId = field(connection, "toId");
    // A skipped component never entered the map, so connections to it also give null here and are
    // noted as having an unrecognised id.
    auto owner = [&](const Json* id) -> ComponentPtr {
      if (id == nullptr || !id->is_string()) return nullptr;
      auto it = byAnswerId.find(id->get_ref<const std::string&>());
      return it != byAnswerId.end() ? it->second : nullptr;
    };
    const ComponentPtr from = owner(fromId);
    const ComponentPtr to = owner(toId);
    const std::string between = named(fromId) + " to " + named(toId);
    if (!from || !to) {
      result.notes.push_back("Skipped connection " + between + ": unrecognised component id.");
      continue;
    }
    const auto fromIndex = terminalIndex(field(connection, "fromTerminal"), from->terminals.size());
    const auto toIndex = terminalIndex(field(connection, "toTerminal"), to->terminals.size());
    if (!fromIndex || !toIndex) {
      result.notes.push_back("Skipped connection " + between + ": terminal index out of range.");
      continue;
    }
    // The answer counts terminals by index, while a wire stores their ids; the indexes were
    // checked against these same lists just above.
    result.wires.push_back(std::make_shared<const Wire>(
        Wire{generateId(), from->terminals[*fromIndex].id, to->terminals[*toIndex].id}));
  }

  // Must remain the last note added here, since noteUnconnectedParts looks for the remark only at
  // the end.
  if (answer.notes) result.notes.push_back(AI_NOTE_PREFIX + *answer.notes);
  return result;
}

namespace {

struct Box {
  double left, top, right, bottom;
};

Box boxOf(const Component& part) {
  const Bounds b = componentBounds(part);
  return {b.left, b.top, b.left + b.width, b.top + b.height};
}

Box boxAround(const std::vector<ComponentPtr>& parts) {
  // Needs at least one part; placeClearOf returns early for an empty import. Starting from a real
  // box keeps the origin from being drawn into the result.
  Box box = boxOf(*parts.front());
  for (const ComponentPtr& part : parts) {
    const Box b = boxOf(*part);
    box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
           std::max(box.bottom, b.bottom)};
  }
  return box;
}

// Touching edges are not an overlap.
bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void placeClearOf(ImportedCircuit& imported, const std::vector<ComponentPtr>& existing) {
  if (imported.components.empty() || existing.empty()) return;
  std::vector<Box> taken;
  taken.reserve(existing.size());
  for (const ComponentPtr& part : existing) taken.push_back(boxOf(*part));
  // The import is treated as one solid rectangle, gaps included, whereas existing parts are tested
  // one by one, so the block may settle in a space between them.
  const Box block = boxAround(imported.components);
  const auto clearAfter = [&](double dx, double dy) {
    const Box moved{block.left + dx, block.top + dy, block.right + dx, block.bottom + dy};
    for (const Box& box : taken) {
      if (overlap(moved, box)) return false;
    }
    return true;
  };

  double dx = 0;
  double dy = 0;
  bool found = false;
  // Step 0 tests the unmoved block, so an import that is already clear stays put. At k = 3 the
  // block is tried three grid steps to the right, then three steps down, never diagonally.
  for (std::size_t k = 0; k <= IMPORT_PLACEMENT_STEPS && !found; ++k) {
    const double step = static_cast<double>(k) * GRID_SIZE;
    if (clearAfter(step, 0)) {
      dx = step, found = true;
    } else if (clearAfter(0, step)) {
      dy = step, found = true;
    }
  }
  if (!found) {
    // Starting from the block's own right edge keeps the distance from becoming negative when
    // every existing part lies further left.
    double right = block.right;
    for (const Box& box : taken) right = std::max(right, box.right);
    // Rounded up to whole grid steps so the parts stay aligned: with a step of 20, a distance of
    // 130 becomes 140. The block's left edge then lies at or beyond every right edge, and touching
    // edges do not overlap.
    dx = std::ceil((right - block.left) / GRID_SIZE) * GRID_SIZE;
    // An infinite or undefined distance would spoil every coordinate, so the parts then stay where
    // the import grid put them.
    if (!std::isfinite(dx)) return;
  }
  if (dx == 0 && dy == 0) return;
  for (ComponentPtr& part : imported.components) {
    Component moved = *part;
    moved.x += dx;
    moved.y += dy;
    // The terminals are recomputed only after x and y have changed, so that they follow the part
    // to its new place.
    part = std::make_shared<const Component>(withRecomputedTerminals(moved));
  }
}

// Compares terminal ids, not positions, so it gives the same result before and after placeClearOf.
// One wired terminal is enough for a part to count as connected.
void noteUnconnectedParts(ImportedCircuit& imported) {
  std::unordered_set<std::string> wired;
  for (const WirePtr& wire : imported.wires) {
    wired.insert(wire->fromTerminal);
    wired.insert(wire->toTerminal);
  }
  std::vector<std::string> loose;
  for (std::size_t i = 0; i < imported.components.size(); ++i) {
    const Component& part = *imported.components[i];
    const bool reached = std::any_of(part.terminals.begin(), part.terminals.end(),
                                     [&](const Terminal& t) { return wired.contains(t.id); });
    if (reached) continue;
    // Without a usable answer id, the note names the part by its type label alone, with no empty
    // brackets.
    const std::string id = i < imported.answerIds.size() ? imported.answerIds[i] : std::string();
    loose.push_back(componentLabel(part.type) + (id.empty() ? "" : " (" + id + ")") +
                    " is not connected to anything: wire it up or delete it.");
  }
  auto at = imported.notes.end();
  // The begin test protects std::prev on an empty list, and rfind from position 0 is a starts-with
  // test. Notes "Skipped…", "AI note: …" with one loose part become "Skipped…", the loose part's
  // note, "AI note: …"; without a remark the new notes go at the end.
  if (at != imported.notes.begin() && std::prev(at)->rfind(AI_NOTE_PREFIX, 0) == 0) --at;
  imported.notes.insert(at, loose.begin(), loose.end());
}

}  // namespace sparkbench
