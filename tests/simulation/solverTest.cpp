/*
 * Checks solveCircuit on small circuits whose answers can be worked out by hand. A test adds parts
 * through PartsBuilder, wires their terminals, solves, and looks up branch currents by component
 * id and node voltages through voltageAt. The expected figures rest on the default parts: a 5 V
 * battery, a 220 ohm resistor and a red LED that drops 1.8 V plus 10 ohm. Current is positive when
 * it runs through a part from terminal 0 to terminal 1, so a battery feeding a load reads
 * positive. Circuits without a unique solution are recognised by their error text.
 */
#include <gtest/gtest.h>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// Held as a std::string so that the optional error of a result compares with it by content; a
// result without an error compares unequal.
const std::string SINGULAR(SINGULAR_MATRIX_ERROR);

// The voltage of the node a terminal belongs to.
double voltageAt(const Circuit& circuit, const SolveResult& result, const std::string& terminal) {
  // The graph is built again here, so this relies on buildGraph giving a circuit the same node ids
  // as the solver used. Pass the very circuit that was solved, and only after it converged: a
  // failed solve has no voltages, and at() then throws.
  for (const auto& component : buildGraph(circuit).components) {
    for (const auto& t : component->terminals) {
      if (t.id == terminal) return result.nodeVoltages.at(*t.nodeId);
    }
  }
  throw std::out_of_range(terminal);
}

TEST(Solver, LedLoop) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  b.wire(led, 1, battery, 0);
  const Circuit circuit = b.circuit();
  const SolveResult result = solveCircuit(circuit);

  ASSERT_TRUE(result.converged);
  EXPECT_FALSE(result.error);
  // The LED takes 1.8 V of the battery's 5 V, and the remaining 3.2 V falls over 220 + 10 ohm,
  // about 13.9 mA.
  const double current = 3.2 / 230;
  EXPECT_DOUBLE_EQ(result.branchCurrents.at(battery), current);
  EXPECT_DOUBLE_EQ(result.branchCurrents.at(resistor), current);
  EXPECT_NEAR(result.branchCurrents.at(led), current, 1e-12);
  EXPECT_EQ(voltageAt(circuit, result, b.terminal(battery, 0)), 0);
  EXPECT_DOUBLE_EQ(voltageAt(circuit, result, b.terminal(battery, 1)), 5);
  EXPECT_DOUBLE_EQ(voltageAt(circuit, result, b.terminal(led, 0)), 5 - 220 * current);
  // Three wires join six terminals in pairs, which leaves three nodes, the reference included.
  EXPECT_EQ(result.nodeVoltages.size(), 3u);
  EXPECT_TRUE(result.brokenComponentIds.empty());
}

// A 1000 ohm resistor is out of range for a resistor in series with an LED, so it counts as broken
// and no longer conducts. The node between it and the LED then has no path to the reference. The
// broken id is reported even though the solve itself fails.
TEST(Solver, BrokenSeriesResistorLeavesTheLoopFloating) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor", {{"resistance", 1000}});
  const auto led = b.add("led");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  b.wire(led, 1, battery, 0);
  const SolveResult result = solveCircuit(b.circuit());
  EXPECT_FALSE(result.converged);
  EXPECT_EQ(result.error, SINGULAR);
  EXPECT_TRUE(result.nodeVoltages.empty());
  EXPECT_TRUE(result.branchCurrents.empty());
  EXPECT_EQ(result.brokenComponentIds, std::vector<std::string>{resistor});
}

