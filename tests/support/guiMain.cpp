// Entry point of the GUI test suites: GTK and gtkmm's type registry must be initialised before
// any widget exists. Without a display the suite fails rather than skips, so a broken CI set-up
// cannot pass.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // CTest lists the fixtures before any X server exists.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // File choosers save their settings; keep them in memory, away from the user's dconf.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "GUI tests need a display (run them under xvfb-run)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
