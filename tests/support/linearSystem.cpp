/*
 * Collects a system as one list of entries per row and solves it by one of three eliminations that
 * start from the same rows and right-hand side. Adding only appends, so repeated entries stay
 * apart until a solver sums them: the dense path in its matrix, the KLU path in its value slots,
 * the sparse path by sorting and merging each row. Solving uses up the object, because the solvers
 * work on its members in place or move them out. The free function at the end feeds a dense matrix
 * through the same route.
 */
#include "support/linearSystem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "lib/simulation/sparseLu.hpp"

namespace sparkbench {

namespace {
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
}

LinearSystem::LinearSystem(std::size_t size) : rows_(size), rhs_(size, 0) {}

// Nothing is checked here: row and column must both be below size(), as the solvers use the column
// as an index too.
void LinearSystem::add(std::size_t row, std::size_t column, double value) {
  rows_[row].push_back({column, value});
}

std::optional<std::vector<double>> LinearSystem::solve(Storage storage) && {
  switch (storage) {
    case Storage::Automatic:
      return rhs_.size() <= DENSE_LIMIT ? solveDense() : solveKlu();
    case Storage::Dense:
      return solveDense();
    case Storage::Sparse:
      return solveSparse();
    case Storage::Klu:
      return solveKlu();
  }
  return std::nullopt;
}

std::optional<std::vector<double>> LinearSystem::solveDense() {
  const std::size_t n = rhs_.size();
  std::vector<double> matrix(n * n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    // Row-major: with n = 3, row 1 and column 2 land at index 5.
    for (const Entry& entry : rows_[r]) matrix[r * n + entry.column] += entry.value;
  }
  std::vector<double> x(n, 0);
  if (!solveDenseInPlace(matrix, rhs_, x)) return std::nullopt;
  return x;
}

std::optional<std::vector<double>> LinearSystem::solveSparse() {
  const std::size_t n = rhs_.size();
  // Rows keep their ids; positions change with pivoting. Entries are sorted by column, with
  // repeated entries summed in the order they were added (as += would on a stored matrix).
  std::vector<std::vector<std::size_t>> rowsInColumn(n);  // may hold rows whose entry is gone
  for (std::size_t r = 0; r < n; ++r) {
    auto& row = rows_[r];
    // The sort must be stable, because floating-point sums depend on the order of their terms.
    std::stable_sort(row.begin(), row.end(),
                     [](const Entry& a, const Entry& b) { return a.column < b.column; });
    std::vector<Entry> combined;
    combined.reserve(row.size());
    for (const Entry& entry : row) {
      if (!combined.empty() && combined.back().column == entry.column) {
        combined.back().value += entry.value;
      } else {
        // Adding to 0.0 turns a negative zero into a positive one, as += on a zeroed matrix does.
        combined.push_back({entry.column, 0.0 + entry.value});
      }
    }
    row = std::move(combined);
    for (const Entry& entry : row) rowsInColumn[entry.column].push_back(r);
  }
  std::vector<std::size_t> rowAt(n);
  std::vector<std::size_t> positionOf(n);
  for (std::size_t i = 0; i < n; ++i) rowAt[i] = positionOf[i] = i;

  // Finds an entry by binary search, so each row must stay sorted by column. The pointer goes
  // stale once that row is replaced.
  auto valueAt = [&](std::size_t row, std::size_t column) -> const double* {
    const auto& entries = rows_[row];
    auto it = std::lower_bound(entries.begin(), entries.end(), column,
                               [](const Entry& e, std::size_t c) { return e.column < c; });
    return it != entries.end() && it->column == column ? &it->value : nullptr;
  };

  std::vector<std::size_t> seenAt(n, NONE);
  std::vector<std::size_t> candidates;
  std::vector<Entry> merged;
  for (std::size_t k = 0; k < n; ++k) {
    // Rows at or below position k with an entry in column k.
    candidates.clear();
    for (const std::size_t r : rowsInColumn[k]) {
      // Rows above position k have served as pivots and must not change again. Marking with k
      // itself spares clearing seenAt for each column.
      if (positionOf[r] < k || seenAt[r] == k) continue;
      seenAt[r] = k;
      if (valueAt(r, k)) candidates.push_back(r);
    }
    const double* diagonal = valueAt(rowAt[k], k);
    double largest = diagonal ? std::fabs(*diagonal) : 0;
    std::size_t pivotPosition = k;
    for (const std::size_t r : candidates) {
      const double candidate = std::fabs(*valueAt(r, k));
      // Candidates come in no order of position, so a tie has to compare positions: with 4 at
      // position 3 and then -4 at position 2, position 2 wins.
      if (candidate > largest || (candidate == largest && positionOf[r] < pivotPosition)) {
        largest = candidate;
        pivotPosition = positionOf[r];
      }
    }
    // Written so that a NaN pivot also counts as singular rather than spreading NaN.
    if (!(largest >= PIVOT_EPSILON)) return std::nullopt;
    if (pivotPosition != k) {
      std::swap(rowAt[k], rowAt[pivotPosition]);
      positionOf[rowAt[k]] = k;
      positionOf[rowAt[pivotPosition]] = pivotPosition;
    }
    const std::size_t pivotRow = rowAt[k];
    const double pivotValue = *valueAt(pivotRow, k);
    const auto& pivotEntries = rows_[pivotRow];
    for (const std::size_t r : candidates) {
      if (r == pivotRow) continue;
      const double f = *valueAt(r, k) / pivotValue;
      // The row keeps its entry in column k, which does no harm: it ends up below position k, and
      // back substitution reads only columns beyond a row's own position.
      if (f == 0) continue;
      // row r -= f * pivot row, over the columns from k on; column k itself is done with.
      const auto& entries = rows_[r];
      merged.clear();
      std::size_t a = 0;
      std::size_t b = 0;
      while (b < pivotEntries.size() && pivotEntries[b].column < k) ++b;
      // Merges two sorted lists. With k = 0, pivot row {0: 2, 1: 4} and row {0: 1, 2: 5}, f is 0.5
      // and the row becomes {1: -2, 2: 5}.
      while (a < entries.size() || b < pivotEntries.size()) {
        // NONE sorts after every real column, so a list that has run out lets the other drain.
        const std::size_t columnA = a < entries.size() ? entries[a].column : NONE;
        const std::size_t columnB = b < pivotEntries.size() ? pivotEntries[b].column : NONE;
        if (columnA < columnB) {
          if (columnA != k) merged.push_back(entries[a]);
          ++a;
        } else if (columnB < columnA) {
          if (columnB != k) {
            double value = 0;
            value -= f * pivotEntries[b].value;
            merged.push_back({columnB, value});
            // Column B is new in this row, so the row must be listed there or the later step for
            // that column would miss it.
            rowsInColumn[columnB].push_back(r);
          }
          ++b;
        } else {
          if (columnA != k) {
            double value = entries[a].value;
            value -= f * pivotEntries[b].value;
            merged.push_back({columnA, value});
          }
          ++a;
          ++b;
        }
      }
      rows_[r].swap(merged);
      rhs_[r] -= f * rhs_[pivotRow];
    }
  }

  std::vector<double> x(n, 0);
  // Runs from the last position up, so each x value read in the sum is already final.
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t row = rowAt[i];
    double sum = rhs_[row];
    for (const Entry& entry : rows_[row]) {
      if (entry.column > i) sum -= entry.value * x[entry.column];
    }
    x[i] = sum / *valueAt(row, i);
  }
  return x;
}

