// The size the main window opens at, on screens of different sizes: each screen is an Xvfb
// server of its own, and the window is built and measured there by a second run of this test
// program.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/scrollbar.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "guiSupport.hpp"
#include "host/desktopServices.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "memoryStore.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

constexpr const char* EXPECTED_SIZE = "SPARKBENCH_EXPECTED_WINDOW";
constexpr const char* EXPECTED_WHOLE = "SPARKBENCH_EXPECTED_WHOLE_CANVAS";

// An Xvfb server with one screen of the given size, on a display number it picks itself.
class ScreenServer {
 public:
  explicit ScreenServer(const std::string& geometry) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const std::string screen = geometry + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~ScreenServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Where the screen allows, the window is as wide as the wider of the columns and the toolbar.
constexpr const char* WHOLE_WORKBENCH = "whole";

TEST(WindowSize, OpensAtTheWholeWorkbenchOrTheScreensSize) {
  struct Case {
    const char* screen;
    std::string expected;
    bool wholeCanvas;  // shown without scroll bars
  };
  const Case cases[] = {
      {"1920x1080", WHOLE_WORKBENCH, true},
      // The screen's size: the canvas area scrolls up and down, but the palette and the
      // inspector narrow so that it needs no sideways scroll bar.
      {"1366x768", "1366x768", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    ScreenServer server(c.screen);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "DISPLAY", server.display().c_str(), TRUE);
    env = g_environ_setenv(env, EXPECTED_SIZE, c.expected.c_str(), TRUE);
    env = g_environ_setenv(env, EXPECTED_WHOLE, c.wholeCanvas ? "1" : "0", TRUE);
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_NE(self, nullptr);
    gchar* argv[] = {self, const_cast<gchar*>("--gtest_also_run_disabled_tests"),
                     const_cast<gchar*>("--gtest_filter=WindowSize.DISABLED_OnThisScreen"),
                     nullptr};
    gchar* output = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const gboolean ran = g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                                      nullptr, &output, nullptr, &status, &error);
    g_strfreev(env);
    g_free(self);
    ASSERT_TRUE(ran) << (error ? error->message : "");
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output;
    EXPECT_NE(std::string(output).find("[  PASSED  ] 1 test"), std::string::npos) << output;
    g_free(output);
  }
}

// Run by the test above on a screen of its own, with the expected size in the environment.
TEST(WindowSize, DISABLED_OnThisScreen) {
  const char* expected = std::getenv(EXPECTED_SIZE);
  ASSERT_NE(expected, nullptr);
  const char* whole = std::getenv(EXPECTED_WHOLE);
  const bool wholeCanvas = whole != nullptr && std::string(whole) == "1";

  installStyleSheet();
  applyTheme("light");
  test::MemoryStore store;
  DesktopServices desktop(store);
  WorkbenchServices& services = desktop.services();
  testing::FakePlatform platform;
  CircuitStore circuits(platform.platform());
  MainWindow window(circuits, services, loadResourceImage(ICON_32), loadResourceImage(BRAND_MARK));
  window.show();
  ASSERT_TRUE(
      test::pumpUntil([&] { return window.get_mapped() && window.get_allocated_width() > 1; }));
  test::pumpFor(200);

  int width = 0;
  int height = 0;
  window.get_size(width, height);
  if (std::string(expected) == WHOLE_WORKBENCH) {
    const int columns =
        PALETTE_WIDTH + 2 * (CANVAS_AREA_PADDING + 1) + CANVAS_WIDTH + INSPECTOR_WIDTH;
    int minimum = 0;
    int toolbar = 0;
    window.workbench().toolbar().get_preferred_width(minimum, toolbar);
    EXPECT_GT(toolbar, 0);
    // Wide enough for the columns and the toolbar, with room kept for "Save" and its note.
    EXPECT_GE(width, std::max(columns, toolbar));
    EXPECT_LE(width, std::max(columns, toolbar + 200));
    EXPECT_EQ(height, 800);
    // The toolbar's last button shows whole.
    Gtk::Button* last = window.workbench().toolbar().dialogButton(ToolbarDialog::Narration);
    ASSERT_NE(last, nullptr);
    int x = 0;
    int y = 0;
    last->translate_coordinates(window, 0, 0, x, y);
    EXPECT_LE(x + last->get_allocated_width(), width);
    // With auto-save off, "Save" and its note fit too, without the window changing its size.
    SettingsChange manualSaving;
    manualSaving.autoSaveEnabled = false;
    circuits.updateSettings(manualSaving);
    Gtk::Button& save = window.workbench().toolbar().saveButton();
    ASSERT_TRUE(test::pumpUntil([&] { return save.get_mapped(); }));
    save.clicked();
    Gtk::Label& note = window.workbench().toolbar().saveNoteLabel();
    ASSERT_TRUE(test::pumpUntil([&] { return note.get_mapped(); }));
    test::pumpFor(100);
    note.translate_coordinates(window, 0, 0, x, y);
    EXPECT_LE(x + note.get_allocated_width(), width);
    EXPECT_EQ(window.workbench().toolbarArea().get_hadjustment()->get_value(), 0);
  } else {
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), expected);
  }

  Gtk::ScrolledWindow& area = window.workbench().canvasArea();
  const auto scrolls = [&] {
    return area.get_hscrollbar()->get_child_visible() || area.get_vscrollbar()->get_child_visible();
  };
  EXPECT_TRUE(test::pumpUntil([&] { return scrolls() != wholeCanvas; }, 2000));
  EXPECT_TRUE(test::pumpUntil([&] { return !area.get_hscrollbar()->get_child_visible(); }, 2000));
  // All of the canvas lies inside the visible area, on the small screen too: only its margin
  // is out of sight there.
  int x = 0;
  int y = 0;
  window.workbench().canvas().translate_coordinates(area, 0, 0, x, y);
  const bool inside = x >= 0 && y >= 0 && x + CANVAS_WIDTH <= area.get_allocated_width() &&
                      y + CANVAS_HEIGHT <= area.get_allocated_height();
  EXPECT_TRUE(inside);
  window.hide();
}

}  // namespace
}  // namespace sparkbench
