// How a simulated board meets the circuit around it: what its pins read from the last solve,
// the echo pulses of ultrasonic sensors wired to it, the pin drives it hands to the solver, the
// OLED display on its bus, and how bright the RGB LEDs glow. All functions take graph copies
// (Graph::components), whose terminals carry their node ids.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/simulation/rgbLevel.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// An ultrasonic echo lasts this long per centimetre of distance (the round trip of sound).
inline constexpr double ECHO_MICROSECONDS_PER_CM = 58;
// An RGB LED channel this far above the LED's GND is fully lit.
inline constexpr double RGB_FULL_SCALE_VOLTS = 3.3;
// A pin in INPUT_PULLUP mode is held at 3.3 V through this internal resistor, so it reads HIGH
// until something pulls it low.
inline constexpr double PULL_UP_OHMS = 45000;
inline constexpr double PULL_UP_VOLTS = 3.3;

// What a wired input pin leaks to GND. Used only when the circuit cannot be solved without it:
// a pin wired to nothing but an open button is a node that nothing holds, and as on a real board
// it then reads LOW instead of making the whole circuit unsolvable.
inline constexpr double INPUT_LEAKAGE_OHMS = 1e8;

// The board's supply pins, each a rail at a fixed voltage against the board's GND.
struct PowerPin {
  std::string_view label;
  double volts = 0;
};
inline constexpr std::array<PowerPin, 3> BOARD_POWER_PINS = {{
    {"3V3", 3.3},
    {"5V", 5},
    {"VIN", 5},
}};

// Node id to volts.
using NodeVoltages = std::map<std::string, double>;

// The first terminal with that label, or null.
const Terminal* terminalLabelled(const Component& component, std::string_view label);

// Every labelled pin of the board whose node has a voltage, relative to the board's GND (which
// counts as 0 V when it is missing or has no voltage). Pins on nodes without a voltage, such as
// those of a board that was just added, are left out.
PinValueMap readPinInputs(const Component& board, const NodeVoltages& voltages);

// For each sensor whose ECHO shares a node with a labelled board pin (the first such pin in the
// board's order), that pin gets the sensor's echo width; a later sensor on the same pin wins.
PinValueMap readPulseInputs(const Component& board, const std::vector<const Component*>& sensors);

// Appends one drive per driven pin that names a terminal of the board, each held against the
// board's GND terminal. A board without GND drives nothing.
void collectPinDrives(const Component& board, const PinValueMap& pinDriveVolts,
                      std::vector<PinDrive>& drives);

// Appends a pull-up drive for each pin set to INPUT_PULLUP that names a terminal of the board
// and that the sketch does not drive: PULL_UP_VOLTS behind PULL_UP_OHMS, against GND.
void collectPullUps(const Component& board, const std::set<std::string>& pullUpPins,
                    const PinValueMap& pinDriveVolts, std::vector<PinDrive>& drives);

// Appends a drive for each supply pin of the board that is wired to something (its node holds a
// terminal of another pin or part among `components`); an unwired supply pin adds nothing, so a
// board on its own solves as before. 5V and VIN wired together are one rail.
void collectPowerDrives(const Component& board, const std::vector<ComponentPtr>& components,
                        std::vector<PinDrive>& drives);

// Appends a leak to GND (0 V behind INPUT_LEAKAGE_OHMS) for each labelled pin of the board that
// is wired to something and is held by nothing else: not GND, not a supply pin, not driven,
// not pulled up.
void collectInputLeaks(const Component& board, const PinValueMap& pinDriveVolts,
                       const std::set<std::string>& pullUpPins,
                       const std::vector<ComponentPtr>& components, std::vector<PinDrive>& drives);

// The first display whose SCL and SDA sit on the board's SCL and SDA nodes, or null. Power
// pins do not matter; a board without both bus pins reaches no display.
const Component* findBusOled(const Component& board, const std::vector<const Component*>& oleds);

// Channel levels from 0 to 1 against the LED's GND; all dark when its piece did not solve.
RgbLevel rgbLevelOf(const Component& led, const SolveResult& solve);

}  // namespace sparkbench
