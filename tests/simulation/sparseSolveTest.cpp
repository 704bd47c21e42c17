// Large circuits: KLU against the dense elimination on random circuits above the dense limit,
// the kept cache against a fresh solve, and circuits of twenty thousand parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "lib/simulation/solveCache.hpp"
#include "lib/simulation/solver.hpp"
#include "lib/simulation/sparseLu.hpp"
#include "support/linearSystem.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// A 9 V battery, a random tree of resistors over `junctions` junctions (each joined to one of
// the twenty before it), and extra parts between nearby junctions: resistors, LEDs of several
// colours, diodes and current sources.
Circuit randomCircuit(std::mt19937& random, int junctions) {
  PartsBuilder b;
  // Holds, for each junction, the terminal attached to it last. It is empty until the first part
  // arrives.
  std::vector<std::string> terminalAt(static_cast<std::size_t>(junctions));
  auto attach = [&](int junction, const std::string& part, std::size_t end) {
    std::string& last = terminalAt[static_cast<std::size_t>(junction)];
    const std::string& terminal = b.terminal(part, end);
    // Terminals at a junction are chained, each wired to the one before, so n parts need n - 1
    // wires and still share one node.
    if (!last.empty()) b.wire(last, terminal);
    last = terminal;
  };
  // All within the range of a resistor in series with an LED, so none is broken.
  const double ohms[] = {120, 220, 330, 390};
  auto resistor = [&] {
    return b.add("resistor", {{"resistance", ohms[random() % std::size(ohms)]}});
  };
  const auto battery = b.add("battery", {{"voltage", 9}});
  // Junction 0 is the battery's minus side and junction 1 its plus side. The tree loop below
  // starts at 1, so its first resistor lies straight across the battery.
  attach(0, battery, 0);
  attach(1, battery, 1);
  for (int j = 1; j < junctions; ++j) {
    // Joining every junction to an earlier one keeps the circuit in one piece. For j = 50 the draw
    // of 0 to 19 picks a junction from 49 down to 30; near the start, max() stops it at 0.
    const int earlier = std::max(0, j - 1 - static_cast<int>(random() % 20));
    const auto part = resistor();
    attach(earlier, part, 0);
    attach(j, part, 1);
  }
  const char* colours[] = {"red", "green", "blue", "infrared"};
  for (int extra = 0; extra < junctions / 5; ++extra) {
    const int from = static_cast<int>(random() % static_cast<unsigned>(junctions));
    // The far end lies 1 to 10 junctions further on, cut off at the last one. When `from` is
    // itself the last junction, both ends meet there and the part is shorted.
    const int to = std::min(junctions - 1, from + 1 + static_cast<int>(random() % 10));
    std::string part;
    // Of nine equally likely draws, two give an LED, one a diode, one a current source and five a
    // resistor. Adding, removing or reordering draws changes every circuit that follows from the
    // same seed.
    switch (random() % 9) {
      case 0:
      case 1:
        part = b.add("led", {{"color", colours[random() % std::size(colours)]}});
        break;
      case 2:
        part = b.add("diode");
        break;
      case 3:
        part = b.add("currentsource", {{"current", 0.001}});
        break;
      default:
        part = resistor();
    }
    attach(from, part, 0);
    attach(to, part, 1);
  }
  return b.circuit();
}

// Within 1e-9 relative; below a picoampere (or a nanovolt) both are rounding noise around zero.
bool closeAmps(double a, double b) {
  // For 10 mA the allowance is 1e-11 A for the relative part plus the fixed 1e-12 A, which alone
  // counts when both currents are near zero.
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
}
bool closeVolts(double a, double b) {
  // The scale never falls below 1 V, so small voltages are compared to within 1e-9 V, while 9 V is
  // allowed 9e-9 V.
  return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1.0});
}

