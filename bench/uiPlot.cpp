// The plot panel at full load: three parts over 300 samples (the whole time-travel history),
// each with its current and its voltage, drawn into a 960 x 200 image with the scrub marker.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>

#include "ui/plotDrawing.hpp"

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

}  // namespace
}  // namespace sparkbench