std::optional<std::vector<double>> LinearSystem::solveKlu() {
  const std::size_t n = rhs_.size();
  std::vector<std::pair<std::size_t, std::size_t>> entries;
  for (std::size_t r = 0; r < n; ++r) {
    for (const Entry& entry : rows_[r]) entries.emplace_back(r, entry.column);
  }
  std::vector<std::size_t> positions;
  SparseLu lu(compressPattern(n, entries, positions));
  std::vector<double> values(lu.entryCount(), 0);
  // This walk must visit the entries in the same order as the one that built the pattern, since
  // positions is read by running index. Repeated entries share a slot and add up there.
  std::size_t next = 0;
  for (std::size_t r = 0; r < n; ++r) {
    for (const Entry& entry : rows_[r]) values[positions[next++]] += entry.value;
  }
  if (!lu.solve(values, rhs_)) return std::nullopt;
  return std::move(rhs_);
}

std::optional<std::vector<double>> solveLinearSystem(const std::vector<double>& matrix,
                                                     std::vector<double> rhs, Storage storage) {
  const std::size_t n = rhs.size();
  if (matrix.size() != n * n) return std::nullopt;
  LinearSystem system(n);
  for (std::size_t row = 0; row < n; ++row) {
    for (std::size_t column = 0; column < n; ++column) {
      // Zeros are left out of the rows, while a NaN compares unequal to 0 and is kept.
      if (const double value = matrix[row * n + column]; value != 0) system.add(row, column, value);
    }
    system.setRhs(row, rhs[row]);
  }
  return std::move(system).solve(storage);
}

}  // namespace sparkbench
