// One simulation step of one circuit: every ESP32 board runs its sketch for one step against the
// node voltages of the circuit's previous solve, the pins it drives are solved with the circuit,
// and the step yields what the workbench shows (solve, OLED frames, board errors, new serial
// lines, RGB LED levels). Boards and circuit are coupled with a lag of one step.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "lib/records/records.hpp"
#include "lib/runtime/oledFramebuffer.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/simulation/boardCoupling.hpp"
#include "lib/simulation/rgbLevel.hpp"
#include "lib/simulation/serialHistory.hpp"
#include "lib/simulation/solveCache.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

// Timer period in milliseconds of each simSpeed setting.
inline const std::map<std::string, double, std::less<>> SIM_SPEED_INTERVALS = {
    {"slow", 200},
    {"normal", 100},
    {"fast", 50},
};

// Board component id to its running sketch.
using BoardRuntimes = std::map<std::string, SketchRuntime>;

struct CircuitStepResult {
  SolveResult solveResult;
  std::map<std::string, OledFramebufferPtr> oledFramebuffers;     // by OLED id
  std::map<std::string, std::optional<std::string>> esp32Errors;  // by board id
  NewSerialLines newSerialLines;                                  // by board id
  std::map<std::string, RgbLevel> rgbActivity;                    // by RGB LED id
  // What each board's sketch drives, by pin name, as it reported it (for reports and tools).
  std::map<std::string, PinValueMap> pinDriveVolts;         // by board id
  std::map<std::string, std::set<std::string>> pullUpPins;  // INPUT_PULLUP pins, by board id
};

// Steps `circuit` at `nowMs`. `runtimes` are the circuit's board runtimes: boards that left the
// circuit lose theirs, new boards get one. `lastNodeVoltages` is what the sketches read and is
// replaced by this step's voltages when the solve converges (a failed solve keeps the last good
// ones; without boards a failed solve leaves none). `cache` keeps the circuit's graph and systems
// from one step to the next. Each board's sketch may spend `workPerBoard` units (its share of
// the tick's budget, workSharePerBoard); without it the circuit's boards share one budget.
// Never throws.
CircuitStepResult stepCircuit(const Circuit& circuit, double nowMs, BoardRuntimes& runtimes,
                              NodeVoltages& lastNodeVoltages, SolveCache& cache,
                              std::optional<std::uint64_t> workPerBoard = std::nullopt);

// The circuit solved with each board's pins held as `pinDriveVolts` and `pullUpPins` (by board
// id, as a step reports them) and its wired supply pins as rails, without running a sketch: what
// the circuit would do if the boards' pins were as in some step. A board with no entry drives
// nothing. Never throws.
SolveResult solveWithBoardPins(const Circuit& circuit,
                               const std::map<std::string, PinValueMap>& pinDriveVolts,
                               const std::map<std::string, std::set<std::string>>& pullUpPins,
                               SolveCache& cache);

// The ESP32 boards of a circuit, each of which runs a sketch at every step.
std::size_t boardCount(const Circuit& circuit);
// A step that keeps nothing for the next one.
CircuitStepResult stepCircuit(const Circuit& circuit, double nowMs, BoardRuntimes& runtimes,
                              NodeVoltages& lastNodeVoltages);

}  // namespace sparkbench
