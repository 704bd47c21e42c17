// The plot panel at full load: three parts over 300 samples (the whole time-travel history),
// each with its current and its voltage, drawn into a 960 x 200 image with the scrub marker.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>

#include "lib/records/catalogue.hpp"
#include "ui/plotDrawing.hpp"
#include "ui/plotModel.hpp"

namespace sparkbench {
namespace {

PlotModel benchModel() {
  PlotModel model;
  model.spanMs = 30000;
  for (int k = 0; k < 300; ++k) model.tMs.push_back(100.0 * k);
  for (int part = 0; part < 3; ++part) {
    PlotPart plotted{"Part " + std::to_string(part + 1), false, {}, {}, {}};
    for (int k = 0; k < 300; ++k) {
      // A blink, a slow swing and a noisy level: many edges and no two equal neighbours.
      const double value = part == 0   ? (k / 10) % 2 * 0.0065
                           : part == 1 ? 0.004 * std::sin(k / 15.0)
                                       : 0.002 + 0.0005 * ((k * 7919) % 13);
      plotted.current.push_back(value);
      plotted.voltage.push_back(value * 220);
    }
    model.parts.push_back(std::move(plotted));
  }
  model.scrubTMs = 12000;
  return model;
}

void BM_DrawPlot(benchmark::State& state) {
  constexpr int WIDTH = 960;
  constexpr int HEIGHT = 200;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, WIDTH, HEIGHT);
  auto cr = Cairo::Context::create(surface);
  const PlotModel model = benchModel();
  drawPlot(cr, model, WIDTH, HEIGHT);  // the first frame fills the text cache
  for (auto _ : state) {
    drawPlot(cr, model, WIDTH, HEIGHT);
    surface->flush();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawPlot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the panel does before drawing: reading three parts out of a full history of a circuit of
// 40 resistors in a chain, every solve holding all its nodes and currents.
void BM_PlotModelFromHistory(benchmark::State& state) {
  std::vector<ComponentPtr> parts;
  std::vector<WirePtr> wires;
  for (int i = 0; i < 40; ++i) {
    parts.push_back(createComponent("r" + std::to_string(i), "resistor", 80.0 * i, 0));
    if (i > 0) {
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(i), parts[i - 1]->terminals[1].id, parts[i]->terminals[0].id}));
    }
  }
  const Graph graph = buildGraph(Circuit{makeComponentList(parts), makeWireList(wires)});
  std::vector<SnapshotPtr> snapshots;
  for (int k = 0; k < 300; ++k) {
    auto solve = std::make_shared<SolveResult>();
    for (std::size_t n = 0; n < graph.nodeCount; ++n)
      solve->nodeVoltages[nodeName(n)] = 0.1 * n + k;
    for (const ComponentPtr& part : parts) solve->branchCurrents[part->id] = 0.001 * k;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->tMs = 100.0 * k;
    snapshot->solveResult = solve;
    snapshots.push_back(snapshot);
  }
  const std::vector<std::string> ids = {"r3", "r17", "r39"};
  for (auto _ : state) {
    PlotModel model = buildPlotModel(snapshots, 120, graph, ids, 30000);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_PlotModelFromHistory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sparkbench
