// How long the program takes from being started to showing its canvas with the stored circuit,
// on the X server of DISPLAY (run it under scripts/with-xvfb.sh): an empty store, and a stored
// project of 20,000 parts wired as a star (10,000 branches on one battery) or as a ladder.
// Each iteration starts the real program on a fresh copy of the store and ends it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "e2e/workbench.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

using namespace sparkbench::testing;

// Parts in rows of 100, 80 px apart; part i spans junctions `from` and `to` of the topology, and
// each junction's terminals are wired one to the next.
struct Edge {
  const char* type;
  int from;
  int to;
};

Json circuitOf(const std::vector<Edge>& edges) {
  std::vector<ComponentPtr> parts;
  std::vector<WirePtr> wires;
  std::vector<std::string> lastAt;
  auto attach = [&](int junction, const std::string& terminal) {
    if (static_cast<std::size_t>(junction) >= lastAt.size()) lastAt.resize(junction + 1);
    std::string& last = lastAt[static_cast<std::size_t>(junction)];
    if (!last.empty()) {
      wires.push_back(
          std::make_shared<const Wire>(Wire{"w" + std::to_string(wires.size()), last, terminal}));
    }
    last = terminal;
  };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    ComponentPtr part = createComponent("c" + std::to_string(i), edges[i].type,
                                        40 + 80 * static_cast<double>(i % 100),
                                        40 + 80 * static_cast<double>(i / 100));
    attach(edges[i].from, part->terminals[0].id);
    attach(edges[i].to, part->terminals[1].id);
    parts.push_back(std::move(part));
  }
  return circuitToJson(
      Circuit{makeComponentList(std::move(parts)), makeWireList(std::move(wires))});
}

Json star(int parts) {
  std::vector<Edge> edges = {{"battery", 0, 1}};
  for (int b = 0; static_cast<int>(edges.size()) < parts; ++b) {
    edges.push_back({"resistor", 1, 2 + b});
    edges.push_back({"resistor", 2 + b, 0});
  }
  return circuitOf(edges);
}

// Series resistors along a rail from the battery, each rail junction shunted back to its minus
// through a resistor, or through an LED at every tenth.
Json ladder(int parts) {
  std::vector<Edge> edges = {{"battery", 0, 1}};
  int rail = 1;
  int next = 2;
  while (static_cast<int>(edges.size()) < parts) {
    if (static_cast<int>(edges.size()) + 1 < parts) {
      edges.push_back({"resistor", rail, next});
      rail = next++;
    }
    edges.push_back({edges.size() % 10 == 9 ? "led" : "resistor", rail, 0});
  }
  return circuitOf(edges);
}

// The canvas sits in the middle of the window: its first frame is white with the grid, and
// with a stored circuit the parts' ink is on it.
bool canvasShown(const Picture& middle, bool withParts) {
  int white = 0, ink = 0;
  for (int y = 0; y < middle.height(); y += 2) {
    for (int x = 0; x < middle.width(); x += 2) {
      const Pixel p = middle.at(x, y);
      if (p == Pixel{255, 255, 255}) ++white;
      if (p.r + p.g + p.b < 300) ++ink;
    }
  }
  return white > 2000 && (!withParts || ink > 200);
}

void firstPaint(benchmark::State& state, const Json* circuit) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X display: run it under scripts/with-xvfb.sh");
    return;
  }
  // One connection for the whole run: the test X server ends when its last client goes.
  static Screen screen;
  for (auto _ : state) {
    TempHome home;
    if (circuit) seedCircuit(home, *circuit);
    const auto start = std::chrono::steady_clock::now();
    RunningProgram program(home);
    const WindowId window = screen.waitForWindow("Sparkbench");
    const bool shown =
        window != 0 && waitUntil([&] {
          const auto [width, height] = screen.size(window);
          return canvasShown(screen.picture(window, width / 2 - 300, height / 2 - 200, 600, 400),
                             circuit != nullptr);
        });
    const auto end = std::chrono::steady_clock::now();
    if (!shown) {
      state.SkipWithError("the canvas never showed the circuit");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    screen.requestClose(window);
    program.waitForExit(std::chrono::seconds(30));
  }
}

void BM_FirstPaintEmptyStore(benchmark::State& state) {
  firstPaint(state, nullptr);
}
void BM_FirstPaintStar20000(benchmark::State& state) {
  static const Json circuit = star(20000);
  firstPaint(state, &circuit);
}
void BM_FirstPaintLadder20000(benchmark::State& state) {
  static const Json circuit = ladder(20000);
  firstPaint(state, &circuit);
}
BENCHMARK(BM_FirstPaintEmptyStore)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintStar20000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaintLadder20000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
