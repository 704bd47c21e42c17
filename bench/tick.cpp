// One simulation tick of a project of three circuits of 40 parts each, every circuit with two
// boards whose sketches blink an LED and print on each change.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace sparkbench
