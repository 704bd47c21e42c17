// One simulation tick of a project of three circuits of 40 parts each, every circuit with two
// boards whose sketches blink an LED and print on each change.
#include <benchmark/benchmark.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/records/catalogue.hpp"
#include "tests/support/fakePlatform.hpp"

namespace sparkbench {
namespace {

const std::string BLINK_AND_PRINT =
    "void setup() {\n  pinMode(D13, OUTPUT);\n  Serial.begin(115200);\n}\n"
    "void loop() {\n  digitalWrite(D13, HIGH);\n  Serial.println(\"on\");\n  delay(500);\n"
    "  digitalWrite(D13, LOW);\n  Serial.println(\"off\");\n  delay(500);\n}\n";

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

// 2 boards, each blinking an LED through a resistor, and 11 battery-resistor-LED loops, plus one
// spare resistor: 40 parts.
Parts makeCircuit() {
  Parts parts;
  for (int b = 0; b < 2; ++b) {
    ComponentPtr board = parts.add("esp32", {{"code", BLINK_AND_PRINT}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(pin(board, "D13"), resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], pin(board, "GND"));
  }
  for (int loop = 0; loop < 11; ++loop) {
    ComponentPtr battery = parts.add("battery", {{"voltage", 5}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(battery->terminals[1], resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], battery->terminals[0]);
  }
  parts.add("resistor");
  return parts;
}

void BM_TickSimulation(benchmark::State& state) {
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  store.initProjects();
  for (int c = 0; c < 3; ++c) {
    if (c > 0) store.addCircuit("Circuit " + std::to_string(c + 1));
    Parts parts = makeCircuit();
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
