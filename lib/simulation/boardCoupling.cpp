/*
 * Translates between a board's labelled pins and the circuit's node voltages, in both directions.
 * The read functions turn solved voltages and sensor properties into maps keyed by pin label; the
 * collect functions append PinDrive entries, from a pin's terminal to the board's GND terminal, to
 * the caller's vector. Terminals are found by label and count as connected when they carry the
 * same nodeId. Nothing is kept between calls, and a board without a GND terminal gets no drives at
 * all.
 */
#include "lib/simulation/boardCoupling.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace sparkbench {
namespace {

// Takes null so that a terminalLabelled result can be passed straight in. Empty means no terminal,
// no node, or a node without a voltage, which callers can tell apart from a real 0 V.
std::optional<double> voltageOf(const Terminal* terminal, const NodeVoltages& voltages) {
  if (!terminal || !terminal->nodeId) return std::nullopt;
  auto it = voltages.find(*terminal->nodeId);
  if (it == voltages.end()) return std::nullopt;
  return it->second;
}

// Both ids must be present: two empty optionals compare equal, so unconnected terminals would
// otherwise seem joined.
bool sameNode(const Terminal* a, const Terminal* b) {
  return a && b && a->nodeId && b->nodeId && *a->nodeId == *b->nodeId;
}

// The nodes that hold more than one terminal: a terminal on one of them is wired to something.
class WiredNodes {
 public:
  explicit WiredNodes(const std::vector<ComponentPtr>& components) {
    for (const ComponentPtr& component : components) {
      if (!component) continue;
      for (const Terminal& terminal : component->terminals) {
        if (terminal.nodeId) ++terminals_[*terminal.nodeId];
      }
    }
  }
  // The count includes the terminal asked about, so a pin alone on its node counts 1 and is not
  // wired. This holds only if the component list includes the board itself.
  bool contains(const Terminal& terminal) const {
    if (!terminal.nodeId) return false;
    auto it = terminals_.find(*terminal.nodeId);
    return it != terminals_.end() && it->second > 1;
  }

 private:
  // The keys are views, not copies, so the node id text must outlive this object.
  std::unordered_map<std::string_view, int> terminals_;
};

}  // namespace

// The first match wins, and the pointer is valid only while the component's terminal list stays
// unchanged.
const Terminal* terminalLabelled(const Component& component, std::string_view label) {
  for (const Terminal& terminal : component.terminals) {
    if (terminal.label && *terminal.label == label) return &terminal;
  }
  return nullptr;
}

PinValueMap readPinInputs(const Component& board, const NodeVoltages& voltages) {
  // Pins are read relative to the board's own ground: a pin at 5.2 V with GND at 0.2 V reads 5.0.
  // A ground without a voltage counts as 0.
  const double groundVolts = voltageOf(terminalLabelled(board, "GND"), voltages).value_or(0);
  PinValueMap inputs;
  for (const Terminal& terminal : board.terminals) {
    if (!terminal.label) continue;
    if (auto volts = voltageOf(&terminal, voltages)) {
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
      // When two sensors echo into the same pin, the later one replaces the earlier.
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

void collectPullUps(const Component& board, const std::set<std::string>& pullUpPins,
                    const PinValueMap& pinDriveVolts, std::vector<PinDrive>& drives) {
  const Terminal* ground = terminalLabelled(board, "GND");
  if (!ground) return;
  for (const std::string& label : pullUpPins) {
    // A driven pin is held by its drive; the pull-up would only add a trickle.
    if (pinDriveVolts.contains(label)) continue;
    const Terminal* pin = terminalLabelled(board, label);
    if (!pin) continue;
    // The series resistance lets an outside connection to ground pull the pin low against this
    // source.
    drives.push_back(PinDrive{pin->id, ground->id, PULL_UP_VOLTS, PULL_UP_OHMS});
  }
}

void collectPowerDrives(const Component& board, const std::vector<ComponentPtr>& components,
                        std::vector<PinDrive>& drives) {
  const Terminal* ground = terminalLabelled(board, "GND");
  if (!ground) return;
  const WiredNodes wired(components);
  std::vector<std::pair<const Terminal*, double>> rails;
  for (const PowerPin& power : BOARD_POWER_PINS) {
    const Terminal* pin = terminalLabelled(board, power.label);
    if (!pin || !wired.contains(*pin)) continue;
    // Two ideal sources of one voltage on one node would make the system singular; on the board
    // they are one rail.
    const bool sameRail = std::any_of(rails.begin(), rails.end(), [&](const auto& rail) {
      // Two 5 V pins on one node yield one drive; on separate nodes they yield one each.
      return sameNode(rail.first, pin) && rail.second == power.volts;
    });
    if (sameRail) continue;
    rails.emplace_back(pin, power.volts);
    drives.push_back(PinDrive{pin->id, ground->id, power.volts});
  }
}

// Gives each wired pin that nothing else holds a weak path to ground, so its node has a defined
// voltage. Pass the same drives and pull-ups as the other collectors get, or a pin could be
// handled twice or missed.
void collectInputLeaks(const Component& board, const PinValueMap& pinDriveVolts,
                       const std::set<std::string>& pullUpPins,
                       const std::vector<ComponentPtr>& components, std::vector<PinDrive>& drives) {
  const Terminal* ground = terminalLabelled(board, "GND");
  if (!ground) return;
  const WiredNodes wired(components);
  auto isPowerPin = [](std::string_view label) {
    return std::any_of(BOARD_POWER_PINS.begin(), BOARD_POWER_PINS.end(),
                       [&](const PowerPin& power) { return power.label == label; });
  };
  for (const Terminal& pin : board.terminals) {
    // A pin already on the ground node would have both ends of its drive on one node.
    if (!pin.label || &pin == ground || sameNode(&pin, ground)) continue;
    const std::string& label = *pin.label;
    if (isPowerPin(label) || pinDriveVolts.contains(label) || pullUpPins.contains(label)) continue;
    // A label the board carries twice is read and driven through its first terminal only.
    if (terminalLabelled(board, label) != &pin || !wired.contains(pin)) continue;
    drives.push_back(PinDrive{pin.id, ground->id, 0, INPUT_LEAKAGE_OHMS});
  }
}

// Both bus lines must match, so a display with SCL and SDA swapped is not found. The first match
// in list order wins.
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

// Each channel is its voltage above the LED's GND as a fraction of full scale: half of full scale
// gives 0.5, anything above it gives 1, and an unconnected channel gives 0.
RgbLevel rgbLevelOf(const Component& led, const SolveResult& solve) {
  const double groundVolts =
      voltageOf(terminalLabelled(led, "GND"), solve.nodeVoltages).value_or(0);
  auto level = [&](std::string_view label) {
    auto volts = voltageOf(terminalLabelled(led, label), solve.nodeVoltages);
    if (!volts) return 0.0;
    const double fraction = (*volts - groundVolts) / RGB_FULL_SCALE_VOLTS;
    // Written so that a NaN reads as dark rather than passing through the clamp.
    return fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  };
  return RgbLevel{level("R"), level("G"), level("B")};
}

}  // namespace sparkbench