// A diode-like part that is off, or an open button, leaves one of its two nodes without a path to
// the reference, hence the singular matrix. A battery or resistor ties its own two nodes together
// and can be solved alone.
TEST(Solver, LoneParts) {
  struct Case {
    const char* type;
    bool converged;
  };
  const Case cases[] = {{"led", false},    {"diode", false},   {"pushbutton", false},
                        {"battery", true}, {"resistor", true}, {"esp32", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PartsBuilder b;
    const auto id = b.add(c.type);
    const Circuit circuit = b.circuit();
    const SolveResult result = solveCircuit(circuit);
    EXPECT_EQ(result.converged, c.converged);
    if (!c.converged) {
      EXPECT_EQ(result.error, SINGULAR);
      // A failed solve holds no voltages or currents, so the lookups below would throw.
      continue;
    }
    if (std::string(c.type) == "battery") {
      EXPECT_EQ(voltageAt(circuit, result, b.terminal(id, 1)), 5);
      EXPECT_EQ(result.branchCurrents.at(id), 0);
    } else if (std::string(c.type) == "resistor") {
      EXPECT_EQ(result.nodeVoltages, (std::map<std::string, double>{{"n0", 0}, {"n1", 0}}));
    } else {
      // A board alone: only the reference node, no currents.
      EXPECT_EQ(result.nodeVoltages, (std::map<std::string, double>{{"n0", 0}}));
      EXPECT_TRUE(result.branchCurrents.empty());
    }
  }
  EXPECT_EQ(solveCircuit(Circuit{}), EMPTY_SOLVE_RESULT);
}

// An ideal source fixes the voltage between its nodes. Both ends on one node demand 0 = 5, and two
// sources across the same nodes leave the split of current open; a small resistance in the loop
// makes it solvable again.
TEST(Solver, ShortedBatteries) {
  {
    PartsBuilder b;
    const auto battery = b.add("battery");
    b.wire(battery, 0, battery, 1);
    EXPECT_EQ(solveCircuit(b.circuit()).error, SINGULAR);
  }
  {
    PartsBuilder b;
    const auto battery = b.add("battery");
    const auto sw = b.add("switch");
    b.wire(battery, 1, sw, 0);
    b.wire(sw, 1, battery, 0);
    const SolveResult result = solveCircuit(b.circuit());
    ASSERT_TRUE(result.converged);
    // A closed switch is a resistance of 1e-6 ohm rather than a merged node, so 5 V drives 5e6 A
    // through it.
    EXPECT_NEAR(result.branchCurrents.at(battery), 5e6, 1e-3);
    EXPECT_NEAR(result.branchCurrents.at(sw), 5e6, 1e-3);
  }
  {
    // Two ideal sources in parallel.
    PartsBuilder b;
    const auto one = b.add("battery");
    const auto two = b.add("battery", {{"voltage", 3}});
    b.wire(one, 0, two, 0);
    b.wire(one, 1, two, 1);
    EXPECT_EQ(solveCircuit(b.circuit()).error, SINGULAR);
  }
}

TEST(Solver, ParallelLedsSettleOverThreeIterations) {
  // Red and blue LEDs in parallel behind 220 ohm: both turn on, then blue turns off.
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor");
  const auto red = b.add("led");
  const auto blue = b.add("led", {{"color", "blue"}});
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, red, 0);
  b.wire(resistor, 1, blue, 0);
  b.wire(red, 1, battery, 0);
  b.wire(blue, 1, battery, 0);
  const SolveResult result = solveCircuit(b.circuit());
  ASSERT_TRUE(result.converged);
  EXPECT_EQ(result.branchCurrents.at(blue), 0);
  // With only red conducting, the shared node sits at 5 - 220 * 3.2 / 230, about 1.94 V, too low
  // for blue to turn on, so this state is consistent and the iteration can stop.
  EXPECT_NEAR(result.branchCurrents.at(red), 3.2 / 230, 1e-12);
}

TEST(Solver, DiodesThatStayOff) {
  struct Case {
    const char* type;
    Json properties;
    bool reversed;
  };
  const Case cases[] = {
      {"zener", Json::object(), false},            // 5.1 V threshold on a 5 V battery
      {"led", Json::object(), true},               // reversed
      {"led", {{"color", "ultraviolet"}}, false},  // no forward voltage: never on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + c.properties.dump());
    PartsBuilder b;
    const auto battery = b.add("battery");
    const auto resistor = b.add("resistor", {{"resistance", 1000}});
    const auto diode = b.add(c.type, c.properties);
    // The terminal that faces the battery's plus side: 0 is the anode, so starting from 1 puts the
    // part in backwards. It must be 0 or 1, as the other end is taken as 1 - anode.
    const std::size_t anode = c.reversed ? 1 : 0;
    b.wire(battery, 1, resistor, 0);
    b.wire(resistor, 1, diode, anode);
    b.wire(diode, 1 - anode, battery, 0);
    // Diodes off leave the resistor's far node floating: only the state matters here, so the
    // node is held by a high-value meter across the diode.
    const auto meter = b.add("voltmeter");
    b.wire(meter, 0, diode, 0);
    b.wire(meter, 1, diode, 1);
    const SolveResult result = solveCircuit(b.circuit());
    ASSERT_TRUE(result.converged);
    // An off diode reports exactly zero, not a small leakage, so no tolerance is used.
    EXPECT_EQ(result.branchCurrents.at(diode), 0);
  }
}

