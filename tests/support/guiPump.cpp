/*
 * Drives the GTK main loop by polling, so a wait can end on a condition or on the clock and not
 * just on an event. Both timed waits go through pumpUntil.
 */
#include "tests/support/guiPump.hpp"

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <chrono>
#include <thread>

namespace guitest {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a timeout of 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (Gtk::Main::events_pending()) {
      Gtk::Main::iteration(false);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

void pumpPastTimers(int ms) {
  bool fired = false;
  sigc::connection timer = Glib::signal_timeout().connect(
      [&] {
        fired = true;
        return false;
      },
      static_cast<unsigned>(ms));
  pumpUntil([&] { return fired; });
  // If pumpUntil gave up first, the timer is still connected and would later write to `fired`, a
  // local that is gone by then.
  timer.disconnect();
}

void pumpPending() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

}  // namespace guitest
