// The board as the learner wires it: its supply pins are rails, INPUT_PULLUP holds a pin high
// through its resistor, and an input left floating by an open button reads LOW instead of making
// the circuit unsolvable.
#include <gtest/gtest.h>

#include <string>

#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/solver.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::ButtonCircuit;
using testing::buttonSketch;
using testing::CircuitBuilder;

// A 3.3 V drive loses 1.8 V across the red LED, and the remaining 1.5 V falls over 230 ohm, the
// 220 ohm resistor plus 10 ohm inside the LED: about 6.52 mA.
constexpr double LED_ON_AMPS_AT_3V3 = (3.3 - 1.8) / 230;

// Holds what has to survive from one step to the next: board runtimes, node voltages and the solve
// cache go into each call of step. Consecutive steps of one board must share a Stepper, and a case
// that should start cold needs its own.
struct Stepper {
  BoardRuntimes runtimes;
  NodeVoltages voltages;
  SolveCache cache;
  CircuitStepResult step(const Circuit& circuit, double nowMs) {
    return stepCircuit(circuit, nowMs, runtimes, voltages, cache);
  }
  // Steps at the timer's normal speed and returns the last step.
  CircuitStepResult run(const Circuit& circuit, int ticks, double& nowMs) {
    CircuitStepResult last;
    // The clock belongs to the caller and moves 100 ms after each step. Ten ticks from 0 step at 0
    // to 900 and leave nowMs at 1000, so a second run carries on without repeating a time. With
    // zero ticks the result is a default one.
    for (int k = 0; k < ticks; ++k, nowMs += 100) last = step(circuit, nowMs);
    return last;
  }
};

// A part with no entry in the solve counts as 0 A. An expected 0 would therefore also pass after a
// failed solve, which is why the tests that expect darkness assert convergence first.
double currentOf(const CircuitStepResult& result, const ComponentPtr& part) {
  auto it = result.solveResult.branchCurrents.find(part->id);
  return it == result.solveResult.branchCurrents.end() ? 0 : it->second;
}

// A rail through 220 ohm and a red LED back to the board's GND.
struct RailLed {
  CircuitBuilder builder;
  ComponentPtr board;
  ComponentPtr resistor;
  ComponentPtr led;
  explicit RailLed(const std::string& rail) {
    board = builder.add("esp32", {{"code", ""}});
    resistor = builder.add("resistor", {{"resistance", 220}});
    led = builder.add("led");
    // The LED's terminal 0 faces the rail and its terminal 1 faces GND, so current runs forward
    // through it. Tests take the expected current from this order.
    builder.wire(CircuitBuilder::pin(board, rail), CircuitBuilder::end(resistor, 0));
    builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
    builder.wire(CircuitBuilder::end(led, 1), CircuitBuilder::pin(board, "GND"));
  }
};

TEST(BoardPower, SupplyPinsAreRailsAgainstGround) {
  struct Case {
    const char* rail;
    double volts;
  };
  // With 230 ohm in the loop, 3V3 gives 1.5 / 230, about 6.52 mA, while 5V and VIN both give 3.2 /
  // 230, about 13.9 mA.
  for (const Case& c : {Case{"3V3", 3.3}, Case{"5V", 5}, Case{"VIN", 5}}) {
    SCOPED_TRACE(c.rail);
    RailLed circuit(c.rail);
    Stepper stepper;
    const CircuitStepResult result = stepper.step(circuit.builder.circuit(), 0);
    // The streamed text is evaluated only when the assertion fails, so the optional error is not
    // dereferenced after a successful solve.
    ASSERT_TRUE(result.solveResult.converged) << *result.solveResult.error;
    EXPECT_NEAR(currentOf(result, circuit.led), (c.volts - 1.8) / 230, 1e-9);
  }
}

TEST(BoardPower, AnUnwiredBoardAddsNoRails) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32", {{"code", ""}});
  Stepper stepper;
  const CircuitStepResult result = stepper.step(builder.circuit(), 0);
  // The whole result is compared with a plain solve of the same circuit, so a stray node voltage,
  // branch current or error coming from an unused supply pin would show up here.
  EXPECT_EQ(result.solveResult, solveCircuit(builder.circuit()));
}