TEST(Solver, CurrentSourceIntoResistor) {
  PartsBuilder b;
  const auto source = b.add("currentsource");
  const auto resistor = b.add("resistor", {{"resistance", 1000}});
  b.wire(source, 1, resistor, 0);
  b.wire(resistor, 1, source, 0);
  const Circuit circuit = b.circuit();
  const SolveResult result = solveCircuit(circuit);
  ASSERT_TRUE(result.converged);
  // The default source pushes 0.01 A out of its terminal 1, and 0.01 * 1000 gives 10 V. Taking the
  // difference keeps the check independent of which node is the reference.
  EXPECT_DOUBLE_EQ(voltageAt(circuit, result, b.terminal(resistor, 0)) -
                       voltageAt(circuit, result, b.terminal(resistor, 1)),
                   10);
  EXPECT_DOUBLE_EQ(result.branchCurrents.at(source), 0.01);
  EXPECT_DOUBLE_EQ(result.branchCurrents.at(resistor), 0.01);
}

TEST(Solver, BoardPinDrive) {
  PartsBuilder b;
  const auto board = b.add("esp32");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  b.wire(b.pin(board, "D13"), b.terminal(resistor, 0));
  b.wire(resistor, 1, led, 0);
  b.wire(b.terminal(led, 1), b.pin(board, "GND"));
  const Circuit circuit = b.circuit();
  // A drive holds the first terminal at the given volts above the second, like an ideal source
  // between the two pins.
  const std::vector<PinDrive> drives = {{b.pin(board, "D13"), b.pin(board, "GND"), 3.3}};
  const SolveResult result = solveCircuit(circuit, drives);
  ASSERT_TRUE(result.converged);
  // 3.3 V less the LED's 1.8 V leaves 1.5 V over 230 ohm.
  EXPECT_NEAR(result.branchCurrents.at(led), 1.5 / 230, 1e-12);
  EXPECT_EQ(voltageAt(circuit, result, b.pin(board, "GND")), 0);  // the reference
  EXPECT_DOUBLE_EQ(voltageAt(circuit, result, b.pin(board, "D13")), 3.3);
  // The drive's current is not booked under the board's id.
  EXPECT_FALSE(result.branchCurrents.contains(board));

  // A driven pin wired to its own ground is singular, LOW included.
  PartsBuilder s;
  const auto shorted = s.add("esp32");
  s.wire(s.pin(shorted, "D2"), s.pin(shorted, "GND"));
  EXPECT_EQ(solveCircuit(s.circuit(), {{s.pin(shorted, "D2"), s.pin(shorted, "GND"), 0}}).error,
            SINGULAR);
}

TEST(Solver, OnlyTheFirstGroundIsTheReference) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor", {{"resistance", 100}});
  const auto first = b.add("ground");
  const auto second = b.add("ground");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, battery, 0);
  b.wire(first, 0, battery, 1);  // the reference is the battery's plus side
  b.wire(second, 0, battery, 0);
  b.wire(second, 1, resistor, 0);
  const Circuit circuit = b.circuit();
  const SolveResult result = solveCircuit(circuit);
  ASSERT_TRUE(result.converged);
  // The reference is at the plus side, so the minus side comes out at 0 - 5 = -5 V.
  EXPECT_EQ(voltageAt(circuit, result, b.terminal(battery, 1)), 0);
  EXPECT_DOUBLE_EQ(voltageAt(circuit, result, b.terminal(battery, 0)), -5);
  // The second ground is just a closed switch between its terminals; here it shorts the load.
  EXPECT_NEAR(result.branchCurrents.at(second), -5e6, 1);
}

TEST(Solver, NodeOrderIsTextual) {
  // Eleven resistors in a chain from a battery: nodes up to n12, ordered "n1", "n10", "n11",
  // "n12", "n2", ... in the matrix. The voltages must still land on the right nodes.
  PartsBuilder b;
  const auto battery = b.add("battery", {{"voltage", 11}});
  std::vector<std::string> chain;
  for (int i = 0; i < 11; ++i) chain.push_back(b.add("resistor", {{"resistance", 100}}));
  b.wire(battery, 1, chain.front(), 0);
  for (int i = 0; i + 1 < 11; ++i) b.wire(chain[i], 1, chain[i + 1], 0);
  b.wire(chain.back(), 1, battery, 0);
  const Circuit circuit = b.circuit();
  const SolveResult result = solveCircuit(circuit);
  ASSERT_TRUE(result.converged);
  for (int i = 0; i < 11; ++i) {
    // 11 V over 1100 ohm is 10 mA, a drop of 1 V per resistor: the first starts at 11 V and the
    // last at 1 V. A mix-up between textual and numeric order would put a whole-volt error on some
    // node.
    EXPECT_NEAR(voltageAt(circuit, result, b.terminal(chain[i], 0)), 11 - i, 1e-9);
  }
}

}  // namespace
}  // namespace sparkbench
