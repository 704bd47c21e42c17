// Solver and graph-builder timings on generated circuits: resistor ladders and grids fed by a
// battery, with an LED in place of every tenth resistor; stars of 10,000 branches on one battery
// (resistor pairs, or a resistor and an LED each); the UUID ladder is the ladder with component ids
// of the workbench's own kind. "Solve" starts from nothing each time, as a one-off caller does;
// "TickSolve" keeps the circuit's cache, as the simulation tick does. The Dense/Klu pair times one
// factorization and solve of the same circuit matrix both ways, which is where the dense limit
// comes from.
#include "lib/simulation/solver.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/linearSystem.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solveCache.hpp"
#include "lib/simulation/sparseLu.hpp"

namespace sparkbench {
namespace {

constexpr std::size_t NONE_ROW = static_cast<std::size_t>(-1);

// One part between two junctions; a junction is a group of terminals joined by wires.
struct Edge {
  const char* type;
  int from;
  int to;
};

// Component ids as the workbench makes them: 36-character version-4 UUIDs, too long to be kept
// inside the string. These are made from the part's number, so every run solves the same circuit.
std::string uuidLikeId(std::size_t number) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::uint64_t state = 0x9e3779b97f4a7c15ull * (number + 1);
  std::string id;
  for (std::size_t i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    state ^= state >> 29;
    state *= 0xbf58476d1ce4e5b9ull;
    id += i == 12 ? '4' : HEX[(state >> 60) & 15];
  }
  return id;
}

std::string shortId(std::size_t number) {
  return "c" + std::to_string(number);
}

Circuit fromEdges(const std::vector<Edge>& edges, std::string (*idOf)(std::size_t) = shortId) {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  std::vector<std::string> lastTerminalAt;
  auto attach = [&](int junction, const std::string& terminal) {
    if (static_cast<std::size_t>(junction) >= lastTerminalAt.size()) {
      lastTerminalAt.resize(static_cast<std::size_t>(junction) + 1);
    }
    std::string& last = lastTerminalAt[static_cast<std::size_t>(junction)];
    if (!last.empty()) {
      wires.push_back(
          std::make_shared<Wire>(Wire{"w" + std::to_string(wires.size()), last, terminal}));
    }
    last = terminal;
  };
  for (const auto& edge : edges) {
    auto component =
        std::make_shared<Component>(*createComponent(idOf(components.size()), edge.type, 0, 0));
    if (std::string(edge.type) == "resistor") component->properties["resistance"] = 220;
    attach(edge.from, component->terminals[0].id);
    attach(edge.to, component->terminals[1].id);
    components.push_back(std::move(component));
  }
  return Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
}

// Parts that reach a new junction are resistors, so an LED that stays off leaves no junction
// floating.
const char* loadType(std::size_t index, bool reachesNewJunction) {
  return index % 10 == 9 && !reachesNewJunction ? "led" : "resistor";
}

// A battery from junction 0 (minus) to 1, then series resistors along the top rail and shunts
// from each rail junction back to junction 0.
std::vector<Edge> ladderEdges(int parts) {
  std::vector<Edge> edges = {{"battery", 0, 1}};
  int rail = 1;
  int next = 2;
  while (static_cast<int>(edges.size()) < parts) {
    if (static_cast<int>(edges.size()) + 1 < parts) {
      edges.push_back({loadType(edges.size(), true), rail, next});
      rail = next++;
    }
    edges.push_back({loadType(edges.size(), false), rail, 0});
  }
  return edges;
}
Circuit ladder(int parts) {
  return fromEdges(ladderEdges(parts));
}
// The same ladder with the workbench's own kind of component ids.
Circuit uuidLadder(int parts) {
  return fromEdges(ladderEdges(parts), uuidLikeId);
}

// A square-ish grid of junctions joined by parts row by row, with the battery across it.
Circuit grid(int parts) {
  const int width = std::max(2, static_cast<int>(std::ceil(std::sqrt(parts / 2.0))));
  std::vector<Edge> edges;
  int last = 0;
  auto add = [&](int from, int to) {
    if (static_cast<int>(edges.size()) + 1 >= parts) return;
    edges.push_back({loadType(edges.size() + 1, to > last), from, to});
    last = std::max(last, to);
  };
  for (int row = 0; static_cast<int>(edges.size()) + 1 < parts; ++row) {
    for (int col = 0; col + 1 < width; ++col) add(row * width + col, row * width + col + 1);
    for (int col = 0; col < width; ++col) add(row * width + col, (row + 1) * width + col);
  }
  edges.insert(edges.begin(), Edge{"battery", last, 0});
  return fromEdges(edges);
}

// A battery from junction 0 (minus) to 1 and `branches` branches from 1 back to 0, each two
// resistors in series, or a resistor and a red LED.
Circuit star(int branches, const char* second) {
  std::vector<Edge> edges = {{"battery", 0, 1}};
  for (int b = 0; b < branches; ++b) {
    edges.push_back({"resistor", 1, 2 + b});
    edges.push_back({second, 2 + b, 0});
  }
  return fromEdges(edges);
}
Circuit resistorStar(int parts) {
  return star(parts / 2, "resistor");
}
Circuit ledStar(int parts) {
  return star(parts / 2, "led");
}

void checkConverges(benchmark::State& state, const Circuit& circuit) {
  const SolveResult check = solveCircuit(circuit);
  if (!check.converged) state.SkipWithError(check.error.value_or("not converged").c_str());
  state.counters["parts"] = static_cast<double>(circuit.components->size());
}

void solve(benchmark::State& state, Circuit (*make)(int)) {
  const Circuit circuit = make(static_cast<int>(state.range(0)));
  checkConverges(state, circuit);
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(circuit));
}

