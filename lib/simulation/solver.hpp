// The DC operating point of a circuit: modified nodal analysis, with diodes and LEDs as
// piecewise-linear elements whose on/off states are found by solving repeatedly. Each connected
// piece of the circuit is solved on its own with its own reference node; small systems by the
// dense elimination, large ones by KLU (see linearSystem.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/records.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

inline constexpr int MAX_DIODE_ITERATIONS = 10;
inline constexpr double CLOSED_SWITCH_RESISTANCE = 1e-6;
inline constexpr double LED_SERIES_RESISTANCE = 10;
inline constexpr double DIODE_SERIES_RESISTANCE = 1;
inline constexpr double DEFAULT_DIODE_FORWARD_VOLTAGE = 0.7;

inline constexpr std::string_view SINGULAR_MATRIX_ERROR =
    "Singular matrix — check for floating nodes or short circuits.";
inline constexpr std::string_view DIODE_NOT_CONVERGED_ERROR =
    "Diode state did not converge — oscillating between on/off.";

// Every type the solver models: the union of the five electrical families.
inline const TypeSet SOLVED_TYPES = [] {
  TypeSet types;
  for (const TypeSet* family : {&RESISTANCE_BASED_TYPES, &VOLTAGE_SOURCE_TYPES, &SWITCH_LIKE_TYPES,
                                &DIODE_FAMILY_TYPES, &CURRENT_BASED_TYPES}) {
    types.insert(family->begin(), family->end());
  }
  return types;
}();

// Forward voltage of an LED by colour key.
inline const std::map<std::string, double, std::less<>> LED_FORWARD_VOLTAGES = {
    {"red", 1.8},   {"yellow", 2}, {"green", 2.1},    {"blue", 3.2},
    {"white", 3.2}, {"rgb", 2.2},  {"infrared", 1.2},
};

// The forward voltage of a diode-family part; nothing for an LED colour without one (such an
// LED never turns on).
std::optional<double> forwardVoltage(const Component& component);
double diodeSeriesResistance(const Component& component);

class SolveCache;

// Node voltages, branch currents (positive from terminal 0 to terminal 1) and broken parts.
// Never throws; failure comes back in the result with one of the two messages above. A pin drive
// whose level is not a finite number drives 0 V.
SolveResult solveCircuit(const Circuit& circuit, const std::vector<PinDrive>& pinDrives = {});
// The same, keeping the circuit's graph and systems in `cache` for the next call.
SolveResult solveCircuit(const Circuit& circuit, const std::vector<PinDrive>& pinDrives,
                         SolveCache& cache);

}  // namespace sparkbench
