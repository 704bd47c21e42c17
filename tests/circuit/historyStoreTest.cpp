#include <gtest/gtest.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/historyStore.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;

// Prints "setup" and "1" on the first tick, then the next number on every tick.
const std::string COUNTING_SKETCH =
    "int n = 0;\n"
    "void setup() {\n  Serial.println(\"setup\");\n}\n"
    "void loop() {\n  n = n + 1;\n  Serial.println(n);\n}\n";

// The circuit store ticked by hand: each tick is 100 ms after the last and is recorded the way
// the simulation timer records it.
class History : public ::testing::Test {
 protected:
  void SetUp() override { store.initProjects(); }

  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      store.tickSimulation(nowMs);
      history.pushSnapshot(snapshotInputOf(nowMs, store.getState()));
      nowMs += SIM_SPEED_INTERVALS.at("normal");
    }
  }

  const HistoryState& view() const { return history.getState(); }

  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  HistoryStore history;
  double nowMs = 1000;
};

TEST_F(History, KeepsTheLastSnapshotsAndAPausedIndexStaysOnItsSnapshot) {
  tick(3);
  history.setScrubIndex(1);
  const SnapshotPtr chosen = (*view().snapshots)[1];
  EXPECT_EQ(history.getState().viewedSnapshot(), chosen.get());
  // One more tick may still land after a pause begins: the index keeps pointing at the choice.
  tick(298);
  ASSERT_EQ(view().snapshots->size(), SNAPSHOT_LIMIT);
  EXPECT_EQ(view().scrubIndex, 0u);
  EXPECT_EQ(view().viewedSnapshot(), chosen.get());
  EXPECT_EQ(view().snapshots->front()->tMs, 1100);
  EXPECT_EQ(view().snapshots->back()->tMs, 1000 + 300 * 100);
  // Once its snapshot has dropped out the index stays at the oldest one.
  tick(2);
  EXPECT_EQ(view().scrubIndex, 0u);
  EXPECT_EQ(view().snapshots->front()->tMs, 1300);
  EXPECT_EQ(formatScrubOffset(*view().snapshots, 0), "-29.9s");
}

TEST_F(History, SnapshotsShareTheStoresObjectsAndDoNotChangeWhenTheStoreMovesOn) {
  testing::BlinkCircuit blink;
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  tick(2);
  const CircuitState& state = store.getState();
  const Snapshot& newest = *view().snapshots->back();
  EXPECT_EQ(newest.solveResult, state.solveResult);
  EXPECT_EQ(newest.oledFramebuffers, state.oledFramebuffers);
  EXPECT_EQ(newest.rgbActivity, state.rgbActivity);
  const SnapshotPtr kept = view().snapshots->back();
  const SolveResult before = *kept->solveResult;
  tick(15);  // the LED changes state in between
  EXPECT_EQ(*kept->solveResult, before);
  EXPECT_NE(kept->solveResult, store.getState().solveResult);
}

TEST_F(History, SerialTailHoldsTheLastFiveLinesOfEachBoard) {
  CircuitBuilder builder;
  ComponentPtr printer = builder.add("esp32", {{"code", COUNTING_SKETCH}});
  ComponentPtr quiet = builder.add("esp32", {{"code", "void setup() {}\nvoid loop() {}\n"}});
  store.importCircuit({printer, quiet}, {});
  tick(2);
  EXPECT_EQ(*view().snapshots->back()->serialTail->at(printer->id),
            (std::vector<std::string>{"setup", "1"}));
  tick(6);  // eight lines printed: "setup" and 1 to 7
  const Snapshot& newest = *view().snapshots->back();
  EXPECT_EQ(*newest.serialTail->at(printer->id),
            (std::vector<std::string>{"3", "4", "5", "6", "7"}));
  EXPECT_TRUE(newest.serialTail->at(quiet->id)->empty());
  // An older snapshot keeps the tail it had then.
  EXPECT_EQ(*(*view().snapshots)[1]->serialTail->at(printer->id),
            (std::vector<std::string>{"setup", "1"}));
  // A board whose log did not change shares its tail with the snapshot before.
  EXPECT_EQ((*view().snapshots)[5]->serialTail->at(quiet->id), newest.serialTail->at(quiet->id));
}

TEST_F(History, ClearForgetsTheSnapshotsAndEndsAPause) {
  tick(4);
  history.setScrubIndex(2);
  int changes = 0;
  Subscription watch =
      history.subscribe([&](const HistoryState&, const HistoryState&) { ++changes; });
  history.clear();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(view().snapshots->empty());
  EXPECT_EQ(view().scrubIndex, std::nullopt);
  EXPECT_TRUE(view().live());
  history.clear();  // nothing left to clear: no new state
  EXPECT_EQ(changes, 1);
  tick();
  EXPECT_EQ(view().snapshots->size(), 1u);
}

TEST_F(History, AnIndexPastTheListShowsNothing) {
  tick(2);
  history.setScrubIndex(7);
  EXPECT_EQ(view().viewedSnapshot(), nullptr);
  EXPECT_TRUE(view().live());
}

TEST(FormatScrubOffset, SecondsBehindTheNewestWithOneDecimal) {
  auto at = [](double tMs) { return std::make_shared<const Snapshot>(Snapshot{tMs}); };
  const std::vector<SnapshotPtr> list{at(3050), at(4040), at(6500), at(6530), at(6550)};
  struct Case {
    std::size_t index;
    const char* expected;
  };
  const Case cases[] = {{4, "now"}, {3, "now"}, {2, "-0.1s"}, {1, "-2.5s"}, {0, "-3.5s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(formatScrubOffset(list, c.index), c.expected);
  }
  EXPECT_EQ(formatScrubOffset({}, 0), "");
}

}  // namespace
}  // namespace sparkbench
