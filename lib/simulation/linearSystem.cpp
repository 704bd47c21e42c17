/*
 * Solves a dense square system by clearing each column below the diagonal, then working upwards
 * through the remaining triangle.
 */
#include "lib/simulation/linearSystem.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sparkbench {

// A false return comes before x is written, but matrix and rhs may already be partly reduced, so
// refill both before solving again. An empty rhs gives true.
bool solveDenseInPlace(std::span<double> matrix, std::span<double> rhs, std::span<double> x) {
  const std::size_t n = rhs.size();
  auto at = [&](std::size_t row, std::size_t column) -> double& {
    return matrix[row * n + column];
  };
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    double largest = std::fabs(at(k, k));
    for (std::size_t i = k + 1; i < n; ++i) {
      const double candidate = std::fabs(at(i, k));
      if (candidate > largest) {
        largest = candidate;
        pivot = i;
      }
    }
    // Written so that a NaN pivot also counts as singular rather than spreading NaN.
    if (!(largest >= PIVOT_EPSILON)) return false;
    if (pivot != k) {
      std::swap_ranges(matrix.begin() + static_cast<std::ptrdiff_t>(k * n),
                       matrix.begin() + static_cast<std::ptrdiff_t>((k + 1) * n),
                       matrix.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      // The right side moves with its equation; columns never move, so x needs no reordering at
      // the end.
      std::swap(rhs[k], rhs[pivot]);
    }
    const double* pivotRow = &matrix[k * n];
    const double pivotValue = pivotRow[k];
    // The pivot row ends in zeros in most circuits; elimination only needs its nonzero span.
    std::size_t end = n;
    while (end > k + 1 && pivotRow[end - 1] == 0) --end;
    for (std::size_t i = k + 1; i < n; ++i) {
      double* row = &matrix[i * n];
      const double f = row[k] / pivotValue;
      if (f == 0) continue;
      for (std::size_t j = k; j < end; ++j) row[j] -= f * pivotRow[j];
      rhs[i] -= f * rhs[k];
    }
  }
  // Testing before decrementing keeps the unsigned index from wrapping at 0. For rows {2, 1} and
  // {1, 3} with rhs {3, 5}, elimination leaves 2.5 and 3.5 in the last row, so x[1] = 1.4, then
  // x[0] = (3 - 1.4) / 2 = 0.8.
  for (std::size_t i = n; i-- > 0;) {
    double sum = rhs[i];
    const double* row = &matrix[i * n];
    for (std::size_t j = i + 1; j < n; ++j) sum -= row[j] * x[j];
    x[i] = sum / row[i];
  }
  return true;
}

}  // namespace sparkbench
