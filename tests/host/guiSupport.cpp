#include "guiSupport.hpp"

#include <gtest/gtest.h>
#include <glib.h>
#include <gtkmm/main.h>

#include <chrono>
#include <thread>

namespace sparkbench::test {

namespace {

// The C++ wrappers of GTK objects (style contexts, screens) need gtkmm's type registry.
class GtkmmEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    // The file chooser saves its settings; keep them in memory, away from the user's dconf.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  }
};

[[maybe_unused]] testing::Environment* const gtkmmEnvironment =
    testing::AddGlobalTestEnvironment(new GtkmmEnvironment);

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (Gtk::Main::events_pending()) {
      Gtk::Main::iteration(false);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

}  // namespace sparkbench::test
