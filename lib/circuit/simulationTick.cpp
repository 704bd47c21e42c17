// The simulation side of the circuit store: per-circuit sketch runtimes and remembered node
// voltages. Until the simulation tick runs boards there is nothing to remember or forget.
#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

struct CircuitStore::SimulationState {};

std::shared_ptr<CircuitStore::SimulationState> CircuitStore::makeSimulationState() {
  return std::make_shared<SimulationState>();
}

void CircuitStore::disposeCircuitSimulation(const std::string&) {}

}  // namespace sparkbench
