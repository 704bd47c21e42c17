// Random circuit matrices for the accuracy tests of the sparse solve: closed switches (1e6 S)
// beside ordinary resistors, with the parts kept so that the same circuit can be built as records,
// and a dense LU refined in extended precision as the reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "lib/simulation/solver.hpp"

namespace sparkbench::testing {

struct Branch {
  std::size_t a;  // unknown of one end, or NONE for the reference
  std::size_t b;
  double g;
  double ohms;  // 0 for a closed switch
};

// A current source driving `amps` from the unknown `from` into `to`.
struct Injection {
  std::size_t from;
  std::size_t to;
  double amps;
};

// A battery from the reference to the unknown `plus`; its current is the unknown `row`.
struct Source {
  std::size_t plus;
  std::size_t row;
  double volts;
};
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

struct CircuitMatrix {
  std::size_t size = 0;
  std::vector<double> a;  // row-major
  std::vector<double> rhs;
  std::vector<Branch> branches;
  std::vector<Injection> injections;
  std::vector<Source> sources;
  std::size_t nodes = 0;
};

// Nodes 1..nodes-1 joined into a tree (each to one of the twenty before it), extra parts between
// nearby nodes; `switchPercent` of all parts are closed switches. Two batteries and some current
// sources drive it; node 0 is the reference. Unknowns come in a shuffled order, as node names in
// textual order do.
inline CircuitMatrix randomMatrix(std::mt19937& random, std::size_t nodes, int switchPercent) {
  CircuitMatrix m;
  const std::size_t unknowns = nodes - 1;
  const std::size_t sources = 2;
  m.size = unknowns + sources;
  m.nodes = nodes;
  m.a.assign(m.size * m.size, 0);
  m.rhs.assign(m.size, 0);
  std::vector<std::size_t> order(nodes);
  for (std::size_t i = 0; i < nodes; ++i) order[i] = i;
  std::shuffle(order.begin() + 1, order.end(), random);
  auto index = [&](std::size_t node) { return node == 0 ? NONE : order[node] - 1; };
  auto at = [&](std::size_t r, std::size_t c) -> double& { return m.a[r * m.size + c]; };
  const double ohms[] = {120, 220, 330, 390, 1000, 4700};
  auto part = [&](std::size_t from, std::size_t to) {
    const bool closedSwitch = static_cast<int>(random() % 100) < switchPercent;
    const double r = closedSwitch ? 0 : ohms[random() % 6];
    // As the solver stamps them.
    const double g = closedSwitch ? 1 / CLOSED_SWITCH_RESISTANCE : 1 / r;
    const std::size_t a = index(from);
    const std::size_t b = index(to);
    if (a != NONE) at(a, a) += g;
    if (b != NONE) at(b, b) += g;
    if (a != NONE && b != NONE) {
      at(a, b) -= g;
      at(b, a) -= g;
    }
    m.branches.push_back({a, b, g, r});
  };
  for (std::size_t j = 1; j < nodes; ++j) {
    part(j - 1 - std::min<std::size_t>(j - 1, random() % 20), j);
  }
  for (std::size_t extra = 0; extra < nodes / 3; ++extra) {
    const std::size_t from = random() % nodes;
    const std::size_t to = std::min(nodes - 1, from + 1 + random() % 10);
    if (random() % 8 == 0) {
      // A current source of a milliampere from `from` into `to`.
      if (index(from) != NONE) m.rhs[index(from)] -= 0.001;
      m.rhs[index(to)] += 0.001;
      m.injections.push_back({index(from), index(to), 0.001});
    } else {
      part(from, to);
    }
  }
  // Batteries of 9 V and 5 V from the reference to node 1 and to a node further on.
  const std::size_t plus[] = {1, nodes / 2};
  const double volts[] = {9, 5};
  for (std::size_t k = 0; k < sources; ++k) {
    const std::size_t r = unknowns + k;
    at(index(plus[k]), r) += 1;
    at(r, index(plus[k])) += 1;
    m.rhs[r] = volts[k];
    m.sources.push_back({index(plus[k]), r, volts[k]});
  }
  return m;
}

// Dense LU with partial pivoting, then refinement with the residual summed in type T: with T
// double this is what LAPACK's dgesv and dgerfs give; with long double it is the reference.
template <typename T>
std::vector<double> refinedDenseSolve(const CircuitMatrix& m, int steps) {
  const std::size_t n = m.size;
  std::vector<double> lu = m.a;
  std::vector<std::size_t> perm(n);
  for (std::size_t i = 0; i < n; ++i) perm[i] = i;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      if (std::fabs(lu[i * n + k]) > std::fabs(lu[pivot * n + k])) pivot = i;
    }
    if (pivot != k) {
      std::swap_ranges(lu.begin() + static_cast<std::ptrdiff_t>(k * n),
                       lu.begin() + static_cast<std::ptrdiff_t>((k + 1) * n),
                       lu.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      std::swap(perm[k], perm[pivot]);
    }
    std::size_t end = n;
    while (end > k + 1 && lu[k * n + end - 1] == 0) --end;
    for (std::size_t i = k + 1; i < n; ++i) {
      double& lik = lu[i * n + k];
      if (lik == 0) continue;
      lik /= lu[k * n + k];
      for (std::size_t j = k + 1; j < end; ++j) lu[i * n + j] -= lik * lu[k * n + j];
    }
  }
  auto solveWith = [&](std::vector<double> b) {
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
      double sum = b[perm[i]];
      for (std::size_t j = 0; j < i; ++j) sum -= lu[i * n + j] * y[j];
      y[i] = sum;
    }
    for (std::size_t i = n; i-- > 0;) {
      double sum = y[i];
      for (std::size_t j = i + 1; j < n; ++j) sum -= lu[i * n + j] * y[j];
      y[i] = sum / lu[i * n + i];
    }
    return y;
  };
  std::vector<double> x = solveWith(m.rhs);
  for (int step = 0; step < steps; ++step) {
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i) {
      T sum = m.rhs[i];
      for (std::size_t j = 0; j < n; ++j) sum -= static_cast<T>(m.a[i * n + j]) * x[j];
      r[i] = static_cast<double>(sum);
    }
    const std::vector<double> d = solveWith(r);
    for (std::size_t i = 0; i < n; ++i) x[i] += d[i];
  }
  return x;
}

struct Errors {
  double volts = 0;  // worst node-voltage error over the largest voltage
  double amps = 0;   // worst branch-current error over the largest current
};

inline Errors errorsOf(const CircuitMatrix& m, const std::vector<double>& x,
                       const std::vector<double>& exact) {
  auto volts = [](const std::vector<double>& v, std::size_t i) { return i == NONE ? 0 : v[i]; };
  double voltScale = 0;
  double voltError = 0;
  for (std::size_t i = 0; i + 1 < m.nodes; ++i) {
    voltScale = std::max(voltScale, std::fabs(exact[i]));
    voltError = std::max(voltError, std::fabs(x[i] - exact[i]));
  }
  double ampScale = 0;
  double ampError = 0;
  for (const Branch& branch : m.branches) {
    const double exactAmps = branch.g * (volts(exact, branch.a) - volts(exact, branch.b));
    const double amps = branch.g * (volts(x, branch.a) - volts(x, branch.b));
    ampScale = std::max(ampScale, std::fabs(exactAmps));
    ampError = std::max(ampError, std::fabs(amps - exactAmps));
  }
  return {voltError / voltScale, ampError / ampScale};
}

}  // namespace sparkbench::testing
