// The main window as the user sees it: title, size, icon and the frame's columns.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "guiSupport.hpp"
#include "host/desktopServices.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "memoryStore.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

using test::MemoryStore;
using test::pumpUntil;

TEST(MainWindow, TitleSizeIconAndFrame) {
  installStyleSheet();
  applyTheme("light");
  MemoryStore store;
  store.values[THEME_KEY] = "dark";
  DesktopServices desktop(store);
  WorkbenchServices& services = desktop.services();
  testing::FakePlatform platform;
  CircuitStore circuits(platform.platform());
  MainWindow window(circuits, services, loadResourceImage(ICON_32), loadResourceImage(BRAND_MARK));
  window.show();
  ASSERT_TRUE(pumpUntil([&] { return window.get_mapped() && window.get_allocated_width() > 1; }));
  test::pumpFor(100);

  EXPECT_EQ(window.get_title(), "Sparkbench");
  int width = 0;
  int height = 0;
  window.get_size(width, height);
  // Wide enough for the palette, the canvas with its margin and border, and the inspector, and
  // as wide as the whole toolbar where that is wider.
  const int columns =
      PALETTE_WIDTH + 2 * (CANVAS_AREA_PADDING + 1) + CANVAS_WIDTH + INSPECTOR_WIDTH;
  const int whole = window.workbench().wholeLayoutSize().width;
  EXPECT_GE(whole, columns);
  EXPECT_EQ(width, whole);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(window.get_resizable());
  EXPECT_TRUE(window.get_decorated());
  EXPECT_FALSE(window.is_maximized());
  ASSERT_TRUE(window.get_icon());
  EXPECT_EQ(window.get_icon()->get_width(), 32);
  EXPECT_EQ(window.get_icon()->get_height(), 32);

  // The stored theme is in force once the window is shown.
  EXPECT_EQ(currentThemeName(), "dark");

  WorkbenchLayout& frame = window.workbench();
  EXPECT_EQ(frame.palette().get_allocated_width(), PALETTE_WIDTH);
  EXPECT_EQ(frame.inspector().get_allocated_width(), INSPECTOR_WIDTH);
  // The divider's handle before the inspector takes the last pixel.
  EXPECT_NEAR(frame.palette().get_allocated_width() + frame.inspector().get_allocated_width() +
                  frame.canvasArea().get_allocated_width(),
              whole, 1);
  // Toolbar, tab strip and the columns fill the window height.
  EXPECT_EQ(frame.get_allocated_height(), 800);
  EXPECT_GT(frame.toolbar().get_allocated_height(), 24);

  // The brand: the 24-pixel mark, then the name.
  std::vector<Gtk::Widget*> brand =
      static_cast<Gtk::Box*>(frame.toolbar().get_children().front())->get_children();
  ASSERT_EQ(brand.size(), 2u);
  EXPECT_EQ(brand[0]->get_allocated_width(), BRAND_MARK_SIZE);
  EXPECT_EQ(brand[0]->get_allocated_height(), BRAND_MARK_SIZE);
  auto* name = dynamic_cast<Gtk::Label*>(brand[1]);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->get_text(), "Sparkbench");
  window.hide();
}

}  // namespace
}  // namespace sparkbench
