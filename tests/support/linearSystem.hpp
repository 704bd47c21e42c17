// A linear system assembled entry by entry and solved by any of the product's eliminations, for
// tests, benchmarks and fuzzing that compare them on the same matrix. The same elimination can
// also run on the set entries only ("sparse"): subtracting f * 0 leaves an entry as it was, so
// skipping the zeros picks the same pivots and computes the same values as the dense matrix.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "lib/simulation/linearSystem.hpp"

namespace sparkbench {

// How the system is solved: the dense elimination, the same elimination on the set entries, or
// KLU. Automatic is dense up to DENSE_LIMIT unknowns and KLU above.
enum class Storage { Automatic, Dense, Sparse, Klu };

class LinearSystem {
 public:
  explicit LinearSystem(std::size_t size);

  std::size_t size() const { return rhs_.size(); }
  // Adds to the entry at (row, column); entries added twice sum in the order added.
  void add(std::size_t row, std::size_t column, double value);
  void addRhs(std::size_t row, double value) { rhs_[row] += value; }
  void setRhs(std::size_t row, double value) { rhs_[row] = value; }

  // The solution, or nothing when a pivot falls below PIVOT_EPSILON. For each column the pivot
  // is the row with the largest absolute entry at or below the diagonal, the earliest on a tie.
  std::optional<std::vector<double>> solve(Storage storage = Storage::Automatic) &&;

 private:
  std::optional<std::vector<double>> solveDense();
  std::optional<std::vector<double>> solveSparse();
  std::optional<std::vector<double>> solveKlu();

  struct Entry {
    std::size_t column;
    double value;
  };
  std::vector<std::vector<Entry>> rows_;
  std::vector<double> rhs_;
};

// The same elimination for a dense row-major matrix of size n * n, n = rhs.size().
std::optional<std::vector<double>> solveLinearSystem(const std::vector<double>& matrix,
                                                     std::vector<double> rhs,
                                                     Storage storage = Storage::Automatic);

}  // namespace sparkbench