TEST(SparseSolve, KluMatchesTheDenseElimination) {
  // The standard fixes the output of mt19937 for a given seed, so the circuits repeat from run to
  // run. One generator serves all three sizes, so each circuit also depends on those built before
  // it.
  std::mt19937 random(2024);
  for (const int junctions : {1100, 1800, 3000}) {
    SCOPED_TRACE(junctions);
    const Circuit circuit = randomCircuit(random, junctions);
    SolveCache sparse;
    SolveCache dense;
    // With the limit at the largest possible size, no piece counts as too big, and this cache
    // takes the dense elimination for everything.
    dense.setDenseLimit(std::numeric_limits<std::size_t>::max());
    const SolveResult byKlu = solveCircuit(circuit, {}, sparse);
    const SolveResult byDense = solveCircuit(circuit, {}, dense);
    ASSERT_EQ(sparse.layout(circuit, {}).pieces.size(), 1u);
    // Makes sure that the first solve really was sparse. If the default dense limit rose above
    // these sizes, the test would otherwise compare the dense elimination with itself.
    ASSERT_FALSE(sparse.layout(circuit, {}).pieces[0].dense);
    ASSERT_TRUE(byDense.converged) << byDense.error.value_or("");
    ASSERT_TRUE(byKlu.converged) << byKlu.error.value_or("");
    // Equal sizes, together with the lookup of every dense id below, mean that both results cover
    // exactly the same parts.
    ASSERT_EQ(byKlu.branchCurrents.size(), byDense.branchCurrents.size());
    int conducting = 0;
    for (const auto& [id, amps] : byDense.branchCurrents) {
      EXPECT_PRED2(closeAmps, byKlu.branchCurrents.at(id), amps) << id;
      if (id.starts_with("led") && amps > 0) ++conducting;
    }
    // Guards against a circuit in which all LEDs stay off, which would leave the diode decisions
    // untested.
    EXPECT_GT(conducting, 0);
    for (const auto& [node, volts] : byDense.nodeVoltages) {
      EXPECT_PRED2(closeVolts, byKlu.nodeVoltages.at(node), volts) << node;
    }
  }
}

TEST(SparseSolve, SingularLargeSystemsAreTheSingularFailure) {
  std::mt19937 random(7);
  const Circuit base = randomCircuit(random, 1500);
  const std::string singular(SINGULAR_MATRIX_ERROR);
  {
    // A floating node: an LED to a terminal wired to nothing, reversed so it stays off.
    PartsBuilder b;
    for (const auto& part : *base.components) b.addComponent(part);
    for (const auto& wire : *base.wires) b.wire(wire->fromTerminal, wire->toTerminal);
    const auto led = b.add("led");
    const auto pole = b.add("resistor");
    // The first component is the battery, so the LED's terminal 1 sits at 9 V and the LED cannot
    // conduct towards it.
    b.wire(b.terminal(led, 1), b.terminal((*base.components)[0]->id, 1));
    b.wire(b.terminal(led, 0), b.terminal(pole, 0));
    // Both ends of the resistor are on one node, so it offers that node no path to the rest, and
    // only the off LED touches it.
    b.wire(b.terminal(pole, 1), b.terminal(pole, 0));
    EXPECT_EQ(solveCircuit(b.circuit()).error, singular);
  }
  {
    // A second battery in parallel with the first.
    PartsBuilder b;
    for (const auto& part : *base.components) b.addComponent(part);
    for (const auto& wire : *base.wires) b.wire(wire->fromTerminal, wire->toTerminal);
    // Two sources fix the voltage between the same two nodes, one at 9 V and one at 3 V. Their
    // equations have the same left side, so the matrix is singular.
    const auto other = b.add("battery", {{"voltage", 3}});
    b.wire(other, 0, (*base.components)[0]->id, 0);
    b.wire(other, 1, (*base.components)[0]->id, 1);
    EXPECT_EQ(solveCircuit(b.circuit()).error, singular);
  }
  // The sparse solver alone: structurally and numerically singular, and a tiny pivot.
  std::vector<std::size_t> positions;
  const std::vector<std::pair<std::size_t, std::size_t>> entries = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  SparseLu lu(compressPattern(2, entries, positions));
  std::vector<double> rhs = {1, 2};
  struct Case {
    std::vector<double> matrix;  // row-major
    bool solvable;
  };
  // The determinants are 0, about 1e-13 and 7. The middle matrix is invertible on paper, but its
  // second pivot is so small that the answer would be mostly rounding, so it must be refused. The
  // solvable case comes last, to show that failures do not spoil the same SparseLu for later use.
  const Case cases[] = {{{1, 1, 1, 1}, false}, {{1, 1, 1, 1 + 1e-13}, false}, {{2, 1, 1, 4}, true}};
  for (const Case& c : cases) {
    std::vector<double> values(4);
    for (std::size_t i = 0; i < 4; ++i)
      values[positions[i]] = c.matrix[entries[i].first * 2 + entries[i].second];
    // Refilled for every case, since solve() is handed this vector itself.
    rhs = {1, 2};
    EXPECT_EQ(lu.solve(values, rhs), c.solvable) << c.matrix[3];
  }
  SparseLu empty(
      compressPattern(2, std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}}, positions));
  rhs = {1, 1};
  // The pattern has no entry in row 1 or column 1, so the matrix is singular whatever value the
  // one entry takes.
  EXPECT_FALSE(empty.solve(std::vector<double>{1.0}, rhs));
  EXPECT_FALSE(solveLinearSystem({1, 2, 2, 4}, {1, 2}, Storage::Klu));
  // Both diagonal entries are zero, so this works only if rows or columns are exchanged. The rows
  // say x1 = 2 and x0 = 3, hence {3, 2}.
  EXPECT_EQ(solveLinearSystem({0, 1, 1, 0}, {2, 3}, Storage::Klu), (std::vector<double>{3, 2}));
}

