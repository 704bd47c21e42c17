// Square linear systems. Small ones are solved by Gaussian elimination with partial pivoting on
// a dense matrix: that elimination is the reference, its results stay the same to the bit. Large
// ones go to KLU, a sparse LU made for circuit matrices, since a dense matrix of many thousand
// nodes would neither fit in memory nor finish in time.
#pragma once

#include <cstddef>
#include <span>

namespace sparkbench {

// Below this absolute pivot the system counts as singular.
inline constexpr double PIVOT_EPSILON = 1e-12;

// Up to this size the dense elimination is faster than KLU (measured in bench/solver.cpp on
// circuit matrices, factoring afresh each time), so it keeps its exact results there.
inline constexpr std::size_t DENSE_LIMIT = 48;

// The dense elimination in place: `matrix` is row-major, n * n with n = rhs.size(); both are
// overwritten and `x` (size n) receives the solution. False when a pivot falls below
// PIVOT_EPSILON or is NaN.
bool solveDenseInPlace(std::span<double> matrix, std::span<double> rhs, std::span<double> x);

}  // namespace sparkbench
