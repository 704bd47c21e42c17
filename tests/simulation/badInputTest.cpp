// Circuits only a hand-edited or damaged file can hold: the graph builder and the solver must
// give a result for all of them.
#include <gtest/gtest.h>

#include <limits>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(BadInput, OddPropertyValuesGiveAResult) {
  const Json values[] = {NaN,    INF,  -INF,          -5,      0,    1e308,         -1e308,
                         5e-324, "12", Json::array(), nullptr, true, Json::object()};
  const char* types[] = {"battery", "resistor", "currentsource", "diode",
                         "led",     "switch",   "ammeter"};
  const char* keys[] = {"voltage", "resistance", "current",   "voltage",
                        "color",   "closed",     "resistance"};
  for (std::size_t t = 0; t < std::size(types); ++t) {
    for (const auto& value : values) {
      SCOPED_TRACE(std::string(types[t]) + " " + value.dump());
      PartsBuilder b;
      const auto battery = b.add("battery");
      const auto load = b.add("resistor", {{"resistance", 150}});
      const auto part = b.add(types[t], {{keys[t], value}});
      const auto led = b.add("led");
      b.wire(battery, 1, part, 0);
      b.wire(part, 1, load, 0);
      b.wire(load, 1, led, 0);
      b.wire(led, 1, battery, 0);
      const SolveResult result = solveCircuit(b.circuit());
      EXPECT_EQ(result.converged, !result.error.has_value());
      if (result.converged) {
        EXPECT_EQ(result.branchCurrents.size(), 4u);
      }
    }
  }
}

TEST(BadInput, NonNumericValuesTakeTheDocumentedDefault) {
  // A battery whose voltage is text counts as 0 V; a switch whose `closed` is text is open.
  PartsBuilder b;
  const auto battery = b.add("battery", {{"voltage", "5"}});
  const auto sw = b.add("switch", {{"closed", "no"}});
  const auto resistor = b.add("resistor", {{"resistance", 100}});
  b.wire(battery, 1, sw, 0);
  b.wire(sw, 1, resistor, 0);
  b.wire(resistor, 1, battery, 0);
  const SolveResult result = solveCircuit(b.circuit());
  ASSERT_TRUE(result.converged);
  EXPECT_EQ(result.branchCurrents.at(resistor), 0);
  EXPECT_TRUE(result.branchCurrents.contains(sw));
}

TEST(BadInput, MissingTerminalsWiresAndUnknownTypes) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor", {{"resistance", 100}});
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, battery, 0);
  b.wire(resistor, 1, battery, 0);  // repeated
  b.wire(battery, 0, resistor, 1);  // repeated the other way round
  b.wire("nowhere", "nothing");     // names missing terminals
  b.wire(b.terminal(battery, 0), "nothing");
  // Parts with too few terminals, no terminals, and a type outside the catalogue.
  for (std::size_t keep : {0u, 1u}) {
    for (const char* type : {"battery", "resistor", "led", "ground", "currentsource", "switch"}) {
      Component part =
          *createComponent(std::string("short-") + type + std::to_string(keep), type, 0, 0);
      part.terminals.resize(keep);
      b.addComponent(std::make_shared<Component>(part));
    }
  }
  Component mystery = *createComponent("m", "flux-capacitor", 0, 0);
  b.addComponent(std::make_shared<Component>(mystery));
  const Circuit circuit = b.circuit();
  EXPECT_NO_THROW(buildGraph(circuit));
  const SolveResult result = solveCircuit(circuit);
  EXPECT_EQ(result.converged, !result.error.has_value());
  EXPECT_NO_THROW(solveCircuit(circuit, {{"nothing", "nowhere", 3.3}}));
  EXPECT_NO_THROW(solveCircuit(circuit, {{b.terminal(battery, 1), "nowhere", 3.3}}));

  // A ground without terminals cannot give the reference; the battery's minus side does.
  PartsBuilder g;
  Component ground = *createComponent("g", "ground", 0, 0);
  ground.terminals.clear();
  g.addComponent(std::make_shared<Component>(ground));
  const auto lone = g.add("battery");
  const SolveResult grounded = solveCircuit(g.circuit());
  ASSERT_TRUE(grounded.converged);
  EXPECT_EQ(grounded.nodeVoltages.at("n0"), 0);
  EXPECT_EQ(grounded.nodeVoltages.at("n1"), 5);
  EXPECT_EQ(grounded.branchCurrents.at(lone), 0);

  // With a second, wired ground the reference is that ground, not the battery, whether the circuit
  // is one piece or has another piece beside it.
  for (const bool secondPiece : {false, true}) {
    SCOPED_TRACE(secondPiece ? "two pieces" : "one piece");
    PartsBuilder h;
    h.addComponent(std::make_shared<Component>(ground));
    const auto battery = h.add("battery");
    const auto wiredGround = h.add("ground");
    h.wire(battery, 1, wiredGround, 0);
    if (secondPiece) {
      const auto other = h.add("battery");
      const auto load = h.add("resistor", {{"resistance", 100}});
      h.wire(other, 1, load, 0);
      h.wire(load, 1, other, 0);
    }
    const SolveResult result = solveCircuit(h.circuit());
    ASSERT_TRUE(result.converged);
    EXPECT_EQ(result.nodeVoltages.at("n1"), 0);
    EXPECT_EQ(result.nodeVoltages.at("n0"), -5);
  }
}

TEST(BadInput, LargeLadderFinishes) {
  // 1,000 parts: a battery feeding a resistor ladder with LEDs on some rungs.
  PartsBuilder b;
  const auto battery = b.add("battery");
  std::string previous = b.terminal(battery, 1);
  int parts = 1;
  int rung = 0;
  while (parts + 2 <= 1000) {
    const auto series = b.add("resistor", {{"resistance", 10}});
    b.wire(previous, b.terminal(series, 0));
    const auto shunt = b.add(rung % 50 == 0 ? "led" : "resistor", {{"resistance", 1000}});
    b.wire(b.terminal(series, 1), b.terminal(shunt, 0));
    b.wire(b.terminal(shunt, 1), b.terminal(battery, 0));
    previous = b.terminal(series, 1);
    parts += 2;
    ++rung;
  }
  const SolveResult result = solveCircuit(b.circuit());
  EXPECT_TRUE(result.converged) << result.error.value_or("");
  EXPECT_EQ(result.branchCurrents.size(), 999u);
}

TEST(BadInput, HugeChainSolvesWithinMemory) {
  // 20,000 resistors in a loop with a battery: stored densely this system would need gigabytes.
  constexpr int COUNT = 20000;
  PartsBuilder b;
  const auto battery = b.add("battery");
  std::string previous = b.terminal(battery, 1);
  std::string last;
  for (int i = 0; i < COUNT; ++i) {
    last = b.add("resistor", {{"resistance", 1}});
    b.wire(previous, b.terminal(last, 0));
    previous = b.terminal(last, 1);
  }
  b.wire(previous, b.terminal(battery, 0));
  const SolveResult result = solveCircuit(b.circuit());
  ASSERT_TRUE(result.converged);
  EXPECT_NEAR(result.branchCurrents.at(last), 5.0 / COUNT, 1e-12);
}

}  // namespace
}  // namespace sparkbench
