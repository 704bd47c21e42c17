// The C++ wrappers of GTK objects (style contexts, screens) need gtkmm's type registry before
// the first widget of the suite exists. Initialising it twice is harmless.
#include <gtest/gtest.h>
#include <gtkmm/main.h>

namespace {

class GtkmmEnvironment : public testing::Environment {
 public:
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }
};

[[maybe_unused]] testing::Environment* const gtkmmEnvironment =
    testing::AddGlobalTestEnvironment(new GtkmmEnvironment);

}  // namespace
