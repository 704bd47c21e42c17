// Time-travel history: the cost of recording one tick into a full history, and the memory a
// full history keeps, on a 40-part circuit with two boards, one of them drawing on an OLED.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <set>

#include "bench/boardCircuit.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/historyStore.hpp"
#include "tests/support/fakePlatform.hpp"

namespace sparkbench {
namespace {

// Prints and draws a new picture on every tick at the "normal" speed.
const std::string COUNT_AND_DRAW =
    "int n = 0;\n"
    "void setup() {\n  Serial.begin(115200);\n  display.begin();\n  pinMode(D13, OUTPUT);\n}\n"
    "void loop() {\n  n = n + 1;\n  digitalWrite(D13, n % 2);\n  display.clearDisplay();\n"
    "  display.setCursor(0, 0);\n  display.print(n);\n  display.fillRect(0, 20, n % 128, 8, 1);\n"
    "  display.display();\n  Serial.println(n);\n  delay(100);\n}\n";

struct Bench {
  Bench() {
    store.initProjects();
    bench::Parts parts = bench::makeBoardCircuit(COUNT_AND_DRAW, bench::FortiethPart::Oled);
    store.importCircuit(parts.components, parts.wires);
  }
  SnapshotInput tick() {
    store.tickSimulation(nowMs);
    SnapshotInput input = snapshotInputOf(nowMs, store.getState());
    nowMs += 100;
    return input;
  }
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  HistoryStore history;
  double nowMs = 0;
};

// One push into a full history, with tick outputs in which both boards printed, so the serial
// tails are made anew every time.
void BM_PushSnapshot(benchmark::State& state) {
  Bench bench;
  std::vector<SnapshotInput> inputs;
  for (int i = 0; i < 64; ++i) inputs.push_back(bench.tick());
  for (std::size_t i = 0; i < SNAPSHOT_LIMIT; ++i) bench.history.pushSnapshot(inputs[i % 64]);
  std::size_t next = 0;
  for (auto _ : state) {
    bench.history.pushSnapshot(inputs[next]);
    next = (next + 1) % inputs.size();
  }
  if (bench.history.getState().snapshots->size() != SNAPSHOT_LIMIT) state.SkipWithError("not full");
}
BENCHMARK(BM_PushSnapshot)->Repetitions(5)->ReportAggregatesOnly(true);

// What a full history keeps alive beyond the store's own state, as the heap sees it: everything
// that clearing the history gives back, with the OLED frames counted apart.
void BM_FullHistoryMemory(benchmark::State& state) {
  double total = 0, frames = 0, solveResults = 0;
  for (auto _ : state) {
    Bench bench;
    for (int i = 0; i < 20; ++i) bench.tick();
    for (std::size_t i = 0; i < SNAPSHOT_LIMIT; ++i) bench.history.pushSnapshot(bench.tick());
    std::set<const OledFramebuffer*> distinct;
    std::set<const SolveResult*> results;
    for (const SnapshotPtr& snapshot : *bench.history.getState().snapshots) {
      for (const auto& [id, frame] : *snapshot->oledFramebuffers) distinct.insert(frame.get());
      results.insert(snapshot->solveResult.get());
    }
    solveResults = static_cast<double>(results.size());
    const std::size_t full = mallinfo2().uordblks;
    bench.history.clear();
    const std::size_t cleared = mallinfo2().uordblks;
    total = static_cast<double>(full - cleared);
    frames = static_cast<double>(distinct.size() * sizeof(OledFramebuffer));
  }
  state.counters["history_bytes"] = total;
  state.counters["oled_frame_bytes"] = frames;
  state.counters["other_bytes"] = total - frames;
  state.counters["solve_results"] = solveResults;  // distinct objects the snapshots hold
}
BENCHMARK(BM_FullHistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the history itself adds over the tick outputs it refers to (kept alive elsewhere here):
// the snapshot records, their list and the serial tails.
void BM_HistoryRecordMemory(benchmark::State& state) {
  double added = 0;
  for (auto _ : state) {
    Bench bench;
    std::vector<SnapshotInput> inputs;
    for (std::size_t i = 0; i < SNAPSHOT_LIMIT; ++i) inputs.push_back(bench.tick());
    const std::size_t before = mallinfo2().uordblks;
    for (const SnapshotInput& input : inputs) bench.history.pushSnapshot(input);
    added = static_cast<double>(mallinfo2().uordblks - before);
  }
  state.counters["record_bytes"] = added;
}
BENCHMARK(BM_HistoryRecordMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
