#include <gtest/gtest.h>

#include <cmath>

#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

using testing::BlinkCircuit;
using testing::CircuitBuilder;

// Prints "setup" once, then a count on every pass of loop(): without a delay, one pass a tick.
const std::string COUNTING_SKETCH =
    "int n = 0;\n"
    "void setup() {\n  Serial.println(\"setup\");\n}\n"
    "void loop() {\n  n = n + 1;\n  Serial.println(n);\n}\n";

class TickStore : public ::testing::Test {
 protected:
  void SetUp() override { store.initProjects(); }

  const CircuitState& state() { return store.getState(); }

  // Ticks `count` times at the "normal" period, continuing the clock of earlier calls.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      store.tickSimulation(nowMs);
      nowMs += SIM_SPEED_INTERVALS.at("normal");
    }
  }

  std::string addCountingBoard() {
    CircuitBuilder builder;
    ComponentPtr board = builder.add("esp32", {{"code", COUNTING_SKETCH}});
    store.importCircuit({board}, {});
    return board->id;
  }

  static std::vector<std::string> serialOf(const Esp32SerialMap& serial, const std::string& id) {
    auto it = serial->find(id);
    return it == serial->end() || !it->second ? std::vector<std::string>{} : *it->second;
  }

  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  double nowMs = 0;
};

TEST_F(TickStore, WithoutAnActiveProjectNothingHappens) {
  testing::FakePlatform other;
  CircuitStore fresh{other.platform()};
  auto before = fresh.getStatePtr();
  fresh.tickSimulation(0);
  EXPECT_EQ(fresh.getStatePtr(), before);
}

TEST_F(TickStore, DefaultSketchBlinksTheLedAndLeavesTheDocumentAlone) {
  BlinkCircuit blink;
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  const ComponentList components = state().components;
  const WireList wires = state().wires;
  const double onAmps = (3.3 - 1.8) / 230;

  std::string pattern;
  for (int k = 0; k < 45; ++k) {
    tick();
    // Before the first drive nothing is powered and the LED has no current at all.
    auto current = state().solveResult->branchCurrents.find(blink.led->id);
    const double amps = current == state().solveResult->branchCurrents.end() ? 0 : current->second;
    pattern += std::abs(amps - onAmps) < 1e-9 ? '#' : '.';
    EXPECT_EQ(state().esp32Errors->at(blink.board->id), std::nullopt);
  }
  testing::expectBlinksOnceASecond(pattern);
  EXPECT_EQ(state().components, components);
  EXPECT_EQ(state().wires, wires);
  EXPECT_EQ(state().past->size(), 1u);  // only the import; ticks are not edits
}

// Every second the sketch flips D13, which lights an LED and the RGB LED's red channel, and
// draws the very same picture again. Between flips nothing changes.
TEST_F(TickStore, UnchangedOutputsKeepTheirObjects) {
  BlinkCircuit blink(
      "bool on = false;\n"
      "void setup() {\n  display.begin();\n  pinMode(D13, OUTPUT);\n}\n"
      "void loop() {\n  on = !on;\n  digitalWrite(D13, on);\n  display.clearDisplay();\n"
      "  display.fillRect(0, 0, 10, 10, 1);\n  display.display();\n  delay(1000);\n}\n");
  ComponentPtr oled = blink.builder.add("oled96");
  ComponentPtr rgb = blink.builder.add("rgbled");
  blink.builder.wire(CircuitBuilder::pin(blink.board, "SCL"), CircuitBuilder::pin(oled, "SCL"));
  blink.builder.wire(CircuitBuilder::pin(blink.board, "SDA"), CircuitBuilder::pin(oled, "SDA"));
  blink.builder.wire(CircuitBuilder::pin(blink.board, "D13"), CircuitBuilder::pin(rgb, "R"));
  blink.builder.wire(CircuitBuilder::pin(blink.board, "GND"), CircuitBuilder::pin(rgb, "GND"));
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  // A second circuit with the same parts runs in the background.
  const std::string first = *state().activeCircuitId;
  store.addCircuit("Second");
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  store.switchCircuit(first);

  auto outputs = [&](const std::string& circuitId) -> SimulationOutputs {
    if (circuitId == *state().activeCircuitId) return state();
    return *store.backgroundView(circuitId);
  };
  const std::string second =
      findProject(state().projects, *state().activeProjectId)->circuits.back().id;
  tick(3);  // setup, the first flip, one quiet tick
  for (const std::string& circuitId : {first, second}) {
    SCOPED_TRACE(circuitId);
    const SimulationOutputs before = outputs(circuitId);
    ASSERT_EQ(before.oledFramebuffers->size(), 1u);
    ASSERT_GT(before.rgbActivity->at(rgb->id).r, 0);
    const auto stateBefore = store.getStatePtr();
    tick();
    const SimulationOutputs quiet = outputs(circuitId);
    EXPECT_NE(store.getStatePtr(), stateBefore);  // a tick is still a new state, and counted
    EXPECT_EQ(state().simulationTicks, stateBefore->simulationTicks + 1);
    EXPECT_EQ(quiet.solveResult, before.solveResult);
    EXPECT_EQ(quiet.oledFramebuffers, before.oledFramebuffers);
    EXPECT_EQ(quiet.rgbActivity, before.rgbActivity);
    EXPECT_EQ(quiet.esp32Errors, before.esp32Errors);
    EXPECT_EQ(quiet.esp32Serial, before.esp32Serial);
  }
  // The next flip: new results and levels, but the redrawn picture is the same, so its map and
  // frame stay although the sketch made a new frame.
  const SimulationOutputs lit = outputs(first);
  tick(10);
  const SimulationOutputs dark = outputs(first);
  EXPECT_NE(dark.solveResult, lit.solveResult);
  EXPECT_NE(*dark.solveResult, *lit.solveResult);
  EXPECT_NE(dark.rgbActivity, lit.rgbActivity);
  EXPECT_EQ(dark.rgbActivity->at(rgb->id).r, 0);
  EXPECT_EQ(dark.oledFramebuffers, lit.oledFramebuffers);
}

