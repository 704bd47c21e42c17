// Running the GTK main loop in GUI tests until something has happened.
#pragma once

#include <functional>

namespace guitest {

// Runs main-loop events until `done` holds or `timeoutMs` has passed; true if it held. The
// default limit is generous: a sanitizer build on a busy machine can take seconds to show a
// dialog, and a passing test never waits for it.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Runs the main loop for about `ms` milliseconds.
void pumpFor(int ms);

// Handles the events that are pending now.
void pumpPending();

}  // namespace guitest
