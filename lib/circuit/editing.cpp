// The editing actions of the circuit store; EditHistory keeps their undo entries. Every edit builds
// a new list holding new records for what changed and the old records for the rest.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/grid.hpp"
#include "lib/circuit/idGenerator.hpp"
#include "lib/records/catalogue.hpp"

namespace sparkbench {
namespace {

// Position of the first part with this id, or none. The position holds only for the list it was
// searched in, so callers use it before any other edit replaces that list.
std::optional<std::size_t> indexOfComponent(const ComponentList& components,
                                            const std::string& id) {
  for (std::size_t i = 0; i < components->size(); ++i) {
    if ((*components)[i]->id == id) return i;
  }
  return std::nullopt;
}

// Copies the list of pointers and swaps one of them, so undo entries that share the old list still
// see the old record. The index must be in range; it is not checked here.
ComponentList replaceAt(const ComponentList& components, std::size_t index,
                        ComponentPtr replacement) {
  std::vector<ComponentPtr> items = *components;
  items[index] = std::move(replacement);
  return makeComponentList(std::move(items));
}

std::optional<std::size_t> indexOfWire(const WireList& wires, const std::string& id) {
  for (std::size_t i = 0; i < wires->size(); ++i) {
    if ((*wires)[i]->id == id) return i;
  }
  return std::nullopt;
}
}  // namespace

// Records its own undo step even inside a transaction, because record, unlike recordStep, does not
// look at the transaction flag. The new part becomes the selection.
std::string CircuitStore::addComponent(std::string type, double x, double y) {
  std::string id = generateId();
  ComponentPtr component = createComponent(id, type, snapToGrid(x), snapToGrid(y));
  update([&](CircuitState& state) {
    history_.record(state);
    std::vector<ComponentPtr> items = *state.components;
    items.push_back(component);
    state.components = makeComponentList(std::move(items));
    state.selectedId = id;
  });
  return id;
}

// Appends both lists in one undo step and keeps the ids as given. They should not clash with ids
// already in the circuit, since lookups stop at the first match.
void CircuitStore::importCircuit(std::vector<ComponentPtr> components, std::vector<WirePtr> wires) {
  // An empty import would otherwise add an undo step that changes nothing and drop the redo
  // entries.
  if (components.empty() && wires.empty()) return;
  update([&](CircuitState& state) {
    history_.record(state);
    std::vector<ComponentPtr> allComponents = *state.components;
    allComponents.insert(allComponents.end(), components.begin(), components.end());
    std::vector<WirePtr> allWires = *state.wires;
    allWires.insert(allWires.end(), wires.begin(), wires.end());
    state.components = makeComponentList(std::move(allComponents));
    state.wires = makeWireList(std::move(allWires));
    state.selectedId.reset();
  });
}

// Snaps the position and recomputes the terminals from the moved copy. With the grid of 40 that
// snapToGrid's examples imply, x = 59 lands on 40 and x = 60 on 80.
void CircuitStore::moveComponent(std::string id, double x, double y) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  // Outside a transaction a move still records its step, even of an unknown part.
  if (!index) {
    // The transaction recorded its starting point when it began, so there is nothing to add.
    if (history_.inTransaction()) return;
    update([&](CircuitState& state) { history_.record(state); });
    return;
  }
  Component moved = *(*current.components)[*index];
  moved.x = snapToGrid(x);
  moved.y = snapToGrid(y);
  auto replacement = std::make_shared<const Component>(withRecomputedTerminals(moved));
  update([&](CircuitState& state) {
    // Must run before the list is replaced, since it saves the lists the state holds at that
    // moment. Inside a transaction it does nothing, so a drag of many moves stays one step.
    history_.recordStep(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

void CircuitStore::rotateComponent(std::string id) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  if (!index) return;
  Component rotated = *(*current.components)[*index];
  // Quarter turns wrap at a full circle: 270 + 90 = 360 becomes 0.
  rotated.rotation = std::fmod(rotated.rotation + 90, 360);
  auto replacement = std::make_shared<const Component>(withRecomputedTerminals(rotated));
  update([&](CircuitState& state) {
    history_.record(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

// Removes the part together with the wires on its terminals in one undo step, so a single undo
// brings them all back.
void CircuitStore::deleteComponent(std::string id) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  if (!index) return;
  // Wires name terminals, not parts, so the part's terminal ids are what its wires are found by.
  std::unordered_set<std::string> terminalIds;
  for (const Terminal& terminal : (*current.components)[*index]->terminals) {
    terminalIds.insert(terminal.id);
  }
  update([&](CircuitState& state) {
    history_.record(state);
    std::vector<ComponentPtr> components = *state.components;
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(*index));
    std::vector<WirePtr> wires;
    bool selectedWireGone = false;
    for (const WirePtr& wire : *state.wires) {
      if (terminalIds.contains(wire->fromTerminal) || terminalIds.contains(wire->toTerminal)) {
        // The selection may be one of the wires that go with the part; this is noted here because
        // the wire is no longer in the list afterwards.
        selectedWireGone = selectedWireGone || state.selectedId == wire->id;
        continue;
      }
      wires.push_back(wire);
    }
    state.components = makeComponentList(std::move(components));
    // When no wire was attached the old list stays in place, so code that compares lists by
    // address sees the wires as unchanged.
    if (wires.size() != state.wires->size()) state.wires = makeWireList(std::move(wires));
    if (state.selectedId == id || selectedWireGone) state.selectedId.reset();
  });
}

// Selecting is not an edit and leaves the undo stacks alone. None clears the selection, and an id
// is taken without a lookup.
void CircuitStore::selectComponent(std::optional<std::string> id) {
  update([&](CircuitState& state) { state.selectedId = std::move(id); });
}

// A wire has no direction here: once A to B exists, both A to B and B to A are refused. Refusals
// return before the update, so they leave no undo step and keep the redo entries.
void CircuitStore::addWire(std::string fromTerminal, std::string toTerminal) {
  if (fromTerminal == toTerminal) return;
  for (const WirePtr& wire : *getState().wires) {
    bool same = wire->fromTerminal == fromTerminal && wire->toTerminal == toTerminal;
    bool reversed = wire->fromTerminal == toTerminal && wire->toTerminal == fromTerminal;
    if (same || reversed) return;
  }
  auto wire = std::make_shared<const Wire>(Wire{generateId(), fromTerminal, toTerminal});
  update([&](CircuitState& state) {
    history_.record(state);
    std::vector<WirePtr> wires = *state.wires;
    wires.push_back(wire);
    state.wires = makeWireList(std::move(wires));
  });
}

// Parts and wires share selectedId, so selecting a wire deselects a part.
void CircuitStore::selectWire(std::string id) {
  update([&](CircuitState& state) { state.selectedId = std::move(id); });
}

void CircuitStore::deleteWire(std::string id) {
  std::optional<std::size_t> index = indexOfWire(getState().wires, id);
  if (!index) return;
  update([&](CircuitState& state) {
    history_.record(state);
    std::vector<WirePtr> wires = *state.wires;
    wires.erase(wires.begin() + static_cast<std::ptrdiff_t>(*index));
    state.wires = makeWireList(std::move(wires));
    if (state.selectedId == id) state.selectedId.reset();
  });
}

// Ignores unknown ids and types that are not closed-based. The part does not move, so its
// terminals are kept as they are.
void CircuitStore::toggleClosed(std::string id) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  if (!index) return;
  const Component& component = *(*current.components)[*index];
  if (!isClosedBased(component.type)) return;
  Component toggled = component;
  // The toggle flips what the simulation sees: a part without the flag conducts, so it opens.
  toggled.properties["closed"] = !isClosed(component);
  auto replacement = std::make_shared<const Component>(std::move(toggled));
  update([&](CircuitState& state) {
    history_.record(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

// Follows the same recording rule as moveComponent: inside a transaction the edit joins the step
// already recorded, and outside one even an unknown id records a step.
void CircuitStore::setProperty(std::string id, std::string key, Json value) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  ComponentPtr replacement;
  if (index) {
    Component changed = *(*current.components)[*index];
    // Anything but an object is replaced by an empty one, so that the key has an object to go
    // into.
    if (!changed.properties.is_object()) changed.properties = Json::object();
    changed.properties[key] = std::move(value);
    replacement = std::make_shared<const Component>(std::move(changed));
  }
  if (!replacement && history_.inTransaction()) return;
  update([&](CircuitState& state) {
    history_.recordStep(state);
    // A replacement exists only when the part was found, so index has a value here.
    if (replacement) state.components = replaceAt(state.components, *index, replacement);
  });
}

// Shares the current lists instead of copying them. Later edits install new lists, so the returned
// circuit stays as it was.
Circuit CircuitStore::getCircuit() const {
  const CircuitState& state = getState();
  return Circuit{state.components, state.wires};
}

// Only a begin that opens a transaction records. Begins are not counted, so the first
// endTransaction closes it however many begins came before.
void CircuitStore::beginTransaction() {
  if (history_.begin()) update([&](CircuitState& state) { history_.record(state); });
}

void CircuitStore::endTransaction() {
  history_.end();
}

// Checked before the update, so that with nothing to undo no update runs at all.
void CircuitStore::undo() {
  if (!EditHistory::canUndo(getState())) return;
  update([&](CircuitState& state) { history_.undo(state); });
}

void CircuitStore::redo() {
  if (!EditHistory::canRedo(getState())) return;
  update([&](CircuitState& state) { history_.redo(state); });
}

}  // namespace sparkbench
