/*
 * Couples the boards' sketches to the circuit solver. A step forgets runtimes of boards that are
 * gone, ticks the remaining boards on the voltages of the step before, and hands the pins they
 * report to a solve whose voltages feed the next step. The boards tick before that solve, so
 * within a step no board sees another's new pin levels. State that outlives a step (runtimes, last
 * voltages, cache) belongs to the caller and is updated in place.
 */
#include "lib/simulation/circuitStep.hpp"

#include <set>
#include <utility>
#include <vector>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

constexpr const char* BOARD_TYPE = "esp32";

// Erases runtimes whose id matches no board in the circuit. A part that keeps its id but is no
// longer a board loses its runtime too.
void forgetRemovedBoards(const Circuit& circuit, BoardRuntimes& runtimes) {
  if (runtimes.empty()) return;
  std::set<std::string, std::less<>> boardIds;
  for (const ComponentPtr& component : componentsOf(circuit)) {
    if (component && component->type == BOARD_TYPE) boardIds.insert(component->id);
  }
  std::erase_if(runtimes, [&](const auto& entry) { return !boardIds.contains(entry.first); });
}

// An existing runtime is handed the board's code at every step, so an edit reaches it without
// replacing the runtime. The returned reference survives later insertions, since std::map does not
// move its entries.
SketchRuntime& runtimeFor(const Component& board, BoardRuntimes& runtimes) {
  const std::string code = stringProperty(board, "code", "");
  auto it = runtimes.find(board.id);
  if (it != runtimes.end()) {
    it->second.setCode(code);
    return it->second;
  }
  return runtimes.try_emplace(board.id, code).first->second;
}

}  // namespace

SolveResult solveWithBoardPins(const Circuit& circuit,
                               const std::map<std::string, PinValueMap>& pinDriveVolts,
                               const std::map<std::string, std::set<std::string>>& pullUpPins,
                               SolveCache& cache) {
  const Graph& graph = cache.graph(circuit);
  // Shared empty values give the references in the loop something lasting to bind to when a board
  // has no entry, and spare a copy when it has one.
  static const PinValueMap NO_DRIVES;
  static const std::set<std::string> NO_PULL_UPS;
  std::vector<PinDrive> drives;
  std::vector<PinDrive> inputLeaks;
  for (const ComponentPtr& component : graph.components) {
    if (!component || component->type != BOARD_TYPE) continue;
    const Component& board = *component;
    const auto driven = pinDriveVolts.find(board.id);
    const PinValueMap& volts = driven == pinDriveVolts.end() ? NO_DRIVES : driven->second;
    const auto pulled = pullUpPins.find(board.id);
    const std::set<std::string>& pullUps =
        pulled == pullUpPins.end() ? NO_PULL_UPS : pulled->second;
    collectPinDrives(board, volts, drives);
    collectPullUps(board, pullUps, volts, drives);
    collectPowerDrives(board, graph.components, drives);
    collectInputLeaks(board, volts, pullUps, graph.components, inputLeaks);
  }
  SolveResult solve = solveCircuit(circuit, drives, cache);
  // A wired input that nothing holds (a button to a rail, released) leaves its node floating.
  // Only then do the inputs' leaks join the solve, so every circuit that solves without them
  // keeps exactly its values.
  if (!solve.converged && !inputLeaks.empty() && solve.error == SINGULAR_MATRIX_ERROR) {
    std::vector<PinDrive> withLeaks = drives;
    withLeaks.insert(withLeaks.end(), inputLeaks.begin(), inputLeaks.end());
    SolveResult leaky = solveCircuit(circuit, withLeaks, cache);
    // If the leaks do not help either, the first result and its error are what the caller gets.
    if (leaky.converged) solve = std::move(leaky);
  }
  return solve;
}

std::size_t boardCount(const Circuit& circuit) {
  std::size_t boards = 0;
  for (const ComponentPtr& component : componentsOf(circuit)) {
    if (component && component->type == BOARD_TYPE) ++boards;
  }
  return boards;
}

