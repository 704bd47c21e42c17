/*
 * Solves small linear systems with both storages and compares the outcome with known answers.
 * Hand-written 1x1 and 2x2 systems pin down when a solve succeeds, then random systems are solved
 * by denseReference and by each storage. The two must agree on whether there is a solution and on
 * its exact doubles, so any change to pivot choice or order of arithmetic in the solver can fail
 * here even if the result stays accurate.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/linearSystem.hpp"

namespace sparkbench {
namespace {

// Elimination over every stored entry, zeros included: what the sparse solver must match bit for
// bit.
std::optional<std::vector<double>> denseReference(std::vector<double> a, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      // Strictly greater: among entries of equal size the topmost row stays the pivot. Another tie
      // rule would round differently and break the exact comparison.
      if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k])) pivot = i;
    }
    // The column's largest entry decides. A pivot exactly at PIVOT_EPSILON is still accepted, the
    // same edge PivotingRules checks.
    if (std::fabs(a[pivot * n + k]) < PIVOT_EPSILON) return std::nullopt;
    for (std::size_t j = 0; j < n; ++j) std::swap(a[k * n + j], a[pivot * n + j]);
    std::swap(b[k], b[pivot]);
    for (std::size_t i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      if (f == 0) continue;
      for (std::size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  // Back substitution from the last row up. Testing before decrementing lets the unsigned index
  // stop after row 0, and an empty system skips the loop.
  for (std::size_t i = n; i-- > 0;) {
    double sum = b[i];
    for (std::size_t j = i + 1; j < n; ++j) sum -= a[i * n + j] * x[j];
    x[i] = sum / a[i * n + i];
  }
  return x;
}

TEST(LinearSystem, PivotingRules) {
  for (const Storage storage : {Storage::Dense, Storage::Sparse}) {
    SCOPED_TRACE(storage == Storage::Dense ? "dense" : "sparse");
    auto x = solveLinearSystem({0, 1, 1, 0}, {2, 3}, storage);  // a zero diagonal needs a swap
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, (std::vector<double>{3, 2}));
    // Row 2 becomes the pivot row, the factor is 1 / 2, and 2 - 0.5 * 4 leaves 0 as the second
    // pivot.
    EXPECT_FALSE(solveLinearSystem({1, 2, 2, 4}, {1, 2}, storage));      // singular
    EXPECT_FALSE(solveLinearSystem({1e-13, 0, 0, 1}, {1, 1}, storage));  // below PIVOT_EPSILON
    EXPECT_TRUE(solveLinearSystem({PIVOT_EPSILON, 0, 0, 1}, {1, 1}, storage));  // exactly at it
    EXPECT_FALSE(solveLinearSystem({std::nan(""), 0, 0, 1}, {1, 1}, storage));
    // No unknowns is a success with an empty solution, not a failure.
    EXPECT_EQ(solveLinearSystem({}, {}, storage), std::vector<double>{});
    // Entries added twice sum.
    LinearSystem system(1);
    system.add(0, 0, 1.5);
    system.add(0, 0, 0.5);
    system.setRhs(0, 4);
    EXPECT_EQ(std::move(system).solve(storage), std::vector<double>{2});
  }
}

TEST(LinearSystem, MatchesDenseEliminationExactly) {
  // Random nodal-looking systems (symmetric conductances, a few source rows, ties between equal
  // conductances) of sizes 1 to 40.
  std::mt19937 random(12345);
  const double conductances[] = {1e6, 1.0 / 220, 0.1, 1, 1, 1.0 / 1000};
  int singular = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t n = 1 + random() % 40;
    std::vector<double> a(n * n, 0);
    std::vector<double> b(n);
    // Each step stamps a conductance between two nodes, so every row sums to zero apart from
    // rounding. With no further entries the matrix is singular in exact arithmetic, which is where
    // the trials without a solution come from. When i equals j the four updates hit one cell and
    // cancel.
    for (std::size_t e = 0; e < 2 * n; ++e) {
      const std::size_t i = random() % n;
      const std::size_t j = random() % n;
      const double g = conductances[random() % std::size(conductances)];
      a[i * n + i] += g;
      a[j * n + j] += g;
      a[i * n + j] -= g;
      a[j * n + i] -= g;
    }
    if (n > 2 && random() % 2) {
      const std::size_t r = n - 1;
      // Drawn below r, so the two ones land on mirrored cells off the diagonal and the matrix
      // stays symmetric.
      const std::size_t p = random() % (n - 1);
      a[p * n + r] += 1;
      a[r * n + p] += 1;
    }
    // Whole numbers from -5 to 5. The cast comes before the subtraction, since unsigned 0 - 5
    // would wrap to a huge value.
    for (auto& value : b) value = static_cast<double>(random() % 11) - 5;
    const auto expected = denseReference(a, b);
    if (!expected) ++singular;
    for (const Storage storage : {Storage::Dense, Storage::Sparse}) {
      const auto actual = solveLinearSystem(a, b, storage);
      ASSERT_EQ(actual.has_value(), expected.has_value()) << "trial " << trial;
      // Runs only when a solution exists, and compares with no tolerance.
      for (std::size_t i = 0; expected && i < n; ++i) {
        ASSERT_EQ((*actual)[i], (*expected)[i]) << "trial " << trial << " x" << i;
      }
    }
  }
  EXPECT_GT(singular, 0);  // both outcomes were exercised
  EXPECT_LT(singular, 400);
}

}  // namespace
}  // namespace sparkbench
