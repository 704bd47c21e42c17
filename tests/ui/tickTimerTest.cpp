#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <chrono>
#include <functional>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/records/catalogue.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/guiPump.hpp"
#include "ui/simulationTimer.hpp"

namespace sparkbench {
namespace {

using guitest::pumpFor;
using guitest::pumpUntil;

// A clock that moves 25 ms on every reading, so each tick's time shows which reading it used.
class SteppingClock : public MonotonicClock {
 public:
  double monotonicMs() override { return readings.emplace_back(1000 + 25.0 * readings.size()); }
  std::vector<double> readings;
};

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
  SteppingClock clock;
  SimulationTimer timer{store, clock};
  std::vector<double> times;
};

TEST_F(TickTimer, FiringsTickTheStoreWithTheGivenClockUntilStopped) {
  timer.start();
  EXPECT_EQ(timer.periodMs(), 100);
  ASSERT_TRUE(pumpUntil([&] { return times.size() >= 2; }));
  // Each tick takes its time from the clock it was given, read once per firing.
  EXPECT_EQ(times, std::vector<double>(clock.readings.begin(),
                                       clock.readings.begin() + static_cast<long>(times.size())));
  EXPECT_EQ(times[0], 1000);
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
