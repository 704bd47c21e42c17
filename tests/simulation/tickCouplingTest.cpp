/*
 * Checks the steps that link a board to the solved circuit, each called directly without running a
 * sketch or a solve. Circuits come from CircuitBuilder and pass through buildGraph, and the
 * functions are given the graph's copies of the parts, whose terminals carry the node ids. Node
 * voltages and sensor distances go in as pin readings, pin levels come out as drives, and displays
 * and RGB LEDs are read from the wiring or a hand-made result. The last test covers the serial
 * lines kept for each board from step to step.
 */
#include <gtest/gtest.h>

#include "lib/simulation/boardCoupling.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/serialHistory.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;

// The graph copy of the component with that id.
const Component& inGraph(const Graph& graph, const ComponentPtr& component) {
  // The reference points into the graph, so the graph must outlive it.
  for (const ComponentPtr& copy : graph.components) {
    if (copy->id == component->id) return *copy;
  }
  // A reference cannot stand for "nothing found", so a missing part throws, which GoogleTest
  // reports as a failure of the running test.
  throw std::runtime_error("not in graph: " + component->id);
}

std::string nodeOf(const Component& component, const std::string& label) {
  const Terminal* terminal = terminalLabelled(component, label);
  return terminal && terminal->nodeId ? *terminal->nodeId : "";
}

TEST(TickPinInputs, ReadRelativeToGroundAndLeaveOutPinsWithoutVoltage) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32");
  const Graph graph = buildGraph(builder.circuit());
  const Component& copy = inGraph(graph, board);
  // Only three of the board's pins get a voltage, so the exact map comparison below also proves
  // that the others are left out rather than read as 0.
  const NodeVoltages voltages = {
      {nodeOf(copy, "GND"), 1.0}, {nodeOf(copy, "D13"), 3.3}, {nodeOf(copy, "A0"), 0.5}};

  PinValueMap inputs = readPinInputs(copy, voltages);
  // GND stands at 1 V, so A0 reads 0.5 - 1 = -0.5, without clamping, and GND reads 0 against
  // itself. D13 is written as a subtraction because the literal 2.3 might differ in its last bit.
  EXPECT_EQ(inputs, (PinValueMap{{"A0", -0.5}, {"D13", 3.3 - 1.0}, {"GND", 0.0}}));

  // Without a voltage at GND the pins read against 0 V, and GND itself is left out.
  inputs = readPinInputs(copy, {{nodeOf(copy, "D13"), 3.3}});
  EXPECT_EQ(inputs, (PinValueMap{{"D13", 3.3}}));

  // A board just dropped in: nothing is remembered for its nodes.
  EXPECT_TRUE(readPinInputs(copy, {}).empty());
}

TEST(TickPulseInputs, EchoWiredToAPinGivesTheDistanceAsAPulse) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32");
  ComponentPtr near = builder.add("ultrasonic", {{"distance", 20}});
  ComponentPtr far = builder.add("ultrasonic", {{"distance", 35}});
  ComponentPtr loose = builder.add("ultrasonic", {{"distance", 50}});
  ComponentPtr noDistance = builder.add("ultrasonic", {{"distance", "far"}});
  builder.wire(CircuitBuilder::pin(near, "ECHO"), CircuitBuilder::pin(board, "D5"));
  // TRIG of the loose sensor on D7 counts for nothing; its ECHO is unwired.
  builder.wire(CircuitBuilder::pin(loose, "TRIG"), CircuitBuilder::pin(board, "D7"));
  // Two board pins on one node: the first in the board's order gets the pulse.
  builder.wire(CircuitBuilder::pin(far, "ECHO"), CircuitBuilder::pin(board, "A2"));
  builder.wire(CircuitBuilder::pin(board, "A2"), CircuitBuilder::pin(board, "D9"));
  builder.wire(CircuitBuilder::pin(noDistance, "ECHO"), CircuitBuilder::pin(board, "D2"));
  const Graph graph = buildGraph(builder.circuit());
  // Plain pointers into the graph's copies, valid while `graph` lives. The parts returned by the
  // builder would not do, as the match goes by node.
  std::vector<const Component*> sensors;
  for (const ComponentPtr& part : {near, far, loose, noDistance})
    sensors.push_back(&inGraph(graph, part));

  // A pulse is 58 per unit of distance: 20 gives 1160 and 35 gives 2030, which goes to D9 and not
  // to A2. A distance that is not a number still gives D2 an entry, with 0, while D7 has none.
  EXPECT_EQ(readPulseInputs(inGraph(graph, board), sensors),
            (PinValueMap{{"D2", 0.0}, {"D5", 1160.0}, {"D9", 35.0 * 58}}));
}

