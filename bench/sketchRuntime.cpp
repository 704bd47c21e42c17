// Speed of the sketch virtual machine and the board functions, measured one tick at a time.
#include "lib/runtime/sketchRuntime.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace sparkbench {
namespace {

constexpr int LOOP_ITERATIONS = 199000;

// One loop pass of 199,000 iterations, each with integer arithmetic, a comparison and a
// function call, all in one resume (just under the step limit).
void BM_ArithmeticLoopPass(benchmark::State& state) {
  SketchRuntime runtime(R"(
long total = 0;
long addScaled(long a, long b) { return a + b * 3; }
void setup() {}
void loop() {
  for (long i = 0; i < 199000; i++) {
    total = addScaled(total, i);
    if (total > 1000000) total = total - 1000000;
  }
}
)");
  double now = 0;
  runtime.tick(now, {});  // setup
  for (auto _ : state) {
    now += 100;
    const SketchTickResult r = runtime.tick(now, {});
    benchmark::DoNotOptimize(r);
    if (r.error) state.SkipWithError(r.error->c_str());
  }
  state.SetItemsProcessed(state.iterations() * LOOP_ITERATIONS);
}
BENCHMARK(BM_ArithmeticLoopPass)->Unit(benchmark::kMillisecond);

// The tick that ends an endless loop at the step limit (200,001 iterations).
void BM_StepLimitFault(benchmark::State& state) {
  const std::string sketch = "void loop() { long n = 0; while (true) { n = n + 1; } }";
  for (auto _ : state) {
    state.PauseTiming();
    SketchRuntime runtime(sketch);
    runtime.tick(0, {});
    state.ResumeTiming();
    const SketchTickResult r = runtime.tick(100, {});
    benchmark::DoNotOptimize(r);
    if (!r.error) state.SkipWithError("no step-limit fault");
  }
}
BENCHMARK(BM_StepLimitFault)->Unit(benchmark::kMillisecond);

// A full screen redrawn and shown each pass: eight lines of 21 characters, 64 lines, and
// display.display().
void BM_FullScreenFrame(benchmark::State& state) {
  SketchRuntime runtime(R"(
void setup() { display.begin(); }
void loop() {
  display.clearDisplay();
  display.setCursor(0, 0);
  for (int row = 0; row < 8; row++) {
    display.println("0123456789abcdefghijk");
  }
  for (int y = 0; y < 64; y++) {
    display.drawLine(0, y, 127, 63 - y, SSD1306_WHITE);
  }
  display.display();
}
)");
  double now = 0;
  runtime.tick(now, {});
  for (auto _ : state) {
    now += 100;
    const SketchTickResult r = runtime.tick(now, {});
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(runtime.getOledFramebuffer());
  }
}
BENCHMARK(BM_FullScreenFrame)->Unit(benchmark::kMicrosecond);

// The cost of setCode when the text is unchanged, paid at every tick.
void BM_UnchangedSetCode(benchmark::State& state) {
  std::string sketch(4000, ' ');
  sketch += "void setup() {}\nvoid loop() { delay(1000); }\n";
  SketchRuntime runtime(sketch);
  for (auto _ : state) runtime.setCode(sketch);
}
BENCHMARK(BM_UnchangedSetCode);

}  // namespace
}  // namespace sparkbench
