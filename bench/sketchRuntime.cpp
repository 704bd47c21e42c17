// Speed of the sketch virtual machine and the board functions, measured one tick at a time.
#include "lib/runtime/sketchRuntime.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The three comparison loops: 100,000 iterations per loop pass, one pass per tick. The same
// loops in other languages give the same checksums.
const char* const INTEGER_LOOP = R"(
long total = 0;
long step(long a, long i) { return a + i % 7; }
void loop() {
  for (long i = 0; i < 100000; i++) {
    total = step(total, i);
    if (total > 1000000) total = total - 1000000;
  }
}
)";
const char* const TEXT_LOOP = R"(
long total = 0;
void loop() {
  for (long i = 0; i < 100000; i++) {
    String s = "n" + i;
    total = total + s.length;
  }
}
)";
const char* const FLOAT_LOOP = R"(
double x = 1;
void loop() {
  for (long i = 0; i < 100000; i++) {
    x = x * 1.000001 - 0.5 / 3.0 + 0.25;
  }
}
)";

void loopPasses(benchmark::State& state, const char* sketch) {
  SketchRuntime runtime(sketch);
  double now = 0;
  runtime.tick(now, {});  // setup
  for (auto _ : state) {
    now += 100;
    const SketchTickResult r = runtime.tick(now, {});
    benchmark::DoNotOptimize(r);
    if (r.error) state.SkipWithError(r.error->c_str());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK_CAPTURE(loopPasses, integer, INTEGER_LOOP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loopPasses, text, TEXT_LOOP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loopPasses, float, FLOAT_LOOP)->Unit(benchmark::kMillisecond);

// An array-heavy loop: a 100-element array summed 1,000 times per loop pass (100,000 element
// reads), the pass repeated each tick. bench/arraySum.lua is the same loop in Lua, for
// comparison.
const char* const ARRAY_LOOP = R"(
long values[100];
long total = 0;
void setup() { for (int i = 0; i < 100; i++) values[i] = i; }
void loop() {
  for (int pass = 0; pass < 1000; pass++) {
    long sum = 0;
    for (int i = 0; i < 100; i++) sum += values[i];
    total = sum;
  }
}
)";
BENCHMARK_CAPTURE(loopPasses, array, ARRAY_LOOP)->Unit(benchmark::kMillisecond);

// Sketches that try to make one tick as slow as they can: each tick must stay short, ending
// in the work fault where the sketch asks for too much.
const char* const HOSTILE_LONG_PRINTS = R"(
String s = "x";
void setup() { for (int i = 0; i < 16; i++) s = s + s; }
void loop() { for (long i = 0; i < 199000; i++) display.print(s); }
)";
const char* const HOSTILE_COMMITS = R"(
void setup() { for (int i = 0; i < 4000; i++) { display.setCursor(i % 128, i % 64); display.print("text"); } }
void loop() { for (long i = 0; i < 199000; i++) display.display(); }
)";
const char* const HOSTILE_CIRCLES = R"(
void loop() { for (long i = 0; i < 199000; i++) display.drawCircle(64, 32, 100000, 1); }
)";
const char* const HOSTILE_LINES = R"(
void loop() { for (long i = 0; i < 199000; i++) display.drawLine(-100000, 0, 100000, 63, 1); }
)";
const char* const HOSTILE_TEXT_JOINS = R"(
String s = "x";
String t = "";
void setup() { for (int i = 0; i < 15; i++) s = s + s; }
void loop() { for (long i = 0; i < 199000; i++) t = s + s; }
)";
const char* const HOSTILE_FILLS = R"(
void loop() { for (long i = 0; i < 199000; i++) display.fillScreen(1); }
)";
const char* const HOSTILE_SERIAL = R"(
String s = "x";
void setup() { for (int i = 0; i < 16; i++) s = s + s; }
void loop() { for (long i = 0; i < 199000; i++) Serial.println(s); }
)";
const char* const HOSTILE_STATEMENTS = R"(
long n = 0;
void loop() {
  for (long i = 0; i < 199000; i++) {
    n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1;
    n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1;
    n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1;
    n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1; n = n + 1;
  }
}
)";