CircuitStepResult stepCircuit(const Circuit& circuit, double nowMs, BoardRuntimes& runtimes,
                              NodeVoltages& lastNodeVoltages) {
  // This cache dies with the call, but the runtimes and voltages still carry over, since the
  // caller holds them.
  SolveCache cache;
  return stepCircuit(circuit, nowMs, runtimes, lastNodeVoltages, cache);
}

CircuitStepResult stepCircuit(const Circuit& circuit, double nowMs, BoardRuntimes& runtimes,
                              NodeVoltages& lastNodeVoltages, SolveCache& cache,
                              std::optional<std::uint64_t> workPerBoard) {
  // Must come before the early return below, so that a circuit that lost its last board also drops
  // that board's runtime.
  forgetRemovedBoards(circuit, runtimes);
  CircuitStepResult result;

  const std::size_t boardsHere = boardCount(circuit);
  if (boardsHere == 0) {
    // This path returns before the RGB levels are computed, so rgbActivity stays empty here.
    result.solveResult = solveCircuit(circuit, {}, cache);
    lastNodeVoltages = result.solveResult.nodeVoltages;
    return result;
  }

  const Graph& graph = cache.graph(circuit);
  // These pointers borrow from the graph, and rgbLeds is still read after the solve, so the
  // graph's components must stay alive until the step ends.
  std::vector<const Component*> boards;
  std::vector<const Component*> oleds;
  std::vector<const Component*> sensors;
  std::vector<const Component*> rgbLeds;
  for (const ComponentPtr& component : graph.components) {
    if (!component) continue;
    if (component->type == BOARD_TYPE) boards.push_back(component.get());
    if (component->type == "oled96") oleds.push_back(component.get());
    if (component->type == "ultrasonic") sensors.push_back(component.get());
    if (component->type == "rgbled") rgbLeds.push_back(component.get());
  }

  for (const Component* board : boards) {
    SketchRuntime& runtime = runtimeFor(*board, runtimes);
    // lastNodeVoltages does not change inside this loop, so each board reads the same snapshot
    // whatever its place in the order.
    SketchTickResult step = runtime.tick(nowMs, readPinInputs(*board, lastNodeVoltages),
                                         readPulseInputs(*board, sensors),
                                         workPerBoard.value_or(workSharePerBoard(boardsHere)));
    result.esp32Errors[board->id] = std::move(step.error);
    result.newSerialLines[board->id] = std::move(step.serialLog);
    // The solve after the loop takes its drives from this map and the next, so both must be filled
    // first.
    result.pinDriveVolts[board->id] = std::move(step.pinDriveVolts);
    result.pullUpPins[board->id] = std::move(step.pullUpPins);
    const Component* oled = findBusOled(*board, oleds);
    // A frame is stored only when the board has both an OLED on its bus and a framebuffer. If two
    // boards find the same OLED, the later one's frame replaces the earlier.
    if (OledFramebufferPtr frame = runtime.getOledFramebuffer(); oled && frame) {
      result.oledFramebuffers[oled->id] = std::move(frame);
    }
  }

  result.solveResult = solveWithBoardPins(circuit, result.pinDriveVolts, result.pullUpPins, cache);
  // The pieces that solved; a pin in a piece that failed keeps its last good voltage.
  NodeVoltages next = result.solveResult.nodeVoltages;
  // insert never overwrites a fresh voltage. With old values n1 = 3.3 and n2 = 5, a solve giving
  // n1 = 3.0 and leaving n2 unsolved yields n1 = 3.0 and n2 = 5. Nodes neither solved nor listed
  // as unsolved drop out.
  for (const auto& entry : result.solveResult.unsolvedNodes) {
    if (const auto last = lastNodeVoltages.find(entry.first); last != lastNodeVoltages.end()) {
      next.insert(*last);
    }
  }
  lastNodeVoltages = std::move(next);
  for (const Component* led : rgbLeds) {
    result.rgbActivity[led->id] = rgbLevelOf(*led, result.solveResult);
  }
  return result;
}

}  // namespace sparkbench
