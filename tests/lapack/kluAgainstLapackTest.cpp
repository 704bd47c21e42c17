// The large-circuit solve against LAPACK's expert driver (dgesvx: equilibration, partial
// pivoting and iterative refinement) on random circuits with closed switches: KLU's worst error
// over scale stays within 10 times LAPACK's, on the matrix alone and through solveCircuit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "support/linearSystem.hpp"
#include "support/partsBuilder.hpp"
#include "support/randomCircuitMatrix.hpp"

// Solves the same random circuit matrices in several ways and measures each answer against a long
// double reference. For each matrix, lapackSolve sets the error bounds, then solveLinearSystem
// with KLU storage must keep within them. After that recordsOf rebuilds the matrix as parts and
// wires for solveCircuit, and voltagesOf and currentErrorOf bring its results back into the
// matrix's order. RecordsCircuit ties the two forms together: its vectors are indexed by the
// matrix's own node and branch numbers, so they must be filled in that order.
extern "C" void dgesvx_(const char* fact, const char* trans, const int* n, const int* nrhs,
                        double* a, const int* lda, double* af, const int* ldaf, int* ipiv,
                        char* equed, double* r, double* c, double* b, const int* ldb, double* x,
                        const int* ldx, double* rcond, double* ferr, double* berr, double* work,
                        int* iwork, int* info);