TEST(BoardPower, FiveVoltAndVinWiredTogetherAreOneRail) {
  RailLed circuit("5V");
  // Two ideal 5 V sources side by side leave the split of current between them undetermined, which
  // makes the equations singular. The joined pins have to act as a single source for this to
  // solve, with the same 13.9 mA as one rail alone.
  circuit.builder.wire(CircuitBuilder::pin(circuit.board, "5V"),
                       CircuitBuilder::pin(circuit.board, "VIN"));
  Stepper stepper;
  const CircuitStepResult result = stepper.step(circuit.builder.circuit(), 0);
  ASSERT_TRUE(result.solveResult.converged) << *result.solveResult.error;
  EXPECT_NEAR(currentOf(result, circuit.led), (5 - 1.8) / 230, 1e-9);
}

TEST(BoardPower, ShortedRailsReportTheShort) {
  // 3V3 straight onto GND, and 3V3 onto 5V: a real short, not a quiet 0.
  for (const char* other : {"GND", "5V"}) {
    SCOPED_TRACE(other);
    RailLed circuit("3V3");
    // The LED branch stays in place and this wire adds the conflict: GND would have to be at 0 V
    // and 3.3 V at once, 5V at 3.3 V and 5 V at once. No set of voltages satisfies that, so the
    // solver's singular-matrix error must reach the step result.
    circuit.builder.wire(CircuitBuilder::pin(circuit.board, "3V3"),
                         CircuitBuilder::pin(circuit.board, other));
    Stepper stepper;
    const CircuitStepResult result = stepper.step(circuit.builder.circuit(), 0);
    EXPECT_FALSE(result.solveResult.converged);
    EXPECT_EQ(result.solveResult.error, std::string(SINGULAR_MATRIX_ERROR));
  }
}

