// Deleting what is selected, from the toolbar's Delete or the Delete key: a part with its wires,
// or a single wire, each as one undo step, after the question the settings ask for.
#pragma once

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

inline constexpr const char* DELETE_WIRE_QUESTION = "Delete this wire?";

void deleteSelection(CircuitStore& store, ConfirmationBox& confirmation);

}  // namespace sparkbench
