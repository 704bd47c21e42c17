// Square linear systems. Small ones are solved by Gaussian elimination with partial pivoting on
// a dense matrix: that elimination is the reference, its results stay the same to the bit. Large
// ones go to KLU, a sparse LU made for circuit matrices, since a dense matrix of many thousand
// nodes would neither fit in memory nor finish in time. The same elimination can also run on the
// set entries only ("sparse"): subtracting f * 0 leaves an entry as it was, so skipping the zeros
// picks the same pivots and computes the same values as the dense matrix.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace sparkbench {

// Below this absolute pivot the system counts as singular.
inline constexpr double PIVOT_EPSILON = 1e-12;

// How the system is solved: the dense elimination, the same elimination on the set entries, or
// KLU. Automatic is dense up to DENSE_LIMIT unknowns and KLU above.
enum class Storage { Automatic, Dense, Sparse, Klu };

// Up to this size the dense elimination is faster than KLU (measured in bench/solver.cpp on
// circuit matrices, factoring afresh each time), so it keeps its exact results there.
inline constexpr std::size_t DENSE_LIMIT = 48;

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

// The dense elimination in place: `matrix` is row-major, n * n with n = rhs.size(); both are
// overwritten and `x` (size n) receives the solution. False when a pivot falls below
// PIVOT_EPSILON or is NaN.
bool solveDenseInPlace(std::span<double> matrix, std::span<double> rhs, std::span<double> x);

// The same elimination for a dense row-major matrix of size n * n, n = rhs.size().
std::optional<std::vector<double>> solveLinearSystem(const std::vector<double>& matrix,
                                                     std::vector<double> rhs,
                                                     Storage storage = Storage::Automatic);

}  // namespace sparkbench