TEST(SparseSolve, KeptCacheGivesTheFreshResult) {
  std::mt19937 random(99);
  const Circuit large = randomCircuit(random, 1200);
  PartsBuilder small;
  const auto battery = small.add("battery");
  const auto resistor = small.add("resistor");
  const auto led = small.add("led");
  small.wire(battery, 1, resistor, 0);
  small.wire(resistor, 1, led, 0);
  small.wire(led, 1, battery, 0);
  SolveCache cache;
  for (int round = 0; round < 2; ++round) {
    // Going from large to small and back makes the one cache switch between the sparse and the
    // small layout, and the second round starts on the circuit it already holds.
    for (const Circuit& circuit : {large, small.circuit(), large}) {
      const SolveResult fresh = solveCircuit(circuit);
      ASSERT_TRUE(fresh.converged);
      EXPECT_EQ(solveCircuit(circuit, {}, cache), fresh);
      // The repeat runs with everything already in place from the call before. Both must equal the
      // fresh result exactly, not just closely.
      EXPECT_EQ(solveCircuit(circuit, {}, cache), fresh);
    }
  }
  // Pin drives that name other terminals redo the layout.
  PartsBuilder boards;
  const auto board = boards.add("esp32");
  const auto load = boards.add("resistor");
  boards.wire(boards.pin(board, "D2"), boards.terminal(load, 0));
  boards.wire(boards.pin(board, "D3"), boards.terminal(load, 1));
  const Circuit circuit = boards.circuit();
  const std::string gnd = boards.pin(board, "GND");
  for (const auto& drives :
       {std::vector<PinDrive>{{boards.pin(board, "D2"), boards.pin(board, "D3"), 2.2}},
        std::vector<PinDrive>{{boards.pin(board, "D2"), gnd, 2}, {boards.pin(board, "D3"), gnd, 1}},
        std::vector<PinDrive>{}}) {
    const SolveResult fresh = solveCircuit(circuit, drives);
    EXPECT_EQ(solveCircuit(circuit, drives, cache), fresh);
  }
  // Returns to the two-drive layout after the solve without drives. The load sees 2 V - 1 V over
  // 220 ohm, about 4.5 mA from D2 to D3.
  EXPECT_NEAR(
      solveCircuit(circuit, {{boards.pin(board, "D2"), gnd, 2}, {boards.pin(board, "D3"), gnd, 1}},
                   cache)
          .branchCurrents.at(load),
      1.0 / 220, 1e-12);
}

// A battery and 10,000 branches from its plus to its minus side.
SolveResult solveStar(const char* second, std::string& firstOfBranch, std::string& secondOfBranch) {
  // Both hub nodes touch 10,001 terminals, giving the matrix two very full rows and columns among
  // nearly empty ones. The ids handed back are those of the last branch, as each pass overwrites
  // them.
  PartsBuilder b;
  const auto battery = b.add("battery", {{"voltage", 9}});
  for (int branch = 0; branch < 10000; ++branch) {
    firstOfBranch = b.add("resistor");
    secondOfBranch = b.add(second);
    b.wire(battery, 1, firstOfBranch, 0);
    b.wire(firstOfBranch, 1, secondOfBranch, 0);
    b.wire(secondOfBranch, 1, battery, 0);
  }
  return solveCircuit(b.circuit());
}

TEST(SparseSolve, TenThousandBranchStarsSolve) {
  std::string resistor;
  std::string other;
  const SolveResult pairs = solveStar("resistor", resistor, other);
  ASSERT_TRUE(pairs.converged) << pairs.error.value_or("");
  EXPECT_NEAR(pairs.branchCurrents.at(resistor), 9.0 / 440, 1e-12);
  EXPECT_NEAR(pairs.branchCurrents.at(other), 9.0 / 440, 1e-12);
  const SolveResult leds = solveStar("led", resistor, other);
  ASSERT_TRUE(leds.converged) << leds.error.value_or("");
  // (9 - 1.8) / (220 + 10), about 31.3 mA. Each branch sits directly across the battery, so its
  // current does not depend on the other 9,999.
  EXPECT_NEAR(leds.branchCurrents.at(other), 7.2 / 230, 1e-12);
  // One battery plus two parts in each of the 10,000 branches.
  EXPECT_EQ(leds.branchCurrents.size(), 20001u);
}

}  // namespace
}  // namespace sparkbench