namespace sparkbench {
namespace {

using namespace testing;

// Rounding of a well-solved system: errors at this level are noise in either solver.
constexpr double FLOOR = 1e-15;

// Works on copies of the matrix and right-hand side, because dgesvx may overwrite both with their
// equilibrated forms, while the caller still needs m for the other solvers.
std::vector<double> lapackSolve(const CircuitMatrix& m) {
  const int n = static_cast<int>(m.size);
  const int one = 1;
  std::vector<double> a(m.size * m.size);  // column-major
  for (std::size_t i = 0; i < m.size; ++i) {
    // The matrix is stored by rows and Fortran reads by columns: of a 4 by 4 matrix, row 1, column
    // 2 moves from index 6 to index 9.
    for (std::size_t j = 0; j < m.size; ++j) a[j * m.size + i] = m.a[i * m.size + j];
  }
  // dgesvx requires 4n doubles and n integers of workspace; af receives the factors.
  std::vector<double> af(a.size()), r(m.size), c(m.size), b = m.rhs, x(m.size), work(4 * m.size);
  std::vector<int> ipiv(m.size), iwork(m.size);
  char equed = 'N';
  double rcond = 0, ferr = 0, berr = 0;
  int info = 0;
  // "E" equilibrates where needed and then factors, "N" solves with the matrix untransposed. x
  // comes back for the unscaled system, so r and c need not be applied to it.
  dgesvx_("E", "N", &n, &one, a.data(), &n, af.data(), &n, ipiv.data(), &equed, r.data(), c.data(),
          b.data(), &n, x.data(), &n, &rcond, &ferr, &berr, work.data(), iwork.data(), &info);
  // Besides an exactly zero pivot, info is also nonzero (n + 1) when the matrix is singular to
  // working precision, so such a matrix fails here too.
  EXPECT_EQ(info, 0) << "LAPACK found the system singular";
  return x;
}

// The matrix's circuit as parts and wires: each unknown of a node is a node, the reference is
// the batteries' minus side.
struct RecordsCircuit {
  Circuit circuit;
  std::vector<std::string> branchIds;       // per branch of the matrix
  std::vector<std::string> terminalOfNode;  // per unknown of a node: a terminal on it
  std::string referenceTerminal;
};

// Needs at least one source: the first battery is added ahead of the others, and its terminal 0
// becomes the reference that the rest is wired to.
RecordsCircuit recordsOf(const CircuitMatrix& m) {
  PartsBuilder b;
  RecordsCircuit out;
  // m.nodes counts the reference as well, so 60 nodes leave 59 entries.
  out.terminalOfNode.assign(m.nodes - 1, "");
  const std::string ground = b.add("battery", {{"voltage", m.sources[0].volts}});
  out.referenceTerminal = b.terminal(ground, 0);
  // The first terminal placed on a node becomes its anchor and later ones are wired to it, so
  // three terminals on a node take two wires. NONE stands for the reference.
  auto place = [&](std::size_t node, const std::string& terminal) {
    if (node == NONE) {
      b.wire(terminal, out.referenceTerminal);
      return;
    }
    std::string& first = out.terminalOfNode[node];
    if (first.empty()) {
      first = terminal;
      return;
    }
    b.wire(terminal, first);
  };
  place(m.sources[0].plus, b.terminal(ground, 1));
  // Starts at 1 because source 0 is already there as the reference battery.
  for (std::size_t k = 1; k < m.sources.size(); ++k) {
    const std::string battery = b.add("battery", {{"voltage", m.sources[k].volts}});
    place(NONE, b.terminal(battery, 0));
    place(m.sources[k].plus, b.terminal(battery, 1));
  }
  for (const Branch& branch : m.branches) {
    // A branch of exactly 0 ohms is a closed switch.
    const std::string id = branch.ohms == 0 ? b.add("switch", {{"closed", true}})
                                            : b.add("resistor", {{"resistance", branch.ohms}});
    place(branch.a, b.terminal(id, 0));
    place(branch.b, b.terminal(id, 1));
    out.branchIds.push_back(id);
  }
  for (const Injection& injection : m.injections) {
    const std::string id = b.add("currentsource", {{"current", injection.amps}});
    place(injection.from, b.terminal(id, 0));
    place(injection.to, b.terminal(id, 1));
  }
  out.circuit = b.circuit();
  return out;
}

// The node voltages (against the reference) and branch currents that solveCircuit gives, laid out
// as the matrix's solution so that errorsOf reads them.
std::vector<double> voltagesOf(const CircuitMatrix& m, const RecordsCircuit& records,
                               const SolveResult& result) {
  // Gives the node id of each terminal, which is the key that the result's voltages are looked up
  // by.
  const Graph graph = buildGraph(records.circuit);
  std::map<std::string, std::string> nodeOfTerminal;
  for (const auto& component : graph.components) {
    for (const Terminal& terminal : component->terminals) {
      if (terminal.nodeId) nodeOfTerminal[terminal.id] = *terminal.nodeId;
    }
  }
  auto volts = [&](const std::string& terminal) {
    const auto it = result.nodeVoltages.find(nodeOfTerminal[terminal]);
    // NaN marks a voltage the result lacks, so that it can't be taken for a real 0 V.
    return it == result.nodeVoltages.end() ? std::nan("") : it->second;
  };
  // Subtracting the reference makes the comparison independent of which node the solver holds at
  // zero: 5 V against a reference at 2 V counts as 3 V.
  const double reference = volts(records.referenceTerminal);
  std::vector<double> x(m.size, 0);
  for (std::size_t i = 0; i + 1 < m.nodes; ++i) {
    // Entries after the node voltages keep their 0, as does a node that no terminal was placed on.
    x[i] = records.terminalOfNode[i].empty() ? 0 : volts(records.terminalOfNode[i]) - reference;
  }
  return x;
}

// Worst error over scale of the currents solveCircuit reports for the matrix's branches.
double currentErrorOf(const CircuitMatrix& m, const RecordsCircuit& records,
                      const SolveResult& result, const std::vector<double>& exact) {
  auto volts = [](const std::vector<double>& v, std::size_t i) { return i == NONE ? 0 : v[i]; };
  double scale = 0;
  double error = 0;
  for (std::size_t k = 0; k < m.branches.size(); ++k) {
    const Branch& branch = m.branches[k];
    // Uses the branch's own g, since 1 / ohms would be infinite for a closed switch.
    const double exactAmps = branch.g * (volts(exact, branch.a) - volts(exact, branch.b));
    const auto it = result.branchCurrents.find(records.branchIds[k]);
    const double amps = it == result.branchCurrents.end() ? std::nan("") : it->second;
    scale = std::max(scale, std::fabs(exactAmps));
    // A missing current becomes an infinite error, because std::max would drop a NaN in second
    // place and hide it.
    error = std::max(error, std::isnan(amps) ? INFINITY : std::fabs(amps - exactAmps));
  }
  return error / scale;
}

TEST(KluAgainstLapack, ClosedSwitchesWithinTenTimesLapacksError) {
  // One seeded generator runs through all the cases, so reordering or adding sizes changes the
  // matrices that follow.
  std::mt19937 random(3500);
  for (const int switchPercent : {25, 50, 90}) {
    for (const std::size_t nodes : {60, 320, 1200, 2999}) {
      SCOPED_TRACE(::testing::Message() << nodes << " nodes, " << switchPercent << "% switches");
      const CircuitMatrix m = randomMatrix(random, nodes, switchPercent);
      const std::vector<double> exact = refinedDenseSolve<long double>(m, 4);
      const Errors lapack = errorsOf(m, lapackSolve(m), exact);
      // The floor keeps the bound reachable when LAPACK happens to be almost exact: an error of
      // 2e-17 still allows 1e-14, while 3e-14 allows 3e-13.
      const double voltBound = 10 * std::max(lapack.volts, FLOOR);
      const double ampBound = 10 * std::max(lapack.amps, FLOOR);

      const auto klu = solveLinearSystem(m.a, m.rhs, Storage::Klu);
      ASSERT_TRUE(klu.has_value());
      const Errors matrix = errorsOf(m, *klu, exact);
      EXPECT_LE(matrix.volts, voltBound);
      EXPECT_LE(matrix.amps, ampBound);

      const RecordsCircuit records = recordsOf(m);
      const SolveResult result = solveCircuit(records.circuit);
      ASSERT_TRUE(result.converged) << result.error.value_or("");
      const Errors circuit = errorsOf(m, voltagesOf(m, records, result), exact);
      EXPECT_LE(circuit.volts, voltBound);
      EXPECT_LE(circuit.amps, ampBound);
      // voltagesOf hands over voltages alone, so the currents that solveCircuit itself reports are
      // compared separately.
      EXPECT_LE(currentErrorOf(m, records, result, exact), ampBound);
    }
  }
}

}  // namespace
}  // namespace sparkbench
