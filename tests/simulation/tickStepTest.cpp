/*
 * Steps whole circuits through stepCircuit and checks what one simulation tick hands back: solved
 * voltages and currents, serial lines, board errors, display frames and RGB levels. Tests build a
 * circuit with the shared builder and pass it to a Stepper, whose runtimes and voltages carry over
 * from one call to the next. That carried state is what many tests are about, so the order of the
 * steps and their rising times matter. Several tests change the circuit between steps while
 * keeping the same Stepper, to see what survives a failed solve or a removed board.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/runtime/oledFramebuffer.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/netlist.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::BlinkCircuit;
using testing::CircuitBuilder;

// Comes to about 0.00652 A. The blink test accepts only this current or zero, and takes half of it
// as the line between lit and dark.
constexpr double LED_ON_AMPS = (3.3 - 1.8) / 230;

// One circuit's private simulation state, stepped like the store does.
struct Stepper {
  // Both members go into every step and are changed by it, so a test that needs a fresh start
  // needs a new Stepper.
  BoardRuntimes runtimes;
  NodeVoltages voltages;
  CircuitStepResult step(const Circuit& circuit, double nowMs) {
    return stepCircuit(circuit, nowMs, runtimes, voltages);
  }
};

// A part without a branch in the result counts as carrying 0 A, so a zero here does not prove that
// the part was solved.
double currentOf(const CircuitStepResult& result, const ComponentPtr& part) {
  auto it = result.solveResult.branchCurrents.find(part->id);
  return it == result.solveResult.branchCurrents.end() ? 0 : it->second;
}

std::string sketch(const std::string& setup, const std::string& loop) {
  return "void setup() {\n" + setup + "\n}\nvoid loop() {\n" + loop + "\n}\n";
}

// Two ideal sources of different voltage in parallel cannot be solved.
void addUnsolvablePair(CircuitBuilder& builder) {
  ComponentPtr a = builder.add("battery", {{"voltage", 5}});
  ComponentPtr b = builder.add("battery", {{"voltage", 9}});
  // Both ends are joined, so the same two nodes would have to lie 5 V and 9 V apart at once.
  // Nothing connects the pair to the rest of the circuit, which makes it a piece of its own.
  builder.wire(CircuitBuilder::end(a, 0), CircuitBuilder::end(b, 0));
  builder.wire(CircuitBuilder::end(a, 1), CircuitBuilder::end(b, 1));
}

TEST(TickStep, WithoutBoardsTheCircuitIsSolvedAndRgbLedsStayDark) {
  CircuitBuilder builder;
  ComponentPtr battery = builder.add("battery", {{"voltage", 3.3}});
  ComponentPtr led = builder.add("rgbled");
  builder.wire(CircuitBuilder::end(battery, 0), CircuitBuilder::pin(led, "GND"));
  builder.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::pin(led, "R"));
  Stepper stepper;
  const CircuitStepResult result = stepper.step(builder.circuit(), 0);
  EXPECT_TRUE(result.solveResult.converged);
  EXPECT_FALSE(result.solveResult.nodeVoltages.empty());
  EXPECT_EQ(stepper.voltages, result.solveResult.nodeVoltages);
  // The battery does feed the red channel, yet no level is reported, because there is no board in
  // the circuit.
  EXPECT_TRUE(result.rgbActivity.empty());
  EXPECT_TRUE(result.esp32Errors.empty());
  EXPECT_TRUE(result.newSerialLines.empty());
  EXPECT_TRUE(result.oledFramebuffers.empty());

  // A failed piece beside it: the working piece's voltages are still the ones remembered.
  addUnsolvablePair(builder);
  const CircuitStepResult failed = stepper.step(builder.circuit(), 100);
  EXPECT_FALSE(failed.solveResult.converged);
  // This compares the whole map, so the failed pair must not add entries of its own either.
  EXPECT_EQ(stepper.voltages, result.solveResult.nodeVoltages);
}

TEST(TickStep, DefaultSketchBlinksTheLedOnceASecond) {
  BlinkCircuit blink;
  Stepper stepper;
  std::string pattern;
  // Steps of 100 ms from 0 to 4100 ms, giving one pattern character per step.
  for (int k = 0; k < 42; ++k) {
    const CircuitStepResult result = stepper.step(blink.builder.circuit(), 100.0 * k);
    const double amps = currentOf(result, blink.led);
    EXPECT_TRUE(std::abs(amps) < 1e-9 || std::abs(amps - LED_ON_AMPS) < 1e-9) << amps;
    pattern += amps > LED_ON_AMPS / 2 ? '#' : '.';
    // The board must have an entry even when all is well: at() throws on a missing one, and an
    // empty optional means no error.
    EXPECT_EQ(result.esp32Errors.at(blink.board->id), std::nullopt);
  }
  testing::expectBlinksOnceASecond(pattern);
}

TEST(TickStep, PinsReadTheVoltagesOfThePreviousStep) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32", {{"code", sketch("Serial.println(digitalRead(D4));",
                                "digitalWrite(D2, HIGH); Serial.println(digitalRead(D4));")}});
  builder.wire(CircuitBuilder::pin(board, "D2"), CircuitBuilder::pin(board, "D4"));
  Stepper stepper;
  std::vector<std::string> lines;
  for (int k = 0; k < 3; ++k) {
    auto step = stepper.step(builder.circuit(), 100.0 * k);
    // Each result holds only the lines printed in that step, so appending them gives the full
    // output in order.
    for (auto& line : step.newSerialLines.at(board->id)) lines.push_back(line);
  }
  // The new board reads 0 V at first; a write shows up as input one step later.
  EXPECT_EQ(lines, (std::vector<std::string>{"0", "0", "1"}));
}

// The expected 1160 is 20 × 58: sound takes about 58 µs to cover a centimetre and come back, and
// pulseIn answers in microseconds. The whole pulse must be measured within the very first step.
TEST(TickStep, UltrasonicEchoReachesTheSketchAsAPulse) {
  CircuitBuilder builder;
  ComponentPtr board =
      builder.add("esp32", {{"code", sketch("Serial.println(pulseIn(D5, HIGH));", "")}});
  ComponentPtr sensor = builder.add("ultrasonic", {{"distance", 20}});
  builder.wire(CircuitBuilder::pin(sensor, "ECHO"), CircuitBuilder::pin(board, "D5"));
  Stepper stepper;
  EXPECT_EQ(stepper.step(builder.circuit(), 0).newSerialLines.at(board->id),
            std::vector<std::string>{"1160"});
}

TEST(TickStep, TheDisplayOnTheBoardsBusShowsTheCommittedFrame) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32", {{"code", sketch("display.fillScreen(SSD1306_WHITE); display.display();", "")}});
  // With its clock and data lines swapped this display is not on the bus, so it must get no frame
  // although both its pins reach the board.
  ComponentPtr crossed = builder.add("oled96");
  ComponentPtr wired = builder.add("oled96");
  ComponentPtr alsoWired = builder.add("oled96");
  builder.wire(CircuitBuilder::pin(crossed, "SCL"), CircuitBuilder::pin(board, "SDA"));
  builder.wire(CircuitBuilder::pin(crossed, "SDA"), CircuitBuilder::pin(board, "SCL"));
  for (const ComponentPtr& oled : {wired, alsoWired}) {
    builder.wire(CircuitBuilder::pin(oled, "SCL"), CircuitBuilder::pin(board, "SCL"));
    builder.wire(CircuitBuilder::pin(oled, "SDA"), CircuitBuilder::pin(board, "SDA"));
  }
  Stepper stepper;
  const CircuitStepResult result = stepper.step(builder.circuit(), 0);
  // Two displays are wired correctly but only one frame is expected, and it belongs to the one
  // added and connected first.
  ASSERT_EQ(result.oledFramebuffers.size(), 1u);
  // The entry itself can be empty, so this has to stop the test before the next line dereferences
  // it.
  ASSERT_TRUE(result.oledFramebuffers.at(wired->id));
  EXPECT_EQ(countLitOledPixels(*result.oledFramebuffers.at(wired->id)), OLED_WIDTH * OLED_HEIGHT);
}

TEST(TickStep, RgbLevelsFollowTheDrivenChannels) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32", {{"code", sketch("digitalWrite(D2, HIGH); analogWrite(D3, 127.5);", "")}});
  ComponentPtr led = builder.add("rgbled");
  builder.wire(CircuitBuilder::pin(board, "GND"), CircuitBuilder::pin(led, "GND"));
  builder.wire(CircuitBuilder::pin(board, "D2"), CircuitBuilder::pin(led, "R"));
  builder.wire(CircuitBuilder::pin(board, "D3"), CircuitBuilder::pin(led, "G"));
  Stepper stepper;
  // Full scale for analogWrite is 255, so 127.5 is exactly half and must come out as 0.5, without
  // being rounded to a whole number first.
  const RgbLevel level = stepper.step(builder.circuit(), 0).rgbActivity.at(led->id);
  EXPECT_DOUBLE_EQ(level.r, 1);
  EXPECT_DOUBLE_EQ(level.g, 0.5);
  EXPECT_EQ(level.b, 0);  // unwired channel
}

TEST(TickStep, AFailedPieceKeepsItsLastGoodVoltagesAndDarkensOnlyItsRgbLeds) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32", {{"code", sketch("digitalWrite(D2, HIGH);", "")}});
  ComponentPtr led = builder.add("rgbled");
  builder.wire(CircuitBuilder::pin(board, "GND"), CircuitBuilder::pin(led, "GND"));
  builder.wire(CircuitBuilder::pin(board, "D2"), CircuitBuilder::pin(led, "R"));
  Stepper stepper;
  const CircuitStepResult first = stepper.step(builder.circuit(), 0);
  ASSERT_TRUE(first.solveResult.converged);
  // A copy, because the later steps work on stepper.voltages itself.
  const NodeVoltages good = stepper.voltages;
  ASSERT_FALSE(good.empty());
  const RgbLevel lit = first.rgbActivity.at(led->id);
  // Without a lit LED here, the later checks could not tell a kept level from a darkened one.
  ASSERT_GT(lit.r, 0);

  // An unsolvable piece elsewhere leaves the board's piece as it was.
  addUnsolvablePair(builder);
  const CircuitStepResult beside = stepper.step(builder.circuit(), 100);
  // The flag speaks for the whole circuit: one failed piece makes it false even though the board's
  // piece was solved.
  EXPECT_FALSE(beside.solveResult.converged);
  EXPECT_EQ(stepper.voltages, good);
  EXPECT_EQ(beside.rgbActivity.at(led->id), lit);

  // A second source across the driven pin makes the board's own piece fail.
  ComponentPtr across = builder.add("battery", {{"voltage", 1}});
  // The board drives D2 HIGH against GND while this battery demands 1 V across the same two nodes,
  // the same conflict as in the unsolvable pair.
  builder.wire(CircuitBuilder::end(across, 0), CircuitBuilder::pin(board, "GND"));
  builder.wire(CircuitBuilder::end(across, 1), CircuitBuilder::pin(board, "D2"));
  const CircuitStepResult failed = stepper.step(builder.circuit(), 200);
  EXPECT_FALSE(failed.solveResult.converged);
  EXPECT_EQ(stepper.voltages, good);
  // The LED keeps its entry, now with default levels, so a reader sees it go dark and not vanish.
  EXPECT_EQ(failed.rgbActivity.at(led->id), RgbLevel{});
  EXPECT_EQ(failed.esp32Errors.at(board->id), std::nullopt);  // boards report as usual
}

TEST(TickStep, ASketchThatDoesNotCompileReportsAndDrivesNothing) {
  // The missing semicolon after digitalWrite is the error under test.
  BlinkCircuit blink("void setup() {\n  digitalWrite(D13, HIGH)\n}\n");
  Stepper stepper;
  // The error must be there on each step, not just on the one that first meets the sketch.
  for (int k = 0; k < 3; ++k) {
    const CircuitStepResult result = stepper.step(blink.builder.circuit(), 100.0 * k);
    const auto& error = result.esp32Errors.at(blink.board->id);
    ASSERT_TRUE(error);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error->rfind("Line ", 0), 0u) << *error;
    EXPECT_EQ(currentOf(result, blink.led), 0);
  }
}

TEST(TickStep, BoardsGetARuntimeOnTheirFirstStepAndLoseItWhenRemoved) {
  BlinkCircuit blink;
  ComponentPtr second = blink.builder.add("esp32");
  Stepper stepper;
  stepper.step(blink.builder.circuit(), 0);
  EXPECT_EQ(stepper.runtimes.size(), 2u);
  EXPECT_TRUE(stepper.runtimes.contains(second->id));

  // The same circuit without the second board.
  std::vector<ComponentPtr> remaining = blink.builder.components();
  // Removes by pointer, so it needs the same ComponentPtr that the builder returned. The second
  // board was never wired, so the wires can be reused unchanged.
  std::erase(remaining, second);
  const Circuit without{makeComponentList(remaining), makeWireList(blink.builder.wires())};
  const CircuitStepResult result = stepper.step(without, 100);
  EXPECT_EQ(stepper.runtimes.size(), 1u);
  EXPECT_FALSE(result.esp32Errors.contains(second->id));

  // No board left at all: the circuit is still solved, every runtime is gone.
  const Circuit empty{makeComponentList({blink.resistor}), makeWireList({})};
  stepper.step(empty, 200);
  EXPECT_TRUE(stepper.runtimes.empty());
}

// The boards of a step share one tick's budget: fifty busy boards each get a fiftieth of it,
// fault with the usual advice, and all stop at the same place.
TEST(TickStep, BusyBoardsShareOneBudget) {
  const std::string busy =
      "long n = 0;\nvoid loop() { for (long i = 0; i < 199000; i++) { n++; Serial.println(n); } }";
  // Returns the last number printed by each board in the step at 100 ms, or 0 for a board that
  // printed nothing. Every call starts with a new Stepper, so the two measurements share no state.
  auto lastLines = [&](int boards) {
    CircuitBuilder builder;
    std::vector<ComponentPtr> added;
    for (int b = 0; b < boards; ++b) added.push_back(builder.add("esp32", {{"code", busy}}));
    Stepper stepper;
    stepper.step(builder.circuit(), 0);
    const CircuitStepResult result = stepper.step(builder.circuit(), 100);
    std::vector<double> last;
    for (const ComponentPtr& board : added) {
      EXPECT_EQ(result.esp32Errors.at(board->id),
                "Line 2: too much work in one step \u2014 add a delay()");
      const auto& lines = result.newSerialLines.at(board->id);
      last.push_back(lines.empty() ? 0 : std::stod(lines.back()));
    }
    return last;
  };
  const double alone = lastLines(1).front();
  const std::vector<double> shared = lastLines(50);
  // Exact equality: the board stepped first must gain nothing over the last.
  EXPECT_EQ(shared, std::vector<double>(50, shared.front()));
  // If one board alone reached 50000, each of the fifty would have to stop between 950 and 1050.
  EXPECT_NEAR(shared.front(), alone / 50, alone / 50 * 0.05);  // shorter numbers print cheaper
}

}  // namespace
}  // namespace sparkbench
