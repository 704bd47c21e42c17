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

// Runs the main loop until a timer of `ms` milliseconds, started now at default priority, has
// been dispatched. Any timer of the program due before it, at that priority or a higher one, has
// been dispatched by then too, however slowly the machine runs: the way to show that something
// a timer would do has not happened.
void pumpPastTimers(int ms);

// Handles the events that are pending now.
void pumpPending();

}  // namespace guitest
