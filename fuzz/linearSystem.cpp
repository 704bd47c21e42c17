// Any small system solved both ways: holding only the set entries must pick the same pivots and
// give the same bits as the dense matrix.
#include "support/linearSystem.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Magnitudes of circuit matrices: closed switches, ordinary resistors, sources, near-singular.
constexpr double VALUES[] = {1, -1, 1e6, -1e6, 1.0 / 220, -1.0 / 220, 0.1, 1e-13, 5, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sparkbench;
  if (size < 1) return 0;
  const std::size_t n = 1 + data[0] % 24;
  std::vector<double> matrix(n * n, 0);
  std::vector<double> rhs(n, 0);
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    const std::size_t row = data[i] % n;
    const std::size_t column = data[i + 1] % n;
    const double value = VALUES[data[i + 2] % std::size(VALUES)];
    if (data[i + 2] >= 240) {
      rhs[row] += value;
    } else {
      matrix[row * n + column] += value;
    }
  }
  const auto dense = solveLinearSystem(matrix, rhs, Storage::Dense);
  const auto sparse = solveLinearSystem(matrix, rhs, Storage::Sparse);
  check(dense.has_value() == sparse.has_value());
  for (std::size_t i = 0; dense && i < n; ++i) {
    const double a = (*dense)[i];
    const double b = (*sparse)[i];
    check(a == b || (std::isnan(a) && std::isnan(b)));
  }
  return 0;
}
