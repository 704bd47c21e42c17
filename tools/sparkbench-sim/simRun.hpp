// One run of sparkbench-sim: what it was asked to do (the options), what it read (the circuits
// of the file) and what came out (the solve, or the state after the ticks). The report is
// written from a SimRun alone.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lib/records/circuitJson.hpp"
#include "lib/records/jsonStream.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/simulation/challenge.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/partReading.hpp"
#include "lib/simulation/serialHistory.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench::sim {

inline constexpr double DEFAULT_PERIOD_MS = 100;
inline constexpr long MAX_TICKS = 10'000'000;

// The command line, once parsed and checked.
struct SimOptions {
  bool help = false;
  std::string file;                   // the circuit or project file
  std::optional<std::string> sketch;  // --sketch FILE: a lone board instead of a circuit file
  std::optional<long> ticks;          // --ticks N
  std::optional<double> periodMs;     // --period MS
  bool diagnose = false;              // --diagnose: add the active circuit's findings
  std::optional<long> repeat;         // --repeat N
  std::optional<std::string> verify;  // --verify CHALLENGE.json
  bool summary = false;               // --summary
  std::vector<std::string> trace;     // --trace ID,...: parts of the active circuit, no repeats
  bool csv = false;                   // --csv: the trace as a CSV table instead of the report
  std::optional<std::string> lesson;  // --lesson KEY: a lesson that has a circuit check
  std::optional<std::string> render;  // --render OUT.png|svg|pdf: a picture of the active circuit
  std::optional<std::string> theme;   // --theme NAME: the picture's colours
  std::optional<double> scale;        // --scale S: pixels (PNG) or points per canvas pixel
  bool grid = false;                  // --grid: the picture shows the canvas grid

  double period() const { return periodMs.value_or(DEFAULT_PERIOD_MS); }
};

struct SimCircuit {
  Json circuitId;  // the circuit's id in a project export, null for a bare circuit
  Circuit circuit;
};

// The circuits of the file in file order (one for a bare circuit), and which one is reported.
struct SimInput {
  std::vector<SimCircuit> circuits;
  std::size_t active = 0;
  std::optional<Challenge> challenge;  // the challenge of --verify

  const SimCircuit& activeCircuit() const { return circuits[active]; }
};

// One traced part of the active circuit, read at every tick.
struct PartTrace {
  ComponentPtr part;  // its graph copy, whose terminals carry their node ids
  std::vector<std::optional<double>> current;  // two-terminal parts: one reading per tick
  std::vector<std::optional<double>> voltage;
  std::vector<PinValueMap> pinVolts;  // boards: the pins with a voltage, at each tick
  PinValueMap drivenPins;             // boards: every pin driven at some tick (values unused)

  bool board() const { return isPinBoard(*part); }
};

// The trace of --trace: the tick times and each part's readings, in the order asked for.
struct Trace {
  std::vector<double> tMs;
  std::vector<PartTrace> parts;
};

// The reported circuit after the last tick, as the window would show it.
struct TickOutcome {
  CircuitStepResult lastStep;
  SerialHistory serial;
  std::optional<Trace> trace;  // with --trace
};

// How long the repeated solves of --repeat took, each one alone.
struct SolveTiming {
  long solves = 0;
  double medianMicroseconds = 0;
  double minMicroseconds = 0;
};

struct SimRun {
  const SimOptions& options;
  const SimInput& input;
  SolveResult solve;                  // the active circuit's: its one solve, or the last tick's
  std::optional<TickOutcome> ticks;   // with --ticks
  std::optional<SolveTiming> timing;  // with --repeat
};

// A lone board running a sketch (--sketch).
struct SketchRun {
  SketchTickResult last;           // the last tick's result
  std::deque<std::string> serial;  // the last SERIAL_HISTORY_LIMIT lines printed
};

// The whole file as bytes; the error says why it cannot be read.
ReadResult<std::string> readTextFile(const std::string& path);

// A challenge file: a challenge object, or a saved answer of the service that holds one.
// A JSON file parsed as it is read, with `limits` on its lists; a folder or a file that cannot
// be opened is named as such.
ReadResult<Json> readJsonFile(const std::string& path, const JsonListLimits& limits = {});
ReadResult<Challenge> readChallengeFile(const std::string& path);

// A project export, read exactly as the window's import reads it (its active circuit is
// reported, the first when the active id matches none), or a bare circuit object
// {"components": [...], "wires": [...]}. Its circuits are read by `readCircuit`.
ReadResult<SimInput> readSimInput(const Json& document,
                                  const CircuitReader& readCircuit = circuitFromJson);
// The circuit file, its parts made into records as it streams in: the file is never held
// whole, nor as one parsed value.
ReadResult<SimInput> readSimFile(const std::string& path);

// Solves the active circuit once, or with --ticks steps every circuit of the file at virtual
// times 0, P, 2P, ... (nothing waits), as the window's simulation timer does. With --repeat N the
// one solve is the warm-up for N more, timed one by one, that keep the circuit's graph and
// systems as the tick does.
SimRun simulate(const SimOptions& options, const SimInput& input);

// Why the --trace ids do not fit the active circuit (an id that names none of its parts).
std::optional<std::string> checkTraceIds(const SimOptions& options, const SimInput& input);

// Runs a sketch on a lone board with every pin input absent.
SketchRun runSketch(const std::string& code, long ticks, double periodMs);

}  // namespace sparkbench::sim