TEST(TickPulseInputs, ALaterSensorOnTheSamePinWins) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32");
  ComponentPtr first = builder.add("ultrasonic", {{"distance", 20}});
  ComponentPtr second = builder.add("ultrasonic", {{"distance", 10}});
  builder.wire(CircuitBuilder::pin(first, "ECHO"), CircuitBuilder::pin(board, "D5"));
  builder.wire(CircuitBuilder::pin(second, "ECHO"), CircuitBuilder::pin(board, "D5"));
  const Graph graph = buildGraph(builder.circuit());
  // Both ECHO terminals share the node of D5. The list is worked through in order and the second
  // sensor overwrites the first: 10 * 58 = 580, not 1160.
  EXPECT_EQ(
      readPulseInputs(inGraph(graph, board), {&inGraph(graph, first), &inGraph(graph, second)}),
      (PinValueMap{{"D5", 580.0}}));
}

TEST(TickPinDrives, DrivenPinsAreHeldAgainstTheBoardsGround) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32");
  const Graph graph = buildGraph(builder.circuit());
  // Starts with one entry to show that drives are appended, since several boards may collect into
  // the same list.
  std::vector<PinDrive> drives{{"earlier", "ground", 1}};
  // D34 can only be an input on an ESP32 and "undefined" is no pin label, so both are skipped. A0
  // at 0 V is kept: a pin held low is driven, unlike a pin without a level.
  collectPinDrives(inGraph(graph, board), {{"D13", 3.3}, {"D34", 3.3}, {"undefined", 1}, {"A0", 0}},
                   drives);
  ASSERT_EQ(drives.size(), 3u);
  const std::string ground = CircuitBuilder::pin(board, "GND");
  // A0 comes before D13 although it was given last, so the order of the drives does not depend on
  // how the levels were written down.
  EXPECT_EQ(drives[1].terminalId, CircuitBuilder::pin(board, "A0"));
  EXPECT_EQ(drives[1].groundTerminalId, ground);
  EXPECT_EQ(drives[1].volts, 0);
  EXPECT_EQ(drives[2].terminalId, CircuitBuilder::pin(board, "D13"));
  EXPECT_EQ(drives[2].volts, 3.3);

  // A board record without a GND terminal (from a hand-edited file) drives nothing.
  Component withoutGround = inGraph(graph, board);
  // Works on a copy of the component, so the graph keeps its GND terminal.
  std::erase_if(withoutGround.terminals, [](const Terminal& t) { return t.label == "GND"; });
  std::vector<PinDrive> none;
  collectPinDrives(withoutGround, {{"D13", 3.3}}, none);
  EXPECT_TRUE(none.empty());
}

TEST(TickBusOled, OnlyADisplayWithBothBusLinesOnTheBoardsBusIsFound) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add("esp32");
  ComponentPtr crossed = builder.add("oled96");
  ComponentPtr first = builder.add("oled96");
  ComponentPtr second = builder.add("oled96");
  ComponentPtr halfWired = builder.add("oled96");
  // Both lines of this display reach the bus, but swapped, so a check that only asked whether its
  // pins touch the bus nodes would wrongly accept it.
  builder.wire(CircuitBuilder::pin(crossed, "SCL"), CircuitBuilder::pin(board, "SDA"));
  builder.wire(CircuitBuilder::pin(crossed, "SDA"), CircuitBuilder::pin(board, "SCL"));
  for (const ComponentPtr& oled : {first, second}) {
    builder.wire(CircuitBuilder::pin(oled, "SCL"), CircuitBuilder::pin(board, "SCL"));
    builder.wire(CircuitBuilder::pin(oled, "SDA"), CircuitBuilder::pin(board, "SDA"));
  }
  builder.wire(CircuitBuilder::pin(halfWired, "SCL"), CircuitBuilder::pin(board, "SCL"));
  const Graph graph = buildGraph(builder.circuit());
  const Component& copy = inGraph(graph, board);

  EXPECT_EQ(findBusOled(copy, {&inGraph(graph, crossed), &inGraph(graph, halfWired)}), nullptr);
  // The crossed display is passed over, and of the two wired correctly the first in the list wins.
  // The comparison is by address, so the result must point at the graph's own copy.
  EXPECT_EQ(findBusOled(
                copy, {&inGraph(graph, crossed), &inGraph(graph, first), &inGraph(graph, second)}),
            &inGraph(graph, first));

  Component withoutBus = copy;
  std::erase_if(withoutBus.terminals, [](const Terminal& t) { return t.label == "SDA"; });
  // A board that lacks one of the bus labels finds no display, even one that is wired correctly.
  EXPECT_EQ(findBusOled(withoutBus, {&inGraph(graph, first)}), nullptr);
}