TEST(BoardPower, AButtonToTheRailLightsTheLedOnlyWhileHeld) {
  struct Case {
    const char* name;
    const char* mode;
    const char* rail;
    bool held;
    bool lit;
  };
  // Each lit case expects the same current, even with the button on 5V, because the LED is fed by
  // a 3.3 V output and not through the button. With INPUT_PULLUP the sense is inverted: holding
  // the button pulls the input down to GND, and that must light the LED.
  const Case cases[] = {
      {"INPUT, button to 3V3, held", "INPUT", "3V3", true, true},
      {"INPUT, button to 3V3, released", "INPUT", "3V3", false, false},
      {"INPUT, button to 5V, held", "INPUT", "5V", true, true},
      {"INPUT_PULLUP, button to GND, held", "INPUT_PULLUP", "GND", true, true},
      {"INPUT_PULLUP, button to GND, released", "INPUT_PULLUP", "GND", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonCircuit circuit(buttonSketch(c.mode), c.rail, c.held);
    Stepper stepper;
    double nowMs = 0;
    // Several ticks are needed because the sketch has to set its pins up and react to the input
    // before the LED current settles; only the last step is judged.
    const CircuitStepResult result = stepper.run(circuit.builder.circuit(), 10, nowMs);
    ASSERT_TRUE(result.solveResult.converged) << *result.solveResult.error;
    EXPECT_NEAR(currentOf(result, circuit.led), c.lit ? LED_ON_AMPS_AT_3V3 : 0, 1e-9);
  }
}

TEST(BoardPower, ReleasingTheButtonDarkensTheLedAgain) {
  // The same board stepped on while the button is let go: the input that now floats reads LOW
  // rather than keeping the last voltage it saw, and the circuit still solves.
  const ButtonCircuit held(buttonSketch("INPUT"), "3V3", true);
  const ButtonCircuit released(buttonSketch("INPUT"), "3V3", false);
  // One Stepper serves both circuits, so the state left by the held button is present when the
  // released circuit starts. The clock goes on as well: the first run ends at 1000 ms and the
  // second steps from 1000 to 1400.
  Stepper stepper;
  double nowMs = 0;
  EXPECT_NEAR(currentOf(stepper.run(held.builder.circuit(), 10, nowMs), held.led),
              LED_ON_AMPS_AT_3V3, 1e-9);
  const CircuitStepResult after = stepper.run(released.builder.circuit(), 5, nowMs);
  ASSERT_TRUE(after.solveResult.converged) << *after.solveResult.error;
  EXPECT_EQ(currentOf(after, released.led), 0);
}

// Prints what D2 reads once a step.
std::string readSketch(const char* mode) {
  // The mode is pasted into the source as raw text, so a case can close the call and open another
  // one. "INPUT_PULLUP);\n  pinMode(D2, OUTPUT" turns into two complete pinMode calls in a row.
  return std::string("void setup() {\n  pinMode(D2, ") + mode +
         ");\n}\nvoid loop() {\n  Serial.println(digitalRead(D2));\n  delay(100);\n}\n";
}

std::string lastLine(const CircuitStepResult& result, const ComponentPtr& board) {
  // A board without an entry makes at() throw and fails the test. A step that printed nothing
  // gives an empty text, which matches none of the expected readings.
  const auto& lines = result.newSerialLines.at(board->id);
  return lines.empty() ? "" : lines.back();
}

TEST(BoardPullUp, InputPullupReadsHighFloatingAndLowOnGround) {
  struct Case {
    const char* name;
    const char* mode;
    bool toGround;
    const char* reads;
  };
  const Case cases[] = {
      {"INPUT_PULLUP floating", "INPUT_PULLUP", false, "1"},
      {"INPUT_PULLUP wired to GND", "INPUT_PULLUP", true, "0"},
      {"INPUT floating", "INPUT", false, "0"},
      {"INPUT wired to GND", "INPUT", true, "0"},
      {"OUTPUT after INPUT_PULLUP drops the pull-up", "INPUT_PULLUP);\n  pinMode(D2, OUTPUT", false,
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CircuitBuilder builder;
    ComponentPtr board = builder.add("esp32", {{"code", readSketch(c.mode)}});
    if (c.toGround) {
      // The pin goes to GND with no resistance between them, so a pull-up has its full voltage
      // across itself and the pin still reads 0.
      builder.wire(CircuitBuilder::pin(board, "D2"), CircuitBuilder::pin(board, "GND"));
    }
    Stepper stepper;
    double nowMs = 0;
    // The sketch waits 100 ms per loop, the same as a tick, so six ticks leave room for several
    // readings. The last one is compared, and earlier ones may differ while the pin mode takes
    // effect.
    const CircuitStepResult result = stepper.run(builder.circuit(), 6, nowMs);
    ASSERT_TRUE(result.solveResult.converged) << *result.solveResult.error;
    EXPECT_EQ(lastLine(result, board), c.reads);
  }
}

TEST(BoardPullUp, ThePullUpIsAResistorInTheSolve) {
  // D2 pulled up, and 45 kohm from D2 to GND: a divider at half of 3.3 V, read as 512.
  CircuitBuilder builder;
  ComponentPtr board =
      builder.add("esp32", {{"code",
                             "void setup() {\n  pinMode(D2, INPUT_PULLUP);\n}\nvoid loop() {\n"
                             "  Serial.println(analogRead(D2));\n  delay(100);\n}\n"}});
  ComponentPtr resistor = builder.add("resistor", {{"resistance", PULL_UP_OHMS}});
  builder.wire(CircuitBuilder::pin(board, "D2"), CircuitBuilder::end(resistor, 0));
  builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::pin(board, "GND"));
  Stepper stepper;
  double nowMs = 0;
  const CircuitStepResult result = stepper.run(builder.circuit(), 6, nowMs);
  ASSERT_TRUE(result.solveResult.converged) << *result.solveResult.error;
  // The current passes through both equal resistances: 3.3 V over 90 kohm is about 36.7 uA. A
  // pull-up treated as a fixed 3.3 V level would give twice that, so this separates a real
  // resistor from a forced reading.
  EXPECT_NEAR(result.solveResult.branchCurrents.at(resistor->id), 3.3 / (2 * PULL_UP_OHMS), 1e-12);
  EXPECT_EQ(lastLine(result, board), "512");
}

TEST(BoardInputs, AFloatingInputElsewhereLeavesSolvableCircuitsUntouched) {
  // A board pin on a resistor divider solves as before: the inputs' leaks are not added.
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32", {{"code", ""}});
  ComponentPtr top = builder.add("resistor", {{"resistance", 1000}});
  ComponentPtr bottom = builder.add("resistor", {{"resistance", 1000}});
  builder.wire(CircuitBuilder::pin(board, "3V3"), CircuitBuilder::end(top, 0));
  builder.wire(CircuitBuilder::end(top, 1), CircuitBuilder::pin(board, "A0"));
  builder.wire(CircuitBuilder::pin(board, "A0"), CircuitBuilder::end(bottom, 0));
  builder.wire(CircuitBuilder::end(bottom, 1), CircuitBuilder::pin(board, "GND"));
  Stepper stepper;
  const CircuitStepResult result = stepper.step(builder.circuit(), 0);
  ASSERT_TRUE(result.solveResult.converged);
  // Compared exactly and not within a tolerance, because even a tiny leak at A0 would shift the
  // current away from 3.3 / 2000, which is 1.65 mA.
  EXPECT_EQ(result.solveResult.branchCurrents.at(top->id), 3.3 / 2000);
}

}  // namespace
}  // namespace sparkbench
