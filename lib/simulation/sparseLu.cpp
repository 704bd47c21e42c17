/*
 * Solves sparse linear systems in three stages: compressPattern turns a list of matrix positions
 * into compressed columns, the constructor has KLU analyse that layout once, and solve factors a
 * set of values and substitutes. The values given to solve must follow the order of the pattern's
 * rowIndex, which is what the positions from compressPattern provide. Every KLU call shares one
 * klu_common, and solve also reorders or replaces the kept factorizations, so solving changes the
 * object's state even when the matrix repeats.
 */
#include "lib/simulation/sparseLu.hpp"

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lib/simulation/linearSystem.hpp"

namespace sparkbench {

SparsePattern compressPattern(std::size_t size,
                              std::span<const std::pair<std::size_t, std::size_t>> entries,
                              std::vector<std::size_t>& positions) {
  // Bucket the entries by column, then sort and merge the rows of each column.
  std::vector<std::size_t> start(size + 1, 0);
  // Counts go one slot late so that the running sum leaves start[c] at the first slot of column c.
  // Entries in columns 0, 0 and 2 of a 3 x 3 matrix count as 0,2,0,1 and sum to 0,2,2,3: column 1
  // is empty. Each column must be below size.
  for (const auto& [row, column] : entries) ++start[column + 1];
  for (std::size_t c = 0; c < size; ++c) start[c + 1] += start[c];
  std::vector<std::size_t> rows(entries.size());
  // A separate write cursor per column, because the merge below still needs start unchanged.
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (const auto& [row, column] : entries) rows[fill[column]++] = row;

  SparsePattern pattern;
  pattern.size = size;
  pattern.columnStart.assign(size + 1, 0);
  pattern.rowIndex.reserve(entries.size());
  for (std::size_t c = 0; c < size; ++c) {
    auto first = rows.begin() + static_cast<std::ptrdiff_t>(start[c]);
    auto last = rows.begin() + static_cast<std::ptrdiff_t>(start[c + 1]);
    std::sort(first, last);
    // Merging only shortens the range, so the columnStart offsets can fall behind those in start.
    last = std::unique(first, last);
    for (auto it = first; it != last; ++it) pattern.rowIndex.push_back(static_cast<int>(*it));
    pattern.columnStart[c + 1] = static_cast<int>(pattern.rowIndex.size());
  }
  positions.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto [row, column] = entries[i];
    const auto begin = pattern.rowIndex.begin() + pattern.columnStart[column];
    const auto end = pattern.rowIndex.begin() + pattern.columnStart[column + 1];
    // The row is certain to be found, and repeats share a position: (2,0), (0,0), (2,0) give rows
    // 0,2 and positions 1,0,1.
    positions[i] = static_cast<std::size_t>(std::lower_bound(begin, end, static_cast<int>(row)) -
                                            pattern.rowIndex.begin());
  }
  return pattern;
}

struct SparseLu::Impl {
  SparsePattern pattern;
  klu_common common{};
  klu_symbolic* symbolic = nullptr;
  bool structurallySingular = false;
  std::size_t keep = 1;

  struct Factorization {
    // The key by which factor() recognises a matrix it has already factored.
    std::vector<double> values;
    klu_numeric* numeric = nullptr;
  };
  std::vector<Factorization> kept;  // most recently used first

  int n() const { return static_cast<int>(pattern.size); }

  // Factorization has no destructor, so one that is dropped without this call leaks its KLU
  // memory.
  void release(Factorization& factorization) {
    if (factorization.numeric) klu_free_numeric(&factorization.numeric, &common);
  }

  ~Impl() {
    for (Factorization& factorization : kept) release(factorization);
    if (symbolic) klu_free_symbolic(&symbolic, &common);
  }

  // Pivots below the dense elimination's threshold count as singular, as they do there.
  bool pivotsUsable(const klu_numeric* numeric) const {
    const auto* diagonal = static_cast<const double*>(numeric->Udiag);
    for (int k = 0; k < n(); ++k) {
      // The negated comparison also rejects NaN, which a plain "less than" would let through.
      if (!(std::fabs(diagonal[k]) >= PIVOT_EPSILON)) return false;
    }
    return true;
  }

  // The factorization of these values: a kept one, or a new one; null when singular.
  klu_numeric* factor(std::span<const double> values) {
    // The comparison reads values.size_bytes() from each kept array, so it relies on solve having
    // checked the length first.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      // Bit for bit, so that a NaN matches itself.
      if (std::memcmp(kept[i].values.data(), values.data(), values.size_bytes()) != 0) continue;
      // Moves the hit to the front and shifts the ones before it back: A B C with a hit on C
      // becomes C A B.
      std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                  kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return kept.front().numeric;
    }
    Factorization made;
    made.values.assign(values.begin(), values.end());
    made.numeric = klu_factor(pattern.columnStart.data(), pattern.rowIndex.data(),
                              made.values.data(), symbolic, &common);
    if (!made.numeric) return nullptr;
    if (!pivotsUsable(made.numeric)) {
      release(made);
      return nullptr;
    }
    // Making room comes after the checks, so a singular matrix evicts nothing.
    if (kept.size() >= keep) {
      release(kept.back());
      kept.pop_back();
    }
    kept.insert(kept.begin(), std::move(made));
    return kept.front().numeric;
  }
};

SparseLu::SparseLu(SparsePattern pattern, std::size_t keptFactorizations)
    : impl_(std::make_unique<Impl>()) {
  impl_->pattern = std::move(pattern);
  // At least one, because factor() returns a pointer owned by the kept list and takes kept.back()
  // when the list is full.
  impl_->keep = std::max<std::size_t>(1, keptFactorizations);
  klu_defaults(&impl_->common);
  // No row scaling: pivots keep their absolute size, which the singularity rule reads.
  impl_->common.scale = 0;
  if (impl_->n() == 0) return;
  impl_->symbolic = klu_analyze(impl_->n(), impl_->pattern.columnStart.data(),
                                impl_->pattern.rowIndex.data(), &impl_->common);
  // A rank of -1 means it was not computed.
  impl_->structurallySingular = !impl_->symbolic || (impl_->symbolic->structural_rank >= 0 &&
                                                     impl_->symbolic->structural_rank < impl_->n());
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
SparseLu::~SparseLu() = default;

std::size_t SparseLu::size() const {
  return impl_->pattern.size;
}

std::size_t SparseLu::entryCount() const {
  return impl_->pattern.rowIndex.size();
}

bool SparseLu::solve(std::span<const double> values, std::span<double> rhs) {
  if (impl_->n() == 0) return true;
  // A wrong length gives the same false as a singular matrix, and rhs is left untouched.
  if (impl_->structurallySingular || values.size() != entryCount() || rhs.size() != size()) {
    return false;
  }
  klu_numeric* numeric = impl_->factor(values);
  if (!numeric) return false;
  return klu_solve(impl_->symbolic, numeric, impl_->n(), 1, rhs.data(), &impl_->common) == 1;
}

}  // namespace sparkbench