TEST(TickRgbLevels, ChannelsScaleAgainstTheLedsGroundAndClamp) {
  CircuitBuilder builder;
  ComponentPtr led = builder.add("rgbled");
  const Graph graph = buildGraph(builder.circuit());
  const Component& copy = inGraph(graph, led);
  struct Case {
    const char* name;
    double ground, r, g, b;
    RgbLevel expected;
  };
  // A level is (channel - ground) / 3.3, held between 0 and 1. So 1.65 V gives 0.5, 5 V is cut to
  // 1, and with the ground at 1 V a channel at 4.3 V is full while one at 0.5 V comes out negative
  // and becomes 0.
  const Case cases[] = {
      {"full, half and below ground", 0, 3.3, 1.65, -1, {1, 0.5, 0}},
      {"above full scale", 0, 5, 0, 3.3, {1, 0, 1}},
      {"relative to a raised ground", 1, 4.3, 1, 0.5, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolveResult solve;
    solve.nodeVoltages = {{nodeOf(copy, "GND"), c.ground},
                          {nodeOf(copy, "R"), c.r},
                          {nodeOf(copy, "G"), c.g},
                          {nodeOf(copy, "B"), c.b}};
    const RgbLevel level = rgbLevelOf(copy, solve);
    // Compared with a tolerance of a few last bits, since 4.3 - 1 need not be exactly 3.3 in
    // binary.
    EXPECT_DOUBLE_EQ(level.r, c.expected.r);
    EXPECT_DOUBLE_EQ(level.g, c.expected.g);
    EXPECT_DOUBLE_EQ(level.b, c.expected.b);
  }

  SolveResult partial;  // only R has a voltage; GND missing reads 0 V
  partial.nodeVoltages = {{nodeOf(copy, "R"), 1.65}};
  // G and B have no voltage and count as dark, while R gives 1.65 / 3.3 = 0.5.
  EXPECT_EQ(rgbLevelOf(copy, partial), (RgbLevel{0.5, 0, 0}));

  SolveResult failed;  // the LED's piece did not solve: it has no voltages
  failed.converged = false;
  failed.unsolvedNodes = {{nodeOf(copy, "R"), "Singular"}};
  EXPECT_EQ(rgbLevelOf(copy, failed), RgbLevel{});
}

SerialLines linesOf(std::vector<std::string> lines) {
  // The list is immutable and shared, so histories can hold the same one without copying, and
  // comparing two SerialLines compares pointers, not text.
  return std::make_shared<const std::vector<std::string>>(std::move(lines));
}

std::vector<std::string> numbered(int from, int count) {
  std::vector<std::string> lines;
  // Consecutive numbers as text: numbered(50, 200) runs from "50" to "249".
  for (int i = from; i < from + count; ++i) lines.push_back(std::to_string(i));
  return lines;
}

TEST(TickSerialHistory, AppendsAndKeepsTheLastLinesPerBoard) {
  const SerialLines quiet = linesOf({"hello"});
  const SerialLines removed = linesOf({"bye"});
  const SerialHistory before = {
      {"busy", linesOf(numbered(0, 150))}, {"quiet", quiet}, {"removed", removed}};

  const SerialHistory after = appendSerialLines(
      before, {{"busy", numbered(150, 100)}, {"quiet", {}}, {"new", {"a"}}, {"silent", {}}});
  // 150 old lines and 100 new ones make 250, of which the newest 200 stay, so "0" to "49" drop off
  // the front.
  EXPECT_EQ(*after.at("busy"), numbered(50, 200));
  EXPECT_EQ(after.at("quiet"), quiet);      // printed nothing: the very same list
  EXPECT_EQ(after.at("removed"), removed);  // not pruned
  EXPECT_EQ(*after.at("new"), std::vector<std::string>{"a"});
  // A board that is new and has printed nothing still gets an entry, with an empty list, so
  // looking it up does not fail.
  EXPECT_TRUE(after.at("silent")->empty());
  EXPECT_EQ(before.at("busy")->size(), 150u);  // the old map is untouched

  // More new lines in one step than are kept: only the newest remain.
  const SerialHistory flood = appendSerialLines(before, {{"quiet", numbered(0, 250)}});
  // The old "hello" goes as well as the first 50 of the 250 new lines, leaving "50" to "249".
  EXPECT_EQ(*flood.at("quiet"), numbered(50, 200));
}

}  // namespace
}  // namespace sparkbench
