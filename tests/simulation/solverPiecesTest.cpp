// Circuits of several unconnected pieces, diodes in series, and the inputs that used to give a
// wrong result: each piece is solved with its own reference, a chain of off diodes is decided
// from a relaxed system, and single-piece circuits keep their results and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;
using testing::PartsBuilder;

// Held as a std::string so that it compares directly with the optional error of a result and with
// the messages kept per part and per node.
const std::string SINGULAR(SINGULAR_MATRIX_ERROR);
constexpr double LED_LOOP_AMPS = 3.2 / 230;  // 5 V, 220 ohm, red LED

// Part ids, which are also the keys into a result's branchCurrents and unsolvedComponents.
struct Loop {
  std::string battery;
  std::string resistor;
  std::string led;
};

// The node of a part's terminal, as the solver names it.
std::string nodeOf(const Circuit& circuit, const std::string& id, std::size_t terminal) {
  // Node ids are read from the graph that buildGraph makes, so pass the same circuit that was
  // solved. An id that is not in the circuit, or a terminal without a node, gives an empty string;
  // a terminal index out of range throws.
  for (const auto& component : buildGraph(circuit).components) {
    if (component->id == id) return component->terminals.at(terminal).nodeId.value_or("");
  }
  return "";
}

// Battery, 220 ohm and a red LED in a loop.
Loop addLedLoop(PartsBuilder& b) {
  // Braced initialisers run left to right, so the parts are always added as battery, resistor,
  // LED. Ordinary function arguments would leave that order open.
  Loop loop{b.add("battery"), b.add("resistor"), b.add("led")};
  // Current leaves the battery at terminal 1, passes the resistor, enters the LED at terminal 0
  // and returns to the battery's terminal 0. Swapping the LED's ends would turn it off.
  b.wire(loop.battery, 1, loop.resistor, 0);
  b.wire(loop.resistor, 1, loop.led, 0);
  b.wire(loop.led, 1, loop.battery, 0);
  return loop;
}

// No wire joins the two loops, so a single reference node would leave the other loop's voltages
// undetermined and its equations singular.
TEST(SolverPieces, TwoSeparateLoopsBothLight) {
  PartsBuilder b;
  const Loop first = addLedLoop(b);
  const Loop second = addLedLoop(b);
  const SolveResult result = solveCircuit(b.circuit());
  ASSERT_TRUE(result.converged) << result.error.value_or("");
  for (const Loop& loop : {first, second}) {
    EXPECT_DOUBLE_EQ(result.branchCurrents.at(loop.battery), LED_LOOP_AMPS);
    EXPECT_DOUBLE_EQ(result.branchCurrents.at(loop.resistor), LED_LOOP_AMPS);
    EXPECT_NEAR(result.branchCurrents.at(loop.led), LED_LOOP_AMPS, 1e-12);
  }
  // Each loop's reference is its own battery's minus side.
  EXPECT_EQ(result.nodeVoltages.size(), 6u);
  // Each loop has three nodes: minus, plus and the joint between resistor and LED. That makes n0
  // to n2 for the first and n3 to n5 for the second, with both minus sides at exactly 0.
  EXPECT_EQ(result.nodeVoltages.at("n0"), 0);
  EXPECT_EQ(result.nodeVoltages.at("n1"), 5);
  EXPECT_EQ(result.nodeVoltages.at("n3"), 0);
  EXPECT_EQ(result.nodeVoltages.at("n4"), 5);

  // Each loop gives the same bits alone as beside the other.
  PartsBuilder alone;
  const Loop only = addLedLoop(alone);
  const SolveResult single = solveCircuit(alone.circuit());
  EXPECT_EQ(single.branchCurrents.at(only.led), result.branchCurrents.at(first.led));
}

