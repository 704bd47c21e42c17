/*
 * A single test drives a canvas in its harness window: its timer ticks while it is shown, those
 * ticks run a dropped board's sketch, and hiding the window stops them.
 */
#include <gtest/gtest.h>

#include "ui/canvasHarness.hpp"

namespace sparkbench {
namespace {

const char* PRINTING_SKETCH =
    "void setup() { Serial.println(\"hello from the board\"); }\nvoid loop() {}\n";

TEST(TickCanvas, TheShownCanvasTicksTheSimulationAndStopsWhenHidden) {
  testing::CanvasHarness harness;
  ASSERT_TRUE(harness.canvas.simulationTimer().running());
  EXPECT_EQ(harness.canvas.simulationTimer().periodMs(), 100);

  harness.canvas.dropComponent("esp32", 200, 200);
  const std::string board = *harness.state().selectedId;
  harness.store.setProperty(board, "code", PRINTING_SKETCH);
  ASSERT_TRUE(testing::pumpUntil([&] { return harness.state().esp32Serial->contains(board); }));
  EXPECT_EQ(*harness.state().esp32Serial->at(board),
            std::vector<std::string>{"hello from the board"});

  // No events are pumped before the next check, so the new period must apply synchronously.
  harness.store.updateSettings(SettingsChange{.simSpeed = "fast"});
  EXPECT_EQ(harness.canvas.simulationTimer().periodMs(), 50);

  harness.window.hide();
  // Pending events are handled before the timer's state is read.
  testing::pumpPending();
  EXPECT_FALSE(harness.canvas.simulationTimer().running());
  const auto before = harness.state().solveResult;
  // 200 ms would span four firings at the fast 50 ms period.
  testing::pumpFor(200);
  EXPECT_EQ(harness.state().solveResult, before);  // no tick while hidden
}

}  // namespace
}  // namespace sparkbench