// The tick's path: the same lists every time, so the graph and the systems are kept.
void tickSolve(benchmark::State& state, Circuit (*make)(int)) {
  const Circuit circuit = make(static_cast<int>(state.range(0)));
  checkConverges(state, circuit);
  SolveCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(circuit, {}, cache));
}

void BM_SolveLadder(benchmark::State& state) {
  solve(state, ladder);
}
void BM_SolveUuidLadder(benchmark::State& state) {
  solve(state, uuidLadder);
}
void BM_TickSolveUuidLadder(benchmark::State& state) {
  tickSolve(state, uuidLadder);
}
void BM_SolveGrid(benchmark::State& state) {
  solve(state, grid);
}
void BM_SolveStar(benchmark::State& state) {
  solve(state, resistorStar);
}
void BM_SolveLedStar(benchmark::State& state) {
  solve(state, ledStar);
}
void BM_TickSolveLadder(benchmark::State& state) {
  tickSolve(state, ladder);
}
void BM_TickSolveGrid(benchmark::State& state) {
  tickSolve(state, grid);
}
void BM_TickSolveStar(benchmark::State& state) {
  tickSolve(state, resistorStar);
}
void BM_TickSolveLedStar(benchmark::State& state) {
  tickSolve(state, ledStar);
}

// The first system the solver builds for a ladder or grid (diodes off), in its unknown order:
// node voltages by the textual order of their ids, the battery's minus side as the reference,
// then the battery's current.
struct Matrix {
  std::size_t size = 0;
  std::vector<std::pair<std::size_t, std::size_t>> entries;
  std::vector<double> values;  // one per entry
  std::vector<double> rhs;
};