TEST(SolverPieces, BoardWithItsOwnLedBesideABatteryLoop) {
  PartsBuilder b;
  const Loop loop = addLedLoop(b);
  const auto board = b.add("esp32");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  b.wire(b.pin(board, "D13"), b.terminal(resistor, 0));
  b.wire(resistor, 1, led, 0);
  b.wire(b.terminal(led, 1), b.pin(board, "GND"));
  // The drive holds D13 at 3.3 V above the board's own GND, so it acts as the source of the second
  // piece, which has no battery.
  const std::vector<PinDrive> drives = {{b.pin(board, "D13"), b.pin(board, "GND"), 3.3}};
  const SolveResult result = solveCircuit(b.circuit(), drives);
  ASSERT_TRUE(result.converged) << result.error.value_or("");
  EXPECT_NEAR(result.branchCurrents.at(loop.led), LED_LOOP_AMPS, 1e-12);
  // The same red LED and resistor on 3.3 V: (3.3 - 1.8) / 230, about 6.5 mA. A reference or
  // voltage taken from the 5 V loop would show up here.
  EXPECT_NEAR(result.branchCurrents.at(led), 1.5 / 230, 1e-12);
}

TEST(SolverPieces, UnwiredBoardRunningTheDefaultSketchBesideABatteryLoop) {
  CircuitBuilder builder;
  ComponentPtr battery = builder.add("battery");
  ComponentPtr resistor = builder.add("resistor");
  ComponentPtr led = builder.add("led");
  builder.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
  builder.wire(CircuitBuilder::end(led, 1), CircuitBuilder::end(battery, 0));
  builder.add("esp32");  // drives D13 against its own GND, wired to nothing
  // These three live outside the loop, so whatever one step leaves in them is there for the next.
  // The first tick starts with nothing kept, the later ones with a used cache.
  BoardRuntimes runtimes;
  NodeVoltages voltages;
  SolveCache cache;
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    const CircuitStepResult step =
        stepCircuit(builder.circuit(), 100.0 * tick, runtimes, voltages, cache);
    ASSERT_TRUE(step.solveResult.converged) << step.solveResult.error.value_or("");
    EXPECT_NEAR(step.solveResult.branchCurrents.at(led->id), LED_LOOP_AMPS, 1e-12);
  }
}