// Work that grows with its operands: the length of a long text, comparing long texts, reading
// a number padded with spaces, writing numbers as text, and printing a number per line.
const char* const HOSTILE_LENGTHS = R"(
String s = "x";
long n = 0;
void setup() { for (int i = 0; i < 16; i++) s = s + s; }
void loop() { for (long i = 0; i < 199000; i++) { String t = s + ""; n = t.length; } }
)";
const char* const HOSTILE_COMPARISONS = R"(
String s = "x";
String t = "x";
long n = 0;
void setup() { for (int i = 0; i < 16; i++) { s = s + s; t = t + t; } }
void loop() { for (long i = 0; i < 199000; i++) { if (s == t) n++; if (s < t) n++; } }
)";
const char* const HOSTILE_TEXT_TO_NUMBER = R"(
String s = " ";
long n = 0;
void setup() { for (int i = 0; i < 15; i++) s = s + s; s = s + "7"; }
void loop() { for (long i = 0; i < 199000; i++) n = s * 1; }
)";
const char* const HOSTILE_NUMBER_TO_TEXT = R"(
String t = "";
void loop() { for (long i = 0; i < 199000; i++) t = "" + (i * 0.1); }
)";
const char* const HOSTILE_NUMBER_LINES = R"(
void loop() { for (long i = 0; i < 199000; i++) Serial.println(i); }
)";
// A search for a long needle that almost matches everywhere in a long text.
const char* const HOSTILE_SEARCHES = R"(
String s = "a";
String needle = "a";
long n = 0;
void setup() {
  for (int i = 0; i < 16; i++) s = s + s;
  for (int i = 0; i < 15; i++) needle = needle + needle;
  needle = needle + "b";
}
void loop() { for (long i = 0; i < 199000; i++) n = n + s.indexOf(needle) + s.lastIndexOf(needle); }
)";
const char* const HOSTILE_PIN_WRITES = R"(
void loop() { for (long i = 0; i < 199000; i++) digitalWrite(13, i % 2); }
)";

// The units the ticks spent, on average, and the time each unit stood for: a unit should stand
// for about the same time in every row.
void reportUnits(benchmark::State& state, std::uint64_t units) {
  state.counters["units"] =
      benchmark::Counter(static_cast<double>(units), benchmark::Counter::kAvgIterations);
  state.counters["nsPerUnit"] = benchmark::Counter(
      static_cast<double>(units), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void hostileTick(benchmark::State& state, const char* sketch) {
  std::uint64_t units = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SketchRuntime runtime(sketch);
    runtime.tick(0, {});
    state.ResumeTiming();
    const SketchTickResult r = runtime.tick(100, {});
    benchmark::DoNotOptimize(r);
    units += runtime.lastTickWork();
  }
  reportUnits(state, units);
}
BENCHMARK_CAPTURE(hostileTick, longPrints, HOSTILE_LONG_PRINTS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, commits, HOSTILE_COMMITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, circles, HOSTILE_CIRCLES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, fills, HOSTILE_FILLS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, lines, HOSTILE_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, textJoins, HOSTILE_TEXT_JOINS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, serial, HOSTILE_SERIAL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, statements, HOSTILE_STATEMENTS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, lengths, HOSTILE_LENGTHS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, comparisons, HOSTILE_COMPARISONS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, textToNumber, HOSTILE_TEXT_TO_NUMBER)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, numberToText, HOSTILE_NUMBER_TO_TEXT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, numberLines, HOSTILE_NUMBER_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, pinWrites, HOSTILE_PIN_WRITES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileTick, searches, HOSTILE_SEARCHES)->Unit(benchmark::kMillisecond);

// Fifty boards in one tick, each printing as fast as it can: together they share one budget.
void BM_HostileTickManyBoards(benchmark::State& state) {
  constexpr std::size_t BOARDS = 50;
  std::uint64_t units = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<SketchRuntime> runtimes;
    for (std::size_t b = 0; b < BOARDS; ++b) runtimes.emplace_back(HOSTILE_NUMBER_LINES);
    for (SketchRuntime& r : runtimes) r.tick(0, {});
    state.ResumeTiming();
    for (SketchRuntime& r : runtimes) {
      benchmark::DoNotOptimize(r.tick(100, {}, {}, workSharePerBoard(BOARDS)));
      units += r.lastTickWork();
    }
  }
  reportUnits(state, units);
}
BENCHMARK(BM_HostileTickManyBoards)->Name("hostileTick/manyBoards")->Unit(benchmark::kMillisecond);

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
