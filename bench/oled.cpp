// Speed of the OLED drawing primitives, including figures far outside the display.
#include <benchmark/benchmark.h>

#include <limits>

#include "lib/runtime/oledFramebuffer.hpp"

namespace sparkbench {
namespace {

// The drawing benchmarks repeat one call on a framebuffer made once before the timing, so from the
// second pass on a figure is drawn over its own result. Handing the pixel pointer to DoNotOptimize
// keeps the drawing from being optimized away. The last benchmark times copying instead.
void BM_FillScreen(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    fillOledRect(fb, 0, 0, OLED_WIDTH, OLED_HEIGHT, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_FillScreen);

// Spans -500000 to 500000 both ways, so it covers the whole display, as BM_FillScreen does.
void BM_HugeFill(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    fillOledRect(fb, -500000, -500000, 1e6, 1e6, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_HugeFill);

void BM_DiagonalLine(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    drawOledLine(fb, 0, 0, 127, 63, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_DiagonalLine);

// At x = 0 this line is at y = 5e10, so it misses the display although its bounding box contains
// it.
void BM_FarLine(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    drawOledLine(fb, -1e12, -3e11, 1e12, 4e11, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_FarLine);

void BM_Circle(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    drawOledCircle(fb, 64, 32, 30, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_Circle);

// The circle's top is at y = 1000032 - 1000000 = 32, so a nearly flat arc crosses the display.
void BM_HugeCircle(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (auto _ : state) {
    drawOledCircle(fb, 64, 1e6 + 32, 1e6, true);
    benchmark::DoNotOptimize(fb.pixels.data());
  }
}
BENCHMARK(BM_HugeCircle);

// The eight text commands, at y = 0 to 56, are added before the timing; destroying each copy is
// timed too.
void BM_Clone(benchmark::State& state) {
  OledFramebuffer fb = createOledFramebuffer();
  for (int i = 0; i < 8; ++i)
    fb.textCommands.push_back({0, i * 8.0, "0123456789abcdefghijk", 1, true});
  for (auto _ : state) benchmark::DoNotOptimize(cloneOledFramebuffer(fb));
}
BENCHMARK(BM_Clone);

}  // namespace
}  // namespace sparkbench
