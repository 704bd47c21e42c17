/*
 * Keeps undo and redo as two stacks of list pointers in the circuit state: the past has its newest
 * entry last, the future its nearest entry first. An edit calls record before it changes the
 * lists; undo and redo then put an entry of one stack on view and the lists it replaces on the
 * other. Every change installs a new stack and leaves the old one as it was.
 */
#include "lib/circuit/editHistory.hpp"

#include <algorithm>

namespace sparkbench {
namespace {

// Whether the selection names a part or a wire of the lists.
bool containsSelection(const ComponentList& components, const WireList& wires,
                       const std::optional<std::string>& id) {
  if (!id) return false;
  return std::any_of(components->begin(), components->end(),
                     [&](const ComponentPtr& component) { return component->id == *id; }) ||
         std::any_of(wires->begin(), wires->end(),
                     [&](const WirePtr& wire) { return wire->id == *id; });
}

void show(CircuitState& state, const UndoEntry& entry) {
  state.components = entry.components;
  state.wires = entry.wires;
  // Entries hold no selection, so the current one stays as long as its id is in the lists now
  // shown.
  if (!containsSelection(state.components, state.wires, state.selectedId)) {
    state.selectedId.reset();
  }
}

}  // namespace

void EditHistory::record(CircuitState& state) const {
  const std::vector<UndoEntry>& past = *state.past;
  std::size_t keep = std::min(past.size(), UNDO_LIMIT);
  std::vector<UndoEntry> entries;
  entries.reserve(keep + 1);
  // Takes the newest entries only. With UNDO_LIMIT of them already there, the push makes one too
  // many and the oldest goes.
  entries.insert(entries.end(), past.end() - static_cast<std::ptrdiff_t>(keep), past.end());
  entries.push_back({state.components, state.wires});
  // The stack holds UNDO_LIMIT entries at most, counting the one just recorded.
  if (entries.size() > UNDO_LIMIT) entries.erase(entries.begin());
  state.past = makeUndoStack(std::move(entries));
  state.future = makeUndoStack();
}

bool EditHistory::begin() {
  if (inTransaction_) return false;
  inTransaction_ = true;
  return true;
}

// With past [A, B] and C on view, undo shows B and leaves past [A] and future [C]. show comes last
// because the future entry is made from the lists still on view.
void EditHistory::undo(CircuitState& state) const {
  if (!canUndo(state)) return;
  std::vector<UndoEntry> past = *state.past;
  UndoEntry entry = past.back();
  past.pop_back();
  std::vector<UndoEntry> future;
  future.reserve(state.future->size() + 1);
  future.push_back({state.components, state.wires});
  future.insert(future.end(), state.future->begin(), state.future->end());
  state.past = makeUndoStack(std::move(past));
  state.future = makeUndoStack(std::move(future));
  show(state, entry);
}

void EditHistory::redo(CircuitState& state) const {
  if (!canRedo(state)) return;
  std::vector<UndoEntry> future = *state.future;
  UndoEntry entry = future.front();
  future.erase(future.begin());
  std::vector<UndoEntry> past = *state.past;
  past.push_back({state.components, state.wires});
  state.past = makeUndoStack(std::move(past));
  state.future = makeUndoStack(std::move(future));
  show(state, entry);
}

}  // namespace sparkbench
