// One simulation tick of a project of three circuits of 40 parts each, every circuit with two
// boards whose sketches blink an LED and print on each change.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/boardCircuit.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "tests/support/fakePlatform.hpp"

namespace sparkbench {
namespace {

const std::string BLINK_AND_PRINT =
    "void setup() {\n  pinMode(D13, OUTPUT);\n  Serial.begin(115200);\n}\n"
    "void loop() {\n  digitalWrite(D13, HIGH);\n  Serial.println(\"on\");\n  delay(500);\n"
    "  digitalWrite(D13, LOW);\n  Serial.println(\"off\");\n  delay(500);\n}\n";

void BM_TickSimulation(benchmark::State& state) {
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  store.initProjects();
  for (int c = 0; c < 3; ++c) {
    if (c > 0) store.addCircuit("Circuit " + std::to_string(c + 1));
    bench::Parts parts =
        bench::makeBoardCircuit(BLINK_AND_PRINT, bench::FortiethPart::SpareResistor);
    store.importCircuit(parts.components, parts.wires);
  }
  double nowMs = 0;
  for (auto _ : state) {
    store.tickSimulation(nowMs);
    nowMs += 50;
  }
  benchmark::DoNotOptimize(store.getState().solveResult);
  // A sketch that failed to compile would make this measure nothing but the solver.
  for (const auto& [boardId, error] : *store.getState().esp32Errors) {
    if (error) state.SkipWithError((boardId + ": " + *error).c_str());
  }
}
BENCHMARK(BM_TickSimulation)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first loop pass of sketches that ask for more work than a tick allows, on all six boards
// of the same project: the tick, which runs on the window's main loop, stays within one shared
// budget (about 20 ms), so the window answers a click within a tick whatever the sketches do.
const char* const LONG_TEXT =
    "String s = \"x\";\nlong n = 0;\n"
    "void setup() { for (int i = 0; i < 16; i++) s = s + s; }\n";
const std::string LENGTHS = std::string(LONG_TEXT) +
                            "void loop() { for (int i = 0; i < 150; i++) { String t = s + \"\";"
                            " n = t.length; } }\n";
const std::string LENGTHS_THEN_DELAY =
    std::string(LONG_TEXT) +
    "void loop() { for (long i = 0; i < 20000; i++) { String t = s + \"\"; n = t.length; }"
    " delay(1); }\n";
const std::string PADDED_NUMBER =
    "String s = \" \";\nlong n = 0;\nvoid setup() { for (int i = 0; i < 15; i++) s = s + s; "
    "s = s + \"7\"; }\nvoid loop() { for (long i = 0; i < 199000; i++) n = n + s * 1; }\n";
const std::string COMPARISONS =
    std::string(LONG_TEXT) +
    "String t = \"\";\nvoid loop() { t = s + \"\"; for (long i = 0; i < 199000; i++) {"
    " if (s == t) n++; if (s < t) n++; } }\n";
const std::string NUMBER_LINES =
    "void loop() { for (long i = 0; i < 199000; i++) Serial.println(i); }\n";
const std::string NUMBERS_AS_TEXT =
    "String t;\nvoid loop() { for (long i = 0; i < 199000; i++) t = \"\" + (i * 0.1); }\n";

void tickOfHostileSketches(benchmark::State& state, const std::string& sketch) {
  for (auto _ : state) {
    state.PauseTiming();
    testing::FakePlatform fake;
    auto store = std::make_unique<CircuitStore>(fake.platform());
    store->initProjects();
    for (int c = 0; c < 3; ++c) {
      if (c > 0) store->addCircuit("Circuit " + std::to_string(c + 1));
      bench::Parts parts = bench::makeBoardCircuit(sketch, bench::FortiethPart::SpareResistor);
      store->importCircuit(parts.components, parts.wires);
    }
    store->tickSimulation(0);  // setup
    state.ResumeTiming();
    store->tickSimulation(100);
    benchmark::DoNotOptimize(store->getState().solveResult);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(tickOfHostileSketches, lengths, LENGTHS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOfHostileSketches, lengthsThenDelay, LENGTHS_THEN_DELAY)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOfHostileSketches, paddedNumber, PADDED_NUMBER)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOfHostileSketches, comparisons, COMPARISONS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOfHostileSketches, numberLines, NUMBER_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tickOfHostileSketches, numbersAsText, NUMBERS_AS_TEXT)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
