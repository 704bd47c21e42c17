// Helpers of the host GUI tests: running the GTK main loop until something has happened.
#pragma once

#include <functional>

namespace sparkbench::test {

// Runs pending main-loop events until `done` holds or `timeoutMs` has passed; true if it held.
// The limit is generous: a sanitizer build on a busy machine can take seconds to show a dialog.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Runs the main loop for about `ms` milliseconds.
void pumpFor(int ms);

}  // namespace sparkbench::test