Matrix firstSystem(const Circuit& circuit) {
  const NodeMap nodes = assignNodes(circuit);
  const std::size_t reference = nodes.terminalNodes(0)[0];
  std::vector<std::pair<std::string, std::size_t>> keyed;
  for (std::size_t node = 0; node < nodes.nodeCount; ++node) {
    if (node != reference) keyed.emplace_back(std::to_string(node), node);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> row(nodes.nodeCount, NONE_ROW);
  for (std::size_t i = 0; i < keyed.size(); ++i) row[keyed[i].second] = i;
  Matrix m;
  m.size = keyed.size() + 1;
  m.rhs.assign(m.size, 0);
  auto add = [&](std::size_t r, std::size_t c, double v) {
    if (r == NONE_ROW || c == NONE_ROW) return;
    m.entries.emplace_back(r, c);
    m.values.push_back(v);
  };
  const std::size_t source = m.size - 1;
  for (std::size_t c = 0; c < circuit.components->size(); ++c) {
    const Component& part = *(*circuit.components)[c];
    const std::size_t a = row[nodes.terminalNodes(c)[0]];
    const std::size_t b = row[nodes.terminalNodes(c)[1]];
    if (part.type == "battery") {
      add(b, source, 1);
      add(source, b, 1);
      add(a, source, -1);
      add(source, a, -1);
      m.rhs[source] = numberProperty(part, "voltage", 0);
    } else if (part.type == "resistor") {
      const double g = 1 / numberProperty(part, "resistance", 1);
      add(a, a, g);
      add(b, b, g);
      add(a, b, -g);
      add(b, a, -g);
    }
  }
  return m;
}

void denseElimination(benchmark::State& state, Circuit (*make)(int)) {
  const Matrix m = firstSystem(make(static_cast<int>(state.range(0))));
  std::vector<double> matrix(m.size * m.size);
  std::vector<double> rhs;
  std::vector<double> x(m.size);
  for (auto _ : state) {
    std::fill(matrix.begin(), matrix.end(), 0);
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
      matrix[m.entries[i].first * m.size + m.entries[i].second] += m.values[i];
    }
    rhs = m.rhs;
    if (!solveDenseInPlace(matrix, rhs, x)) state.SkipWithError("singular");
  }
  state.counters["unknowns"] = static_cast<double>(m.size);
}

// Factors afresh every time (two value sets in turn, one kept factorization); the ordering is
// kept, as it is while a circuit stays the same.
void kluFactorAndSolve(benchmark::State& state, Circuit (*make)(int)) {
  const Matrix m = firstSystem(make(static_cast<int>(state.range(0))));
  std::vector<std::size_t> positions;
  SparseLu lu(compressPattern(m.size, m.entries, positions), 1);
  std::vector<double> values[2];
  for (int set = 0; set < 2; ++set) {
    values[set].assign(lu.entryCount(), 0);
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
      values[set][positions[i]] += m.values[i] * (set == 0 ? 1 : 1.5);
    }
  }
  std::vector<double> rhs;
  int turn = 0;
  for (auto _ : state) {
    rhs = m.rhs;
    if (!lu.solve(values[turn], rhs)) state.SkipWithError("singular");
    turn = 1 - turn;
  }
  state.counters["unknowns"] = static_cast<double>(m.size);
}

void BM_DenseLadder(benchmark::State& state) {
  denseElimination(state, ladder);
}
void BM_KluLadder(benchmark::State& state) {
  kluFactorAndSolve(state, ladder);
}
void BM_DenseGrid(benchmark::State& state) {
  denseElimination(state, grid);
}
void BM_KluGrid(benchmark::State& state) {
  kluFactorAndSolve(state, grid);
}

void BM_BuildGraph(benchmark::State& state) {
  const Circuit circuit = ladder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(buildGraph(circuit));
}

// The first solve of a circuit, with nothing kept (the cold solve), beside the tick's solve
// with everything kept.
BENCHMARK(BM_SolveLadder)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveUuidLadder)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickSolveUuidLadder)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveGrid)->Arg(10)->Arg(30)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickSolveLadder)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickSolveGrid)->Arg(10)->Arg(30)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveStar)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveLedStar)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickSolveStar)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickSolveLedStar)->Arg(20000)->Unit(benchmark::kMillisecond);
// System sizes around the dense limit: a ladder of N parts has about N / 2 unknowns, a grid a
// little more.
BENCHMARK(BM_DenseLadder)->DenseRange(40, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KluLadder)->DenseRange(40, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseGrid)->DenseRange(40, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KluGrid)->DenseRange(40, 400, 40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGraph)->Arg(30)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sparkbench
