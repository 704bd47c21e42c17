/*
 * Resolves the selection id to a part or a wire by a linear search of the active circuit's lists,
 * giving null for no selection, a stale id or an id of the other kind.
 */
#include "lib/circuit/selection.hpp"

namespace sparkbench {

ComponentPtr selectedComponent(const CircuitState& state) {
  if (!state.selectedId) return nullptr;
  for (const ComponentPtr& component : *state.components) {
    if (component && component->id == *state.selectedId) return component;
  }
  return nullptr;
}

WirePtr selectedWire(const CircuitState& state) {
  if (!state.selectedId) return nullptr;
  for (const WirePtr& wire : *state.wires) {
    if (wire && wire->id == *state.selectedId) return wire;
  }
  return nullptr;
}

}  // namespace sparkbench
