/*
 * Looks up what a solve found for single parts and for board pins. A value the solve lacks becomes
 * an empty optional or a pin left out, not a zero. The map from readBoardPins can be passed to
 * boardPinsInOrder, which puts its labels in the board's terminal order.
 */
#include "lib/simulation/partReading.hpp"

#include "lib/simulation/boardCoupling.hpp"

namespace sparkbench {
namespace {

constexpr const char* GROUND_PIN = "GND";

std::optional<double> nodeVolts(const Terminal& terminal, const SolveResult& solve) {
  if (!terminal.nodeId) return std::nullopt;
  const auto it = solve.nodeVoltages.find(*terminal.nodeId);
  if (it == solve.nodeVoltages.end()) return std::nullopt;
  return it->second;
}

}  // namespace

bool isPinBoard(const Component& part) {
  return part.type == "esp32";
}

PartReading readPart(const Component& part, const SolveResult& solve) {
  PartReading reading;
  if (const auto it = solve.branchCurrents.find(part.id); it != solve.branchCurrents.end()) {
    reading.current = it->second;
  }
  // Current and voltage are found independently, so a part with fewer than two terminals can still
  // report a current. With 5 V on terminal 0 and 3.2 V on terminal 1 the voltage is 1.8.
  if (part.terminals.size() >= 2) {
    const std::optional<double> a = nodeVolts(part.terminals[0], solve);
    const std::optional<double> b = nodeVolts(part.terminals[1], solve);
    if (a && b) reading.voltage = *a - *b;
  }
  return reading;
}

PinValueMap readBoardPins(const Component& board, const SolveResult& solve) {
  PinValueMap pins = readPinInputs(board, solve.nodeVoltages);
  pins.erase(GROUND_PIN);
  return pins;
}

std::vector<std::string> boardPinsInOrder(const Component& board, const PinValueMap& pins) {
  std::vector<std::string> ordered;
  for (const Terminal& terminal : board.terminals) {
    if (!terminal.label || *terminal.label == GROUND_PIN) continue;
    if (!pins.contains(*terminal.label)) continue;
    // A board may carry a label twice; its first terminal is the one the sketch drives.
    if (terminalLabelled(board, *terminal.label) != &terminal) continue;
    ordered.push_back(*terminal.label);
  }
  return ordered;
}

}  // namespace sparkbench
