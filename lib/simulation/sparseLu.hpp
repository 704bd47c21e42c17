// Sparse LU factorization by KLU for systems too large for the dense elimination. KLU orders the
// matrix once per pattern of entries (block triangular form, then a fill-reducing ordering of
// each block) and keeps that symbolic analysis; each new set of values is factored with partial
// pivoting on top of it. The last few factorizations are kept with their values, so a system seen
// before (the same diode states on the next tick) is only solved again. Rows are scaled before
// pivoting and every solution is refined against the unscaled matrix, which keeps large circuits
// as accurate as a dense LU with refinement.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace sparkbench {

// An n x n pattern in compressed columns: the rows of column c are rowIndex[columnStart[c]] up
// to rowIndex[columnStart[c + 1] - 1], ascending and without repeats.
struct SparsePattern {
  std::size_t size = 0;
  std::vector<int> columnStart{0};
  std::vector<int> rowIndex;
};

// The pattern of the (row, column) entries, repeats merged; positions[i] is where entry i lands
// among the values of the pattern.
SparsePattern compressPattern(std::size_t size,
                              std::span<const std::pair<std::size_t, std::size_t>> entries,
                              std::vector<std::size_t>& positions);

class SparseLu {
 public:
  // Keeps the last `keptFactorizations` factorizations (at least the one in use).
  explicit SparseLu(SparsePattern pattern, std::size_t keptFactorizations = 4);
  ~SparseLu();
  SparseLu(const SparseLu&) = delete;
  SparseLu& operator=(const SparseLu&) = delete;

  std::size_t size() const;
  std::size_t entryCount() const;

  // Solves A x = rhs in place, A holding `values` (entryCount() of them, in pattern order), with
  // up to three steps of iterative refinement. False when A is singular: structurally, or with a
  // pivot of the row-scaled matrix below PIVOT_EPSILON (or NaN).
  bool solve(std::span<const double> values, std::span<double> rhs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sparkbench
