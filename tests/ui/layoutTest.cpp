// The window layout: fixed palette and inspector columns, the canvas centred in the area
// between them with 1.5 rem around it, and scroll bars once the window is too small for it.
#include <atkmm/object.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "ui/theme.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

class LayoutTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  LayoutTest() {
    installStyleSheet();
    applyTheme("light");
    window.add(layout);
  }

  void showAt(int width, int height) {
    window.set_default_size(width, height);
    window.show_all();
    ASSERT_TRUE(testing::pumpUntil([&] { return layout.get_allocated_width() == width; }));
    testing::pumpEvents();
  }

  Gdk::Rectangle canvasInArea() {
    int x = 0;
    int y = 0;
    layout.canvas().translate_coordinates(layout.canvasArea(), 0, 0, x, y);
    return Gdk::Rectangle(x, y, layout.canvas().get_allocated_width(),
                          layout.canvas().get_allocated_height());
  }

  Gtk::Window window;
  WorkbenchLayout layout{store, services, {}};
};

TEST_F(LayoutTest, ColumnsAndACentredCanvasInALargeWindow) {
  showAt(1600, 1000);
  EXPECT_EQ(layout.palette().get_allocated_width(), PALETTE_WIDTH);
  EXPECT_EQ(layout.inspector().get_allocated_width(), INSPECTOR_WIDTH);
  const int areaWidth = layout.canvasArea().get_allocated_width();
  const int areaHeight = layout.canvasArea().get_allocated_height();
  // The divider's handle before the inspector takes a pixel.
  EXPECT_NEAR(areaWidth, 1600 - PALETTE_WIDTH - INSPECTOR_WIDTH, 1);

  Gdk::Rectangle canvas = canvasInArea();
  EXPECT_EQ(canvas.get_width(), 960);
  EXPECT_EQ(canvas.get_height(), 640);
  EXPECT_NEAR(canvas.get_x(), (areaWidth - 960) / 2, 1);
  EXPECT_NEAR(canvas.get_y(), (areaHeight - 640) / 2, 1);
  // The scroll bars settle after the first allocations of a new window.
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        return !layout.canvasArea().get_hscrollbar()->get_child_visible() &&
               !layout.canvasArea().get_vscrollbar()->get_child_visible();
      },
      2000));
}

TEST_F(LayoutTest, ScrollBarsWhenTheWindowIsSmallerThanTheCanvas) {
  showAt(1280, 800);
  // Too narrow for the canvas even with the palette and the inspector at their narrowest: they
  // keep their widths and the area scrolls sideways; the canvas keeps its size, and its 1 px
  // border starts after the 1.5 rem margin.
  testing::pumpFor(100);
  EXPECT_EQ(layout.palette().get_allocated_width(), PALETTE_WIDTH);
  EXPECT_EQ(layout.inspector().get_allocated_width(), INSPECTOR_WIDTH);
  EXPECT_TRUE(layout.canvasArea().get_hscrollbar()->get_child_visible());
  EXPECT_GT(layout.canvasArea().get_hadjustment()->get_upper(),
            layout.canvasArea().get_hadjustment()->get_page_size());
  Gdk::Rectangle canvas = canvasInArea();
  EXPECT_EQ(canvas.get_width(), 960);
  EXPECT_EQ(canvas.get_x(), CANVAS_AREA_PADDING + 1);
  // Toolbar, tab strip and the row fill the height exactly.
  EXPECT_EQ(layout.get_allocated_height(), 800);
}

// Narrower than the toolbar, the window cuts it off at the right; the wheel over it and the
// keyboard focus still bring every button into sight.
TEST_F(LayoutTest, ACutOffToolbarStaysWithinReachOfTheWheelAndTheFocus) {
  const std::pair<ToolbarDialog, const char*> buttons[] = {
      {ToolbarDialog::Projects, "My Projects"},
      {ToolbarDialog::Settings, "Settings"},
      {ToolbarDialog::Diagnostics, "Diagnostics"},
      {ToolbarDialog::Assistant, "AI Assistant"},
      {ToolbarDialog::Learn, "Learn"},
      {ToolbarDialog::TimeTravel, "Time Travel"},
      {ToolbarDialog::Challenge, "Challenge"},
      {ToolbarDialog::PhotoImport, "Import from Photo"},
      {ToolbarDialog::Narration, "Live Narration"},
  };
  for (const auto& [dialog, label] : buttons) {
    layout.toolbar().addDialogButton(dialog, label, [](std::function<void()>) {
      return std::unique_ptr<Gtk::Widget>(std::make_unique<Gtk::Label>("dialog"));
    });
  }
  showAt(1280, 800);
  // Opened on a wide enough screen, the window would show the whole toolbar.
  int minimum = 0;
  int natural = 0;
  layout.toolbar().get_preferred_width(minimum, natural);
  EXPECT_GT(natural, 1280);
  EXPECT_GE(layout.wholeLayoutSize().width, natural);
  Gtk::ScrolledWindow& area = layout.toolbarArea();
  Gtk::Button* last = layout.toolbar().dialogButton(ToolbarDialog::Narration);
  ASSERT_NE(last, nullptr);
  const auto inSight = [&](Gtk::Widget& item) {
    return [&] {
      int x = 0;
      int y = 0;
      return item.get_mapped() && item.translate_coordinates(area, 0, 0, x, y) && x >= 0 &&
             x + item.get_allocated_width() <= area.get_allocated_width();
    };
  };
  ASSERT_FALSE(inSight(*last)());
  Glib::RefPtr<Gtk::Adjustment> sideways = area.get_hadjustment();
  EXPECT_EQ(sideways->get_value(), 0);

  const testing::ScreenPoint overToolbar = testing::onScreen(area, 600, 10);
  const std::string x = std::to_string(overToolbar.x);
  const std::string y = std::to_string(overToolbar.y);
  testing::runXdotool({"mousemove", x, y, "click", "--repeat", "8", "--delay", "20", "5"});
  ASSERT_TRUE(testing::pumpUntil(inSight(*last), 5000));
  // It stops at the end of the toolbar.
  EXPECT_EQ(sideways->get_value(), sideways->get_upper() - sideways->get_page_size());

  testing::runXdotool({"mousemove", x, y, "click", "--repeat", "8", "--delay", "20", "4"});
  ASSERT_TRUE(testing::pumpUntil([&] { return sideways->get_value() == 0; }, 5000));
  EXPECT_FALSE(inSight(*last)());
  last->grab_focus();
  ASSERT_TRUE(testing::pumpUntil(inSight(*last), 5000));

  // "Save", appearing when auto-save goes off, and its note come into sight by themselves.
  sideways->set_value(0);
  SettingsChange manualSaving;
  manualSaving.autoSaveEnabled = false;
  store.updateSettings(manualSaving);
  ASSERT_TRUE(testing::pumpUntil(inSight(layout.toolbar().saveButton()), 5000));
  sideways->set_value(0);
  layout.toolbar().saveButton().clicked();
  ASSERT_TRUE(testing::pumpUntil(inSight(layout.toolbar().saveNoteLabel()), 5000));
  EXPECT_EQ(layout.toolbar().saveNoteLabel().get_text(), SAVED_NOTE);
}

