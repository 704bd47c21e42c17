/*
 * Links a board's labelled terminals to circuit nodes in both directions: solved node voltages and
 * sensor distances become values keyed by pin label, and pin voltages become drives between
 * terminal ids. The functions keep no state and meet only in the helpers that look up a terminal
 * by label, read its voltage and compare two nodes. Those helpers accept a missing terminal, so
 * lookups can be chained without null checks.
 */
#include "lib/simulation/boardCoupling.hpp"

#include <algorithm>
#include <optional>

namespace sparkbench {
namespace {

// Gives no value for a null terminal, one without a node, or a node absent from the map, so
// callers can tell "unknown" from 0 V.
std::optional<double> voltageOf(const Terminal* terminal, const NodeVoltages& voltages) {
  if (!terminal || !terminal->nodeId) return std::nullopt;
  auto it = voltages.find(*terminal->nodeId);
  if (it == voltages.end()) return std::nullopt;
  return it->second;
}

// Two terminals that both lack a node do not match, so unwired pins never count as joined.
bool sameNode(const Terminal* a, const Terminal* b) {
  return a && b && a->nodeId && b->nodeId && *a->nodeId == *b->nodeId;
}

}  // namespace

const Terminal* terminalLabelled(const Component& component, std::string_view label) {
  for (const Terminal& terminal : component.terminals) {
    if (terminal.label && *terminal.label == label) return &terminal;
  }
  return nullptr;
}

PinValueMap readPinInputs(const Component& board, const NodeVoltages& voltages) {
  const double groundVolts = voltageOf(terminalLabelled(board, "GND"), voltages).value_or(0);
  PinValueMap inputs;
  for (const Terminal& terminal : board.terminals) {
    if (!terminal.label) continue;
    if (auto volts = voltageOf(&terminal, voltages)) {
      // A label already stored keeps its first value. With a pin at 5 V and GND at 0.2 V, the
      // sketch reads 4.8.
      inputs.try_emplace(*terminal.label, *volts - groundVolts);
    }
  }
  return inputs;
}

PinValueMap readPulseInputs(const Component& board, const std::vector<const Component*>& sensors) {
  PinValueMap pulses;
  for (const Component* sensor : sensors) {
    const Terminal* echo = terminalLabelled(*sensor, "ECHO");
    if (!echo) continue;
    for (const Terminal& pin : board.terminals) {
      if (!pin.label || !sameNode(&pin, echo)) continue;
      // Assignment overwrites an earlier sensor's pulse. A distance of 10 gives 580 microseconds;
      // a missing distance falls back to 0.
      pulses[*pin.label] = numberProperty(*sensor, "distance", 0) * ECHO_MICROSECONDS_PER_CM;
      break;
    }
  }
  return pulses;
}

void collectPinDrives(const Component& board, const PinValueMap& pinDriveVolts,
                      std::vector<PinDrive>& drives) {
  const Terminal* ground = terminalLabelled(board, "GND");
  if (!ground) return;
  for (const auto& [label, volts] : pinDriveVolts) {
    const Terminal* pin = terminalLabelled(board, label);
    if (!pin) continue;
    drives.push_back(PinDrive{pin->id, ground->id, volts});
  }
}

const Component* findBusOled(const Component& board, const std::vector<const Component*>& oleds) {
  const Terminal* scl = terminalLabelled(board, "SCL");
  const Terminal* sda = terminalLabelled(board, "SDA");
  if (!scl || !sda) return nullptr;
  for (const Component* oled : oleds) {
    if (sameNode(terminalLabelled(*oled, "SCL"), scl) &&
        sameNode(terminalLabelled(*oled, "SDA"), sda)) {
      return oled;
    }
  }
  return nullptr;
}

RgbLevel rgbLevelOf(const Component& led, const SolveResult& solve) {
  if (!solve.converged) return RgbLevel{};
  const double groundVolts =
      voltageOf(terminalLabelled(led, "GND"), solve.nodeVoltages).value_or(0);
  auto level = [&](std::string_view label) {
    auto volts = voltageOf(terminalLabelled(led, label), solve.nodeVoltages);
    if (!volts) return 0.0;
    // 1.65 V above GND gives 0.5, while 5 V is capped at 1 and a negative difference gives 0.
    const double fraction = (*volts - groundVolts) / RGB_FULL_SCALE_VOLTS;
    // Written so that a NaN reads as dark rather than passing through the clamp.
    return fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  };
  return RgbLevel{level("R"), level("G"), level("B")};
}

}  // namespace sparkbench
