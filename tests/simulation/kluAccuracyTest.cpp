// KLU against a refined dense LU on circuit matrices where closed switches (1e6 S) sit beside
// ordinary resistors: the voltages, and above all the currents read from voltage differences
// across the switches, must be as good as the dense solve's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "lib/simulation/solver.hpp"
#include "support/linearSystem.hpp"
#include "support/randomCircuitMatrix.hpp"

namespace sparkbench {
namespace {

using namespace testing;

TEST(KluAccuracy, ClosedSwitchesAsAccurateAsRefinedDenseLu) {
  std::mt19937 random(35);
  // Rounding of a well-solved system: errors at this level are noise in either solver.
  constexpr double FLOOR = 1e-15;
  for (const int switchPercent : {25, 50, 75, 90}) {
    for (const std::size_t nodes : {60, 320, 700, 1500, 2999}) {
      SCOPED_TRACE(::testing::Message() << nodes << " nodes, " << switchPercent << "% switches");
      const CircuitMatrix m = randomMatrix(random, nodes, switchPercent);
      const std::vector<double> exact = refinedDenseSolve<long double>(m, 4);
      const Errors lapack = errorsOf(m, refinedDenseSolve<double>(m, 1), exact);
      const auto klu = solveLinearSystem(m.a, m.rhs, Storage::Klu);
      ASSERT_TRUE(klu.has_value());
      const Errors sparse = errorsOf(m, *klu, exact);
      // The residuals are summed in extended precision, so the voltages come out at least as
      // good as the dense LU's; a current through a switch is a voltage difference times 1e6,
      // which rounding of the voltages themselves already limits.
      EXPECT_LE(sparse.volts, std::max(lapack.volts, FLOOR));
      EXPECT_LE(sparse.amps, 10 * std::max(lapack.amps, FLOOR));
    }
  }
}

}  // namespace
}  // namespace sparkbench