// On a 1366 x 768 screen: the canvas fits beside the narrowed palette and inspector with no
// sideways scroll bar, the toolbar's cut-off commands are in the "⋯" menu (a real click opens
// "Live Narration" from it), and the plot takes at most a quarter of the canvas area and can
// be hidden.
TEST_F(LayoutTest, ASmallScreenReachesTheWholeToolbarAndFitsTheCanvas) {
  int opened = 0;
  const std::pair<ToolbarDialog, const char*> buttons[] = {
      {ToolbarDialog::Projects, "My Projects"},
      {ToolbarDialog::Settings, "Settings"},
      {ToolbarDialog::Diagnostics, "Diagnostics"},
      {ToolbarDialog::Assistant, "AI Assistant"},
      {ToolbarDialog::Learn, "Learn"},
      {ToolbarDialog::TimeTravel, "Time Travel"},
      {ToolbarDialog::Challenge, "Challenge"},
      {ToolbarDialog::PhotoImport, "Import from Photo"},
      {ToolbarDialog::Narration, "Live Narration"},
  };
  for (const auto& [dialog, label] : buttons) {
    const bool narration = dialog == ToolbarDialog::Narration;
    layout.toolbar().addDialogButton(dialog, label, [&opened, narration](std::function<void()>) {
      if (narration) ++opened;
      return std::unique_ptr<Gtk::Widget>(std::make_unique<Gtk::Label>("dialog"));
    });
  }
  showAt(1366, 768);
  ASSERT_TRUE(testing::pumpUntil([&] { return layout.moreButton().get_mapped(); }, 5000));
  testing::pumpFor(200);
  EXPECT_FALSE(layout.canvasArea().get_hscrollbar()->get_child_visible());
  EXPECT_EQ(canvasInArea().get_width(), 960);
  EXPECT_GE(layout.palette().get_allocated_width(), PALETTE_NARROWEST);
  EXPECT_GE(layout.inspector().get_allocated_width(), INSPECTOR_NARROWEST);
  EXPECT_EQ(layout.moreButton().get_accessible()->get_name(), "More tools");

  testing::clickAt(testing::centreOf(layout.moreButton()));
  ASSERT_TRUE(testing::pumpUntil(
      [&] { return layout.moreMenu() && layout.moreMenu()->get_mapped(); }, 5000));
  Gtk::MenuItem* narration = nullptr;
  std::vector<std::string> labels;
  for (Gtk::Widget* child : layout.moreMenu()->get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item) continue;
    labels.push_back(item->get_label());
    if (item->get_label() == "Live Narration") narration = item;
  }
  ASSERT_NE(narration, nullptr);
  // What the toolbar shows whole is not repeated in the menu.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Settings"), 0);
  ASSERT_TRUE(testing::pumpUntil([&] { return narration->get_mapped(); }, 5000));
  testing::pumpFor(100);
  testing::clickAt(testing::centreOf(*narration));
  ASSERT_TRUE(testing::pumpUntil([&] { return opened == 1; }, 5000));
  EXPECT_TRUE(layout.toolbar().isDialogOpen(ToolbarDialog::Narration));
  layout.toolbar().closeDialog(ToolbarDialog::Narration);

  // A plotted part: the plot fits within a quarter of the canvas area, and "Hide" hides it.
  store.addComponent("battery", 200, 200);
  ASSERT_TRUE(layout.plots().set(store.getState().components->front()->id, true));
  ASSERT_TRUE(testing::pumpUntil([&] { return layout.plotPanel().get_mapped(); }, 5000));
  testing::pumpFor(200);
  const int middle =
      layout.canvasArea().get_allocated_height() + layout.plotPanel().get_allocated_height();
  EXPECT_LE(layout.plotPanel().get_allocated_height(), middle / 4);
  EXPECT_GT(layout.plotPanel().get_allocated_height(), 100);
  ASSERT_TRUE(layout.plotHideButton().get_mapped());
  testing::clickAt(testing::centreOf(layout.plotHideButton()));
  ASSERT_TRUE(testing::pumpUntil([&] { return !layout.plotPanel().get_visible(); }, 5000));
  EXPECT_TRUE(layout.plots().ids().empty());
}

}  // namespace
}  // namespace sparkbench
