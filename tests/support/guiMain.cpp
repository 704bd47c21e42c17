// Entry point of the GUI test suites: GTK must be initialised before any widget exists.
// Without a display the suite fails rather than skips, so a broken CI set-up cannot pass.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "GUI tests need a display (run them under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