TEST(SolverPieces, AFailingPieceLeavesTheWorkingPiecesTheirReadings) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer, so the id of the added
    // part has to come back through the reference.
    void (*addFailingPiece)(PartsBuilder& b, std::string& part);
  };
  const Case cases[] = {
      {"a lone LED floats", [](PartsBuilder& b, std::string& part) { part = b.add("led"); }},
      {"a shorted battery of its own",
       [](PartsBuilder& b, std::string& part) {
         part = b.add("battery");
         // Wiring both ends together puts them on one node, while the battery still demands 5 V
         // between them. No set of voltages can satisfy that.
         b.wire(part, 0, part, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartsBuilder b;
    const Loop loop = addLedLoop(b);
    std::string failing;
    c.addFailingPiece(b, failing);
    // Kept in a variable so that the solve and the nodeOf lookups below work on the same circuit
    // and agree on node names.
    const Circuit circuit = b.circuit();
    const SolveResult result = solveCircuit(circuit);
    // One failed piece is enough to make the whole result unconverged, so a caller that checks
    // only this flag would miss the readings that the loop still has.
    EXPECT_FALSE(result.converged);
    EXPECT_EQ(result.error, SINGULAR);
    // The loop reads as it would alone.
    EXPECT_NEAR(result.branchCurrents.at(loop.led), LED_LOOP_AMPS, 1e-12);
    EXPECT_NEAR(result.branchCurrents.at(loop.battery), LED_LOOP_AMPS, 1e-12);
    EXPECT_EQ(result.nodeVoltages.at(nodeOf(circuit, loop.battery, 1)), 5);
    // The failed piece has no readings, only its error.
    EXPECT_FALSE(result.branchCurrents.contains(failing));
    EXPECT_EQ(result.unsolvedComponents.at(failing), SINGULAR);
    // Terminal 0 serves both cases: it is one of the lone LED's two loose ends, and for the
    // shorted battery it is the single node that both ends share.
    const std::string node = nodeOf(circuit, failing, 0);
    EXPECT_FALSE(result.nodeVoltages.contains(node));
    EXPECT_EQ(result.unsolvedNodes.at(node), SINGULAR);
    EXPECT_FALSE(result.unsolvedComponents.contains(loop.led));
  }
}

TEST(SolverPieces, DiodesInSeriesConduct) {
  struct Case {
    const char* name;
    std::vector<std::string> chain;  // between the resistor's far end and the battery's minus
    bool resistorInMiddle;           // LED, resistor, LED instead
    double amps;
  };
  // Every forward voltage and series resistance adds up along the chain. Two red LEDs on 9 V give
  // 5.4 / 240 = 22.5 mA, three give 3.6 / 250 = 14.4 mA, and two plain diodes at 0.7 V and 1 ohm
  // each give 7.6 / 222, about 34.2 mA.
  const Case cases[] = {
      {"two red LEDs", {"led", "led"}, false, (9 - 3.6) / (220 + 20)},
      {"LED, resistor, LED", {"led", "led"}, true, (9 - 3.6) / (220 + 20)},
      {"two diodes", {"diode", "diode"}, false, (9 - 1.4) / (220 + 2)},
      {"three red LEDs", {"led", "led", "led"}, false, (9 - 5.4) / (220 + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartsBuilder b;
    const auto battery = b.add("battery", {{"voltage", 9}});
    const auto resistor = b.add("resistor");
    std::vector<std::string> diodes;
    for (const auto& type : c.chain) diodes.push_back(b.add(type));
    if (c.resistorInMiddle) {
      // With the resistor in the middle, both of its ends touch only an LED, so while the LEDs are
      // off neither end has a path to the battery.
      b.wire(battery, 1, diodes[0], 0);
      b.wire(diodes[0], 1, resistor, 0);
      b.wire(resistor, 1, diodes[1], 0);
      b.wire(diodes[1], 1, battery, 0);
    } else {
      b.wire(battery, 1, resistor, 0);
      b.wire(resistor, 1, diodes.front(), 0);
      // Written as i + 1 < size() because size() - 1 would wrap around on an empty list. Three
      // LEDs get the wires 0 to 1 and 1 to 2.
      for (std::size_t i = 0; i + 1 < diodes.size(); ++i) b.wire(diodes[i], 1, diodes[i + 1], 0);
      b.wire(diodes.back(), 1, battery, 0);
    }
    const SolveResult result = solveCircuit(b.circuit());
    ASSERT_TRUE(result.converged) << result.error.value_or("");
    EXPECT_NEAR(result.branchCurrents.at(resistor), c.amps, 1e-12);
    // A series circuit has one current, so each diode must agree with the resistor; a diode
    // wrongly left off would read differently.
    for (const auto& diode : diodes) EXPECT_NEAR(result.branchCurrents.at(diode), c.amps, 1e-12);
  }
}

TEST(SolverPieces, OffChainsThatCannotConductStayFailures) {
  // Two LEDs in series the wrong way round, or too high a forward voltage for the battery: the
  // node between them touches nothing but off diodes.
  struct Case {
    const char* name;
    const char* second;
    Json properties;
    bool reversed;
  };
  const Case cases[] = {
      {"reversed pair", "led", Json::object(), true},
      {"blue and white on 5 V", "led", {{"color", "white"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartsBuilder b;
    const auto battery = b.add("battery");
    const auto resistor = b.add("resistor");
    const auto one = b.add("led", {{"color", "blue"}});
    const auto two = b.add(c.second, c.properties);
    // The terminal index that faces the battery's plus side. Normally this is 0; for the reversed
    // pair it is 1, so current would have to enter both LEDs at their far end.
    const std::size_t anode = c.reversed ? 1 : 0;
    b.wire(battery, 1, resistor, 0);
    b.wire(resistor, 1, one, anode);
    b.wire(one, 1 - anode, two, anode);
    b.wire(two, 1 - anode, battery, 0);
    const SolveResult result = solveCircuit(b.circuit());
    EXPECT_EQ(result.error, SINGULAR);
  }
  // A chain that ends nowhere.
  PartsBuilder b;
  const auto battery = b.add("battery", {{"voltage", 9}});
  const auto resistor = b.add("resistor");
  const auto one = b.add("led");
  const auto two = b.add("led");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, one, 0);
  b.wire(one, 1, two, 0);
  // Neither the last LED's terminal 1 nor the battery's terminal 0 is wired, so there is no closed
  // path, whatever the battery's voltage.
  EXPECT_EQ(solveCircuit(b.circuit()).error, SINGULAR);
}

TEST(SolverPieces, NonNumericPinLevelsDriveZeroVolts) {
  // A sketch that writes text to a pin: the level is not a number.
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32", {{"code",
                 "void setup() {\n  pinMode(D5, OUTPUT);\n  analogWrite(D5, \"abc\");\n}\n"
                 "void loop() {\n}\n"}});
  ComponentPtr resistor = builder.add("resistor");
  builder.wire(CircuitBuilder::pin(board, "D5"), CircuitBuilder::end(resistor, 0));
  builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::pin(board, "GND"));
  BoardRuntimes runtimes;
  NodeVoltages voltages;
  // One step at time 0 is enough, because setup() runs in it and has already written to D5 when
  // the circuit is solved.
  const CircuitStepResult step = stepCircuit(builder.circuit(), 0, runtimes, voltages);
  // The step reports the level as it came from the sketch, NaN included. Only the solve treats it
  // as 0 V, which the checks below confirm.
  ASSERT_TRUE(std::isnan(step.pinDriveVolts.at(board->id).at("D5")));
  ASSERT_TRUE(step.solveResult.converged);
  // Without this the loop below would pass on an empty map and prove nothing.
  ASSERT_FALSE(step.solveResult.nodeVoltages.empty());
  for (const auto& [node, volts] : step.solveResult.nodeVoltages) EXPECT_EQ(volts, 0) << node;
  EXPECT_EQ(step.solveResult.branchCurrents.at(resistor->id), 0);

  // Infinite levels are handed straight to the solver as drives, with no sketch involved, and
  // count as 0 V just as NaN does.
  for (const double level :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    const std::vector<PinDrive> drives = {
        {CircuitBuilder::pin(board, "D5"), CircuitBuilder::pin(board, "GND"), level}};
    const SolveResult result = solveCircuit(builder.circuit(), drives);
    ASSERT_TRUE(result.converged);
    EXPECT_EQ(result.branchCurrents.at(resistor->id), 0);
  }
}

TEST(SolverPieces, OnlyTrueOrAbsentClosedConducts) {
  struct Case {
    Json closed;  // null: no property at all
    bool conducts;
  };
  // Only the JSON boolean true closes a part, or no property at all. The text "true" and the
  // number 1 leave it open, so no loose conversion may creep in.
  const Case cases[] = {{nullptr, true},  {true, true}, {false, false}, {"true", false},
                        {"false", false}, {0, false},   {1, false}};
  for (const char* type : {"switch", "pushbutton", "fuse"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " " + c.closed.dump());
      PartsBuilder b;
      const auto battery = b.add("battery");
      const auto resistor = b.add("resistor", {{"resistance", 100}});
      Component part = *createComponent("part", type, 0, 0);
      // Drops the catalogue's default properties, so that in the null case "closed" is really
      // absent and not merely at its default.
      part.properties = Json::object();
      if (!c.closed.is_null()) part.properties["closed"] = c.closed;
      b.addComponent(std::make_shared<Component>(part));
      b.wire(battery, 1, "part", 0);
      b.wire("part", 1, resistor, 0);
      b.wire(resistor, 1, battery, 0);
      const SolveResult result = solveCircuit(b.circuit());
      ASSERT_TRUE(result.converged);
      // A closed part passes 5 V / 100 ohm = 0.05 A, so its own resistance must stay negligible.
      // An open one gives zero current but still a converged result, not a singular failure.
      EXPECT_NEAR(result.branchCurrents.at(resistor), c.conducts ? 0.05 : 0, 1e-9);
      // The helper has to agree with the solver, or a part could be reported closed while it
      // carries no current.
      EXPECT_EQ(isClosed(part), c.conducts);
    }
  }
}

}  // namespace
}  // namespace sparkbench
