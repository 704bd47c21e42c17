// What one pointer event over the canvas costs in finding what lies under it, with N parts in
// rows each wired to the next: walking every part and wire, as the canvas did, against its
// grid of buckets, warm (the circuit unchanged since the last event) and right after a change.
#include <benchmark/benchmark.h>

#include "lib/records/catalogue.hpp"
#include "ui/canvasHitIndex.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench {
namespace {

struct Circuit {
  ComponentList components;
  WireList wires;
};

Circuit rows(int count) {
  static const char* types[] = {"battery", "resistor", "led", "switch", "diode", "motor"};
  std::vector<ComponentPtr> parts;
  std::vector<WirePtr> wires;
  for (int i = 0; i < count; ++i) {
    parts.push_back(createComponent("p" + std::to_string(i), types[i % 6], 40 + 80 * (i % 100),
                                    40 + 80 * (i / 100)));
    if (i > 0) {
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(i), parts[i - 1]->terminals[1].id, parts[i]->terminals[0].id}));
    }
  }
  return {makeComponentList(std::move(parts)), makeWireList(std::move(wires))};
}

// Points over the canvas's corner: on parts, on terminals, on wires and between them.
CanvasPoint pointOf(int i) {
  return {3.0 + (i * 37) % 957, 5.0 + (i * 53) % 635};
}

// A press as the canvas answers it: a terminal, else the top-most part, else a wire.
void BM_PressByWalking(benchmark::State& state) {
  const Circuit circuit = rows(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const CanvasPoint p = pointOf(i++);
    auto terminal = findTerminalAt(*circuit.components, p.x, p.y);
    benchmark::DoNotOptimize(terminal);
    if (terminal) continue;
    bool onPart = false;
    for (auto it = circuit.components->rbegin(); it != circuit.components->rend(); ++it) {
      if (hitTestComponent(**it, p.x, p.y)) {
        onPart = true;
        break;
      }
    }
    if (onPart) continue;
    auto wire = findWireAt(*circuit.components, *circuit.wires, p.x, p.y);
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_PressByWalking)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void pressIndexed(CanvasHitIndex& index, const Circuit& circuit, CanvasPoint p) {
  auto terminal = index.terminalAt(circuit.components, p.x, p.y);
  benchmark::DoNotOptimize(terminal);
  if (terminal) return;
  if (index.componentAt(circuit.components, p.x, p.y)) return;
  auto wire = index.wireAt(circuit.components, circuit.wires, p.x, p.y);
  benchmark::DoNotOptimize(wire);
}

void BM_PressIndexed(benchmark::State& state) {
  const Circuit circuit = rows(static_cast<int>(state.range(0)));
  CanvasHitIndex index;
  int i = 0;
  for (auto _ : state) pressIndexed(index, circuit, pointOf(i++));
}
BENCHMARK(BM_PressIndexed)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The first press after an edit: the buckets are laid again for the new lists.
void BM_PressIndexedAfterAChange(benchmark::State& state) {
  const Circuit circuit = rows(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    CanvasHitIndex index;
    pressIndexed(index, circuit, pointOf(i++));
  }
}
BENCHMARK(BM_PressIndexedAfterAChange)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