TEST_F(TickStore, SerialLinesAreKeptUpToTheLimitPerBoard) {
  CircuitBuilder builder;
  ComponentPtr flood = builder.add(
      "esp32",
      {{"code",
        "void setup() {\n  for (int i = 0; i < 250; i++) {\n    Serial.println(i);\n  }\n}\n"
        "void loop() {\n  Serial.println(\"more\");\n}\n"}});
  store.importCircuit({flood}, {});

  tick();
  std::vector<std::string> lines = serialOf(state().esp32Serial, flood->id);
  ASSERT_EQ(lines.size(), SERIAL_HISTORY_LIMIT);
  EXPECT_EQ(lines.front(), "50");
  EXPECT_EQ(lines.back(), "249");

  tick(3);
  lines = serialOf(state().esp32Serial, flood->id);
  ASSERT_EQ(lines.size(), SERIAL_HISTORY_LIMIT);
  EXPECT_EQ(lines.front(), "53");
  EXPECT_EQ(lines.back(), "more");
}

TEST_F(TickStore, DeletingABoardDropsItsRuntimeAndErrorButKeepsItsLines) {
  const std::string board = addCountingBoard();
  tick(3);
  EXPECT_EQ(serialOf(state().esp32Serial, board), (std::vector<std::string>{"setup", "1", "2"}));

  store.deleteComponent(board);
  tick();
  EXPECT_FALSE(state().esp32Errors->contains(board));
  EXPECT_EQ(serialOf(state().esp32Serial, board), (std::vector<std::string>{"setup", "1", "2"}));

  // Undo brings the board back with a fresh sketch.
  store.undo();
  tick(2);
  EXPECT_EQ(serialOf(state().esp32Serial, board),
            (std::vector<std::string>{"setup", "1", "2", "setup", "1"}));
}

TEST_F(TickStore, InactiveCircuitsRunOnInTheBackground) {
  const std::string first = *state().activeCircuitId;
  const std::string board = addCountingBoard();
  store.selectComponent(board);
  tick(2);

  const std::string second = store.addCircuit("Second");
  ASSERT_EQ(state().activeCircuitId, second);
  tick(3);
  const CircuitView& background = *store.backgroundView(first);
  EXPECT_EQ(serialOf(background.esp32Serial, board),
            (std::vector<std::string>{"setup", "1", "2", "3", "4"}));
  EXPECT_EQ(background.selectedId, board);  // carried over
  EXPECT_EQ(background.past->size(), 1u);   // the import
  EXPECT_EQ(background.esp32Errors->at(board), std::nullopt);
  EXPECT_TRUE(state().esp32Serial->empty());  // the active circuit has no board

  store.switchCircuit(first);
  tick();
  EXPECT_EQ(serialOf(state().esp32Serial, board),
            (std::vector<std::string>{"setup", "1", "2", "3", "4", "5"}));
  EXPECT_NE(store.backgroundView(second), nullptr);
  EXPECT_EQ(store.backgroundView(first), nullptr);
}

TEST_F(TickStore, LeavingAProjectRestartsItsSketchesUnlessAnotherWasOnlyCreated) {
  const std::string original = *state().activeProjectId;
  const std::string board = addCountingBoard();
  tick(2);  // setup, 1

  // Creating a project leaves the runtimes idle; coming back resumes them.
  const std::string created = store.createProject("Other");
  tick(2);
  store.switchProject(original);
  tick();
  EXPECT_EQ(serialOf(state().esp32Serial, board), (std::vector<std::string>{"2"}));

  // Switching away forgets them; the sketch starts again from setup.
  store.switchProject(created);
  store.switchProject(original);
  tick();
  EXPECT_EQ(serialOf(state().esp32Serial, board), (std::vector<std::string>{"setup"}));
}

TEST_F(TickStore, DeletingACircuitForgetsItsSketches) {
  const std::string first = *state().activeCircuitId;
  const std::string board = addCountingBoard();
  tick(2);
  store.saveActiveCircuit();
  // Re-create the same circuit under the same board id after deleting the original.
  const std::string second = store.addCircuit("Second");
  store.deleteCircuit(first);
  ASSERT_EQ(state().activeCircuitId, second);
  ASSERT_EQ(addCountingBoard(), board);
  tick();
  EXPECT_EQ(serialOf(state().esp32Serial, board), std::vector<std::string>{"setup"});
}

}  // namespace
}  // namespace sparkbench
