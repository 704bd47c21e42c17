// Time-travel history: the cost of recording one tick into a full history, and the memory a
// full history keeps, on a 40-part circuit with two boards, one of them drawing on an OLED.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <set>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/historyStore.hpp"
#include "lib/circuit/records/catalogue.hpp"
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

struct Parts {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;

  ComponentPtr add(const std::string& type, Json overrides = Json::object()) {
    const std::string id = type + "-" + std::to_string(components.size());
    Component part = *createComponent(id, type, 40.0 * static_cast<double>(components.size() % 24),
                                      80.0 * static_cast<double>(components.size() / 24));
    for (const auto& [key, value] : overrides.items()) part.properties[key] = value;
    components.push_back(std::make_shared<const Component>(std::move(part)));
    return components.back();
  }
  void wire(const Terminal& a, const Terminal& b) {
    wires.push_back(
        std::make_shared<const Wire>(Wire{"w" + std::to_string(wires.size()), a.id, b.id}));
  }
};

const Terminal& pin(const ComponentPtr& part, const std::string& label) {
  for (const Terminal& terminal : part->terminals) {
    if (terminal.label == label) return terminal;
  }
  return part->terminals.front();
}

// Two boards, each lighting an LED through a resistor, the first with an OLED on its bus; then
// battery-resistor-LED loops up to 40 parts.
Parts makeCircuit() {
  Parts parts;
  for (int b = 0; b < 2; ++b) {
    ComponentPtr board = parts.add("esp32", {{"code", COUNT_AND_DRAW}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(pin(board, "D13"), resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], pin(board, "GND"));
    if (b == 0) {
      ComponentPtr oled = parts.add("oled96");
      parts.wire(pin(board, "SCL"), pin(oled, "SCL"));
      parts.wire(pin(board, "SDA"), pin(oled, "SDA"));
    }
  }
  for (int loop = 0; loop < 11; ++loop) {
    ComponentPtr battery = parts.add("battery", {{"voltage", 5}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(battery->terminals[1], resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], battery->terminals[0]);
  }
  return parts;
}

struct Bench {
  Bench() {
    store.initProjects();
    Parts parts = makeCircuit();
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
