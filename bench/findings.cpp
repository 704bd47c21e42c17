// The diagnostics rules on a 200-part circuit, run whenever the circuit or its solve changes
// while the diagnostics dialog is open. The graph and the solve are made once, outside the
// timing, as the dialog gets them from the store.
#include "lib/simulation/findings.hpp"

#include <benchmark/benchmark.h>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

constexpr int PARTS = 200;

// Units of five parts: a battery feeding a 220 ohm resistor and an LED, and across the same
// battery a photoresistor. With `faults`, the photoresistor is set to 10 ohms (broken) and the
// fifth part, a resistor, hangs from the battery by one lead; otherwise it closes a second loop.
Circuit units(bool faults) {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  auto add = [&](const char* type, double ohms = 0) {
    auto part = std::make_shared<Component>(
        *createComponent("c" + std::to_string(components.size()), type, 0, 0));
    if (ohms > 0) part->properties["resistance"] = ohms;
    components.push_back(part);
    return part;
  };
  auto wire = [&](const ComponentPtr& a, std::size_t ta, const ComponentPtr& b, std::size_t tb) {
    wires.push_back(std::make_shared<Wire>(
        Wire{"w" + std::to_string(wires.size()), a->terminals[ta].id, b->terminals[tb].id}));
  };
  while (static_cast<int>(components.size()) < PARTS) {
    const auto battery = add("battery");
    const auto resistor = add("resistor", 220);
    const auto led = add("led");
    const auto sensor = add("photoresistor", faults ? 10 : 5000);
    const auto extra = add("resistor", 1000);
    wire(battery, 1, resistor, 0);
    wire(resistor, 1, led, 0);
    wire(led, 1, battery, 0);
    wire(battery, 1, sensor, 0);
    wire(sensor, 1, battery, 0);
    wire(extra, 0, battery, 0);
    if (!faults) wire(extra, 1, battery, 1);
  }
  return Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
}

void runFindings(benchmark::State& state, bool faults) {
  const Circuit circuit = units(faults);
  const Graph graph = buildGraph(circuit);
  const SolveResult solve = solveCircuit(circuit);
  std::size_t findings = 0;
  for (auto _ : state) {
    auto result = computeFindings(graph, solve);
    findings = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["findings"] = static_cast<double>(findings);
}

// Every unit has a broken part and a loose lead: 80 findings.
void BM_FindingsOf200PartsWithFaults(benchmark::State& state) {
  runFindings(state, true);
}
BENCHMARK(BM_FindingsOf200PartsWithFaults);

// A finished circuit of the same size: nothing to report, every rule still walks it.
void BM_FindingsOf200PartsWithoutFaults(benchmark::State& state) {
  runFindings(state, false);
}
BENCHMARK(BM_FindingsOf200PartsWithoutFaults);

// Branches of a 220 ohm resistor, an LED and an open switch side by side on one battery: each
// switch is tried on the battery's piece, which holds them all. At 400 branches the rule's bound
// on the parts it solves stops it after the first switches.
void BM_FindingsOfOpenSwitchesOnOneBattery(benchmark::State& state) {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  auto add = [&](const char* type) {
    auto part = std::make_shared<Component>(
        *createComponent("c" + std::to_string(components.size()), type, 0, 0));
    components.push_back(part);
    return part;
  };
  auto wire = [&](const ComponentPtr& a, std::size_t ta, const ComponentPtr& b, std::size_t tb) {
    wires.push_back(std::make_shared<Wire>(
        Wire{"w" + std::to_string(wires.size()), a->terminals[ta].id, b->terminals[tb].id}));
  };
  const auto battery = add("battery");
  for (int branch = 0; branch < state.range(0); ++branch) {
    const auto resistor = add("resistor");
    const auto led = add("led");
    auto open = std::make_shared<Component>(
        *createComponent("c" + std::to_string(components.size()), "switch", 0, 0));
    open->properties["closed"] = false;
    components.push_back(open);
    wire(battery, 1, resistor, 0);
    wire(resistor, 1, led, 0);
    wire(led, 1, open, 0);
    wire(open, 1, battery, 0);
  }
  const Circuit circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
  const Graph graph = buildGraph(circuit);
  const SolveResult solve = solveCircuit(circuit);
  std::size_t findings = 0;
  for (auto _ : state) {
    auto result = computeFindings(graph, solve);
    findings = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_FindingsOfOpenSwitchesOnOneBattery)
    ->Arg(9)
    ->Arg(40)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sparkbench
