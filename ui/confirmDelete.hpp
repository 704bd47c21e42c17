// The one question every delete command of the workbench asks first.
#pragma once

#include <string>

#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

// True without asking when no confirmation is wanted (the store's confirmBeforeDelete setting);
// otherwise the answer of the modal OK / Cancel box, OK being true.
inline bool confirmDeleteIfNeeded(bool confirmationWanted, const std::string& message,
                                  ConfirmationBox& box) {
  if (!confirmationWanted) return true;
  return box.confirm(message);
}

}  // namespace sparkbench
