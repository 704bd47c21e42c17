#include "ui/deleteSelection.hpp"

#include <string>

#include "lib/circuit/selection.hpp"
#include "ui/confirmDelete.hpp"
#include "ui/toolbar.hpp"

namespace sparkbench {

void deleteSelection(CircuitStore& store, ConfirmationBox& confirmation) {
  const CircuitState& state = store.getState();
  if (!state.selectedId) return;
  // The id is taken before asking: the answer is about what was selected then.
  const std::string id = *state.selectedId;
  const bool wire = selectedWire(state) != nullptr;
  if (!confirmDeleteIfNeeded(state.settings.confirmBeforeDelete,
                             wire ? DELETE_WIRE_QUESTION : DELETE_COMPONENT_QUESTION,
                             confirmation)) {
    return;
  }
  if (wire) {
    store.deleteWire(id);
  } else {
    store.deleteComponent(id);
  }
}

}  // namespace sparkbench
