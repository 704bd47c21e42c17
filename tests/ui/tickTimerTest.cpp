#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <chrono>
#include <functional>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/records/catalogue.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/guiPump.hpp"
#include "ui/simulationTimer.hpp"

namespace sparkbench {
namespace {

using guitest::pumpFor;
using guitest::pumpUntil;

class TickTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    store.initProjects();
    store.initSettings();
    Component board = *createComponent("board-1", "esp32", 200, 200);
    board.properties["code"] =
        "void setup() { Serial.println(\"hello from the board\"); }\nvoid loop() {}\n";
    store.importCircuit({std::make_shared<const Component>(std::move(board))}, {});
    timer.signalTicked().connect([this](double nowMs) { times.push_back(nowMs); });
  }

  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  SimulationTimer timer{store};
  std::vector<double> times;
};

TEST_F(TickTimer, FiringsTickTheStoreWithTheWindowsClockUntilStopped) {
  timer.start();
  EXPECT_EQ(timer.periodMs(), 100);
  ASSERT_TRUE(pumpUntil([&] { return times.size() >= 2; }));
  EXPECT_LT(times[0], times[1]);
  EXPECT_LE(times[1], monotonicMs());
  const auto& serial = *store.getState().esp32Serial;
  ASSERT_TRUE(serial.contains("board-1"));
  EXPECT_EQ(*serial.at("board-1"), std::vector<std::string>{"hello from the board"});
  EXPECT_EQ(store.getState().esp32Errors->at("board-1"), std::nullopt);

  timer.stop();
  EXPECT_FALSE(timer.running());
  const std::size_t ticks = times.size();
  pumpFor(350);
  EXPECT_EQ(times.size(), ticks);
}

TEST_F(TickTimer, ASpeedChangeReplacesTheTimerAtOnce) {
  store.updateSettings(SettingsChange{.simSpeed = "slow"});
  timer.start();
  EXPECT_EQ(timer.periodMs(), 200);
  store.updateSettings(SettingsChange{.simSpeed = "fast"});
  EXPECT_EQ(timer.periodMs(), 50);
  ASSERT_TRUE(pumpUntil([&] { return times.size() >= 2; }));

  // A value no dialog writes runs at the normal period.
  store.updateSettings(SettingsChange{.simSpeed = "ludicrous"});
  EXPECT_EQ(timer.periodMs(), 100);

  // While stopped, a change of speed starts nothing.
  timer.stop();
  store.updateSettings(SettingsChange{.simSpeed = "fast"});
  EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace sparkbench
