// End to end with real X input: dragging a palette tile with the mouse (xdotool) onto the
// canvas adds the part where it is dropped; dropping it anywhere else adds nothing.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

using testing::onScreen;
using testing::ScreenPoint;

class LayoutDragTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  void SetUp() override {
    window.set_default_size(1600, 1000);
    window.add(layout);
    window.show_all();
    ASSERT_TRUE(testing::pumpUntil([&] {
      return layout.canvas().get_mapped() && layout.canvas().get_allocated_width() == 960;
    }));
    testing::pumpEvents();
  }

  // Presses on the tile, moves in small steps to the target and releases, as a hand would;
  // the main loop keeps running meanwhile so the drag can happen.
  void dragTile(const std::string& type, ScreenPoint to) {
    PaletteTile* tile = layout.palette().tile(type);
    ASSERT_NE(tile, nullptr);
    ScreenPoint from =
        onScreen(*tile, tile->get_allocated_width() / 2, tile->get_allocated_height() / 2);
    std::vector<std::string> argv = {"mousemove",
                                     std::to_string(from.x),
                                     std::to_string(from.y),
                                     "sleep",
                                     "0.1",
                                     "mousedown",
                                     "1",
                                     "sleep",
                                     "0.1"};
    constexpr int STEPS = 6;
    for (int i = 1; i <= STEPS; ++i) {
      for (const std::string& word :
           {std::string("mousemove"), std::to_string(from.x + (to.x - from.x) * i / STEPS),
            std::to_string(from.y + (to.y - from.y) * i / STEPS), std::string("sleep"),
            std::string("0.02")}) {
        argv.push_back(word);
      }
    }
    for (const char* word : {"sleep", "0.1", "mouseup", "1"}) argv.emplace_back(word);

    testing::runXdotool(argv);
  }

  std::size_t componentCount() const { return store.getState().components->size(); }

  Gtk::Window window;
  WorkbenchLayout layout{store, services, {}};
};

TEST_F(LayoutDragTest, DroppingTheBatteryTileOnTheCanvasAddsABattery) {
  ASSERT_EQ(componentCount(), 0u);
  dragTile("battery", onScreen(layout.canvas(), 213, 97));
  ASSERT_TRUE(testing::pumpUntil([&] { return componentCount() == 1; }, 30000));
  const Component& battery = *(*store.getState().components)[0];
  EXPECT_EQ(battery.type, "battery");
  EXPECT_EQ(battery.x, 200);
  EXPECT_EQ(battery.y, 80);
  EXPECT_EQ(store.getState().selectedId, battery.id);
  EXPECT_NE(testing::findLabel(layout.inspector(), "Battery"), nullptr);
}

TEST_F(LayoutDragTest, ClickingATileOrDroppingOutsideTheCanvasAddsNothing) {
  PaletteTile& tile = *layout.palette().tile("battery");
  dragTile("battery", onScreen(tile, tile.get_allocated_width() / 2,
                               tile.get_allocated_height() / 2));  // a click: no movement
  Gtk::Widget& inspector = layout.inspector();
  dragTile("battery", onScreen(inspector, inspector.get_allocated_width() / 2, 300));
  // Give a drop that should not happen every chance to arrive.
  testing::pumpUntil([&] { return componentCount() > 0; }, 500);
  EXPECT_EQ(componentCount(), 0u);

  // The same drag onto the canvas does add the part, so the drag itself worked.
  dragTile("resistor", onScreen(layout.canvas(), 480, 320));
  EXPECT_TRUE(testing::pumpUntil([&] { return componentCount() == 1; }, 30000));
}

}  // namespace
}  // namespace sparkbench
