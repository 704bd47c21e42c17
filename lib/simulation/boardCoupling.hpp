// How a simulated board meets the circuit around it: what its pins read from the last solve,
// the echo pulses of ultrasonic sensors wired to it, the pin drives it hands to the solver, the
// OLED display on its bus, and how bright the RGB LEDs glow. All functions take graph copies
// (Graph::components), whose terminals carry their node ids.
#pragma once

#include <map>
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

// The first display whose SCL and SDA sit on the board's SCL and SDA nodes, or null. Power
// pins do not matter; a board without both bus pins reaches no display.
const Component* findBusOled(const Component& board, const std::vector<const Component*>& oleds);

// Channel levels from 0 to 1 against the LED's GND; all dark after a failed solve.
RgbLevel rgbLevelOf(const Component& led, const SolveResult& solve);

}  // namespace sparkbench
