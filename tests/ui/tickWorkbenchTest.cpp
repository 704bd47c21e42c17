#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "ui/layoutTestSupport.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

// The whole workbench in a window: the canvas's timer runs the sketch of a dropped board, and
// the inspector's serial monitor shows what it printed.
TEST(TickWorkbench, ABoardsPrintedLineShowsInTheInspectorsSerialMonitor) {
  testing::WorkbenchFixture fixture;
  Gtk::Window window;
  WorkbenchLayout layout{fixture.store, fixture.services, {}};
  window.add(layout);
  window.show_all();
  ASSERT_TRUE(testing::pumpUntil([&] { return layout.canvas().get_mapped(); }));

  layout.canvas().dropComponent("esp32", 200, 200);
  const std::string board = *fixture.store.getState().selectedId;
  fixture.store.setProperty(
      board, "code",
      "void setup() {\n  Serial.println(\"hello from the board\");\n}\nvoid loop() {}\n");
  testing::pumpEvents();
  auto* monitor = testing::findNamed<Gtk::Label>(layout, "serial-lines");
  ASSERT_NE(monitor, nullptr);

  ASSERT_TRUE(testing::pumpUntil([&] { return monitor->get_text() == "hello from the board"; }))
      << monitor->get_text();
  EXPECT_TRUE(testing::shownWithin(layout, *monitor));
  EXPECT_TRUE(layout.canvas().simulationTimer().running());
}

}  // namespace
}  // namespace sparkbench
