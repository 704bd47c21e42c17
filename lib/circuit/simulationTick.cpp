// The simulation tick of the circuit store: it steps every circuit of the active project with
// the sketch runtimes, node voltages and solve cache of that circuit's session. That state is
// private: never saved, never shown, not part of undo or snapshots.
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/circuitStep.hpp"

namespace sparkbench {
namespace {

template <class Value>
std::map<std::string, Value> entriesOf(const IdMap<Value>& map) {
  return map ? *map : std::map<std::string, Value>{};
}

// A new map unless it holds what `previous` holds; most ticks change few of a circuit's outputs.
template <class Value, class Same>
IdMap<Value> keepIfSame(const IdMap<Value>& previous, std::map<std::string, Value>&& next,
                        Same same) {
  if (previous && previous->size() == next.size() &&
      std::equal(previous->begin(), previous->end(), next.begin(),
                 [&](const auto& a, const auto& b) { return a.first == b.first && same(a, b); })) {
    return previous;
  }
  return makeIdMap(std::move(next));
}

template <class Value>
IdMap<Value> keepIfEqual(const IdMap<Value>& previous, std::map<std::string, Value>&& next) {
  return keepIfSame(previous, std::move(next),
                    [](const auto& a, const auto& b) { return a.second == b.second; });
}

// A display shows the same picture when its frame is the same object or holds the same.
bool sameFrame(const OledFramebufferPtr& a, const OledFramebufferPtr& b) {
  return a == b || (a && b && *a == *b);
}

// The step's outputs in the store's immutable form, serial lines merged onto the previous ones.
// An output equal to the previous one is the previous object itself, so snapshots of unchanged
// ticks share it and views that compare by identity skip the work.
SimulationOutputs outputsOf(CircuitStepResult&& step, const SimulationOutputs& previous) {
  SimulationOutputs outputs;
  outputs.solveResult = previous.solveResult && *previous.solveResult == step.solveResult
                            ? previous.solveResult
                            : std::make_shared<const SolveResult>(std::move(step.solveResult));
  outputs.oledFramebuffers =
      keepIfSame(previous.oledFramebuffers, std::move(step.oledFramebuffers),
                 [](const auto& a, const auto& b) { return sameFrame(a.second, b.second); });
  outputs.esp32Errors = keepIfEqual(previous.esp32Errors, std::move(step.esp32Errors));
  // Boards that printed nothing keep their very lines, so an unchanged map compares equal here.
  outputs.esp32Serial =
      keepIfEqual(previous.esp32Serial,
                  appendSerialLines(entriesOf(previous.esp32Serial), step.newSerialLines));
  outputs.rgbActivity = keepIfEqual(previous.rgbActivity, std::move(step.rgbActivity));
  return outputs;
}

}  // namespace

void CircuitStore::tickSimulation(double nowMs) {
  // Held so the project list stays alive however the steps go.
  const std::shared_ptr<const CircuitState> state = getStatePtr();
  if (!state->activeProjectId || !state->activeCircuitId) return;
  const Project* project = findProject(state->projects, *state->activeProjectId);
  if (!project) return;

  std::optional<SimulationOutputs> active;
  const auto circuitOf = [&](const ProjectCircuit& entry) {
    return entry.id == *state->activeCircuitId ? Circuit{state->components, state->wires}
                                               : entry.circuit;
  };
  // The boards of every circuit share one tick's work budget, so many boards cost what one does.
  std::size_t boards = 0;
  for (const ProjectCircuit& entry : project->circuits) boards += boardCount(circuitOf(entry));
  const std::uint64_t workPerBoard = workSharePerBoard(boards);
  for (const ProjectCircuit& entry : project->circuits) {
    const bool isActive = entry.id == *state->activeCircuitId;
    const Circuit circuit = circuitOf(entry);
    CircuitSession& session = sessions_.open(entry.id);
    CircuitStepResult step =
        stepCircuit(circuit, nowMs, session.sketchRuntimes, session.lastNodeVoltages,
                    session.solveCache, workPerBoard);
    if (isActive) {
      active = outputsOf(std::move(step), *state);
      continue;
    }
    // A background circuit keeps its selection and stacks; its outputs are this step's.
    static_cast<SimulationOutputs&>(session.view) = outputsOf(std::move(step), session.view);
  }

  update([&](CircuitState& next) {
    ++next.simulationTicks;
    if (active) static_cast<SimulationOutputs&>(next) = std::move(*active);
  });
}

void CircuitStore::sendSerialInput(const std::string& boardId, const std::string& text) {
  const std::optional<std::string>& circuitId = getState().activeCircuitId;
  if (!circuitId) return;
  BoardRuntimes& runtimes = sessions_.open(*circuitId).sketchRuntimes;
  auto board = runtimes.find(boardId);
  if (board == runtimes.end()) return;
  board->second.sendSerialInput(text);
}

}  // namespace sparkbench
