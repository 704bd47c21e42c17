// Solver and graph-builder timings on generated circuits: resistor ladders and grids fed by a
// battery, with an LED in place of every tenth resistor.
#include "lib/simulation/solver.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

#include "lib/circuit/records/catalogue.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {
namespace {

// One part between two junctions; a junction is a group of terminals joined by wires.
struct Edge {
  const char* type;
  int from;
  int to;
};

Circuit fromEdges(const std::vector<Edge>& edges) {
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
    auto component = std::make_shared<Component>(
        *createComponent("c" + std::to_string(components.size()), edge.type, 0, 0));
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
Circuit ladder(int parts) {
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
  return fromEdges(edges);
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

void solve(benchmark::State& state, Circuit (*make)(int)) {
  const Circuit circuit = make(static_cast<int>(state.range(0)));
  const SolveResult check = solveCircuit(circuit);
  if (!check.converged) state.SkipWithError(check.error.value_or("not converged").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(solveCircuit(circuit));
  state.counters["parts"] = static_cast<double>(circuit.components->size());
}

void BM_SolveLadder(benchmark::State& state) {
  solve(state, ladder);
}
void BM_SolveGrid(benchmark::State& state) {
  solve(state, grid);
}

void BM_BuildGraph(benchmark::State& state) {
  const Circuit circuit = ladder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(buildGraph(circuit));
}

BENCHMARK(BM_SolveLadder)->Arg(10)->Arg(30)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveGrid)->Arg(10)->Arg(30)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGraph)->Arg(30)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sparkbench
