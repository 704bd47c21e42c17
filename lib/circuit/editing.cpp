// The editing actions of the circuit store and their undo rules. Every edit builds a new list
// holding new records for what changed and the old records for the rest.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/grid.hpp"
#include "lib/circuit/idGenerator.hpp"
#include "lib/records/catalogue.hpp"

namespace sparkbench {
namespace {

std::optional<std::size_t> indexOfComponent(const ComponentList& components,
                                            const std::string& id) {
  for (std::size_t i = 0; i < components->size(); ++i) {
    if ((*components)[i]->id == id) return i;
  }
  return std::nullopt;
}

ComponentList replaceAt(const ComponentList& components, std::size_t index,
                        ComponentPtr replacement) {
  std::vector<ComponentPtr> items = *components;
  items[index] = std::move(replacement);
  return makeComponentList(std::move(items));
}

bool containsComponent(const ComponentList& components, const std::optional<std::string>& id) {
  return id && indexOfComponent(components, *id).has_value();
}

}  // namespace

void CircuitStore::pushUndo(CircuitState& state) const {
  const std::vector<UndoEntry>& past = *state.past;
  std::size_t keep = std::min(past.size(), UNDO_LIMIT);
  std::vector<UndoEntry> entries;
  entries.reserve(keep + 1);
  entries.insert(entries.end(), past.end() - static_cast<std::ptrdiff_t>(keep), past.end());
  entries.push_back({state.components, state.wires});
  // The stack holds UNDO_LIMIT entries at most, counting the one just recorded.
  if (entries.size() > UNDO_LIMIT) entries.erase(entries.begin());
  state.past = makeUndoStack(std::move(entries));
  state.future = makeUndoStack();
}

std::string CircuitStore::addComponent(std::string type, double x, double y) {
  std::string id = generateId();
  ComponentPtr component = createComponent(id, type, snapToGrid(x), snapToGrid(y));
  update([&](CircuitState& state) {
    pushUndo(state);
    std::vector<ComponentPtr> items = *state.components;
    items.push_back(component);
    state.components = makeComponentList(std::move(items));
    state.selectedId = id;
  });
  return id;
}

void CircuitStore::importCircuit(std::vector<ComponentPtr> components, std::vector<WirePtr> wires) {
  if (components.empty() && wires.empty()) return;
  update([&](CircuitState& state) {
    pushUndo(state);
    std::vector<ComponentPtr> allComponents = *state.components;
    allComponents.insert(allComponents.end(), components.begin(), components.end());
    std::vector<WirePtr> allWires = *state.wires;
    allWires.insert(allWires.end(), wires.begin(), wires.end());
    state.components = makeComponentList(std::move(allComponents));
    state.wires = makeWireList(std::move(allWires));
    state.selectedId.reset();
  });
}

void CircuitStore::moveComponent(std::string id, double x, double y) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  // Outside a transaction a move still records its step, even of an unknown part.
  if (!index) {
    if (inTransaction_) return;
    update([&](CircuitState& state) { pushUndo(state); });
    return;
  }
  Component moved = *(*current.components)[*index];
  moved.x = snapToGrid(x);
  moved.y = snapToGrid(y);
  auto replacement = std::make_shared<const Component>(withRecomputedTerminals(moved));
  update([&](CircuitState& state) {
    if (!inTransaction_) pushUndo(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

void CircuitStore::rotateComponent(std::string id) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  if (!index) return;
  Component rotated = *(*current.components)[*index];
  rotated.rotation = std::fmod(rotated.rotation + 90, 360);
  auto replacement = std::make_shared<const Component>(withRecomputedTerminals(rotated));
  update([&](CircuitState& state) {
    pushUndo(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

void CircuitStore::deleteComponent(std::string id) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  if (!index) return;
  std::unordered_set<std::string> terminalIds;
  for (const Terminal& terminal : (*current.components)[*index]->terminals) {
    terminalIds.insert(terminal.id);
  }
  update([&](CircuitState& state) {
    pushUndo(state);
    std::vector<ComponentPtr> components = *state.components;
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(*index));
    std::vector<WirePtr> wires;
    for (const WirePtr& wire : *state.wires) {
      if (terminalIds.contains(wire->fromTerminal) || terminalIds.contains(wire->toTerminal)) {
        continue;
      }
      wires.push_back(wire);
    }
    state.components = makeComponentList(std::move(components));
    if (wires.size() != state.wires->size()) state.wires = makeWireList(std::move(wires));
    if (state.selectedId == id) state.selectedId.reset();
  });
}

void CircuitStore::selectComponent(std::optional<std::string> id) {
  update([&](CircuitState& state) { state.selectedId = std::move(id); });
}

void CircuitStore::addWire(std::string fromTerminal, std::string toTerminal) {
  if (fromTerminal == toTerminal) return;
  for (const WirePtr& wire : *getState().wires) {
    bool same = wire->fromTerminal == fromTerminal && wire->toTerminal == toTerminal;
    bool reversed = wire->fromTerminal == toTerminal && wire->toTerminal == fromTerminal;
    if (same || reversed) return;
  }
  auto wire = std::make_shared<const Wire>(Wire{generateId(), fromTerminal, toTerminal});
  update([&](CircuitState& state) {
    pushUndo(state);
    std::vector<WirePtr> wires = *state.wires;
    wires.push_back(wire);
    state.wires = makeWireList(std::move(wires));
  });
}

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
    pushUndo(state);
    state.components = replaceAt(state.components, *index, replacement);
  });
}

void CircuitStore::setProperty(std::string id, std::string key, Json value) {
  const CircuitState& current = getState();
  std::optional<std::size_t> index = indexOfComponent(current.components, id);
  ComponentPtr replacement;
  if (index) {
    Component changed = *(*current.components)[*index];
    if (!changed.properties.is_object()) changed.properties = Json::object();
    changed.properties[key] = std::move(value);
    replacement = std::make_shared<const Component>(std::move(changed));
  }
  if (!replacement && inTransaction_) return;
  update([&](CircuitState& state) {
    if (!inTransaction_) pushUndo(state);
    if (replacement) state.components = replaceAt(state.components, *index, replacement);
  });
}

Circuit CircuitStore::getCircuit() const {
  const CircuitState& state = getState();
  return Circuit{state.components, state.wires};
}

void CircuitStore::beginTransaction() {
  if (inTransaction_) return;
  inTransaction_ = true;
  update([&](CircuitState& state) { pushUndo(state); });
}

void CircuitStore::endTransaction() {
  inTransaction_ = false;
}

void CircuitStore::restoreEntry(CircuitState& state, const UndoEntry& entry) const {
  state.components = entry.components;
  state.wires = entry.wires;
  if (!containsComponent(state.components, state.selectedId)) state.selectedId.reset();
}

void CircuitStore::undo() {
  if (getState().past->empty()) return;
  update([&](CircuitState& state) {
    std::vector<UndoEntry> past = *state.past;
    UndoEntry entry = past.back();
    past.pop_back();
    std::vector<UndoEntry> future;
    future.reserve(state.future->size() + 1);
    future.push_back({state.components, state.wires});
    future.insert(future.end(), state.future->begin(), state.future->end());
    state.past = makeUndoStack(std::move(past));
    state.future = makeUndoStack(std::move(future));
    restoreEntry(state, entry);
  });
}

void CircuitStore::redo() {
  if (getState().future->empty()) return;
  update([&](CircuitState& state) {
    std::vector<UndoEntry> future = *state.future;
    UndoEntry entry = future.front();
    future.erase(future.begin());
    std::vector<UndoEntry> past = *state.past;
    past.push_back({state.components, state.wires});
    state.past = makeUndoStack(std::move(past));
    state.future = makeUndoStack(std::move(future));
    restoreEntry(state, entry);
  });
}

}  // namespace sparkbench
