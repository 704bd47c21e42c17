// Gaussian elimination with partial pivoting on a square system. Small systems are solved on a
// dense matrix; large ones keep only the entries that were set, since circuit matrices are mostly
// zeros and a dense matrix of many thousand nodes would not fit in memory. Both give the same
// result to the bit: subtracting f * 0 leaves an entry as it was, so skipping the zeros picks the
// same pivots and computes the same values.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace sparkbench {

// Below this absolute pivot the system counts as singular.
inline constexpr double PIVOT_EPSILON = 1e-12;

// How the matrix is held while it is eliminated.
enum class Storage { Automatic, Dense, Sparse };

// Systems up to this size are solved densely (at most 8 MB of matrix).
inline constexpr std::size_t DENSE_LIMIT = 1024;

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
