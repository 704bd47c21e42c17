// What the one selection id of the active circuit names: a part, a wire, or nothing that exists.
#pragma once

#include "lib/circuit/circuitState.hpp"

namespace sparkbench {

// The selected part, or null when the selection is a wire, empty or names nothing.
ComponentPtr selectedComponent(const CircuitState& state);
// The selected wire, or null.
WirePtr selectedWire(const CircuitState& state);

}  // namespace sparkbench
