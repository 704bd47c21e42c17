/*
 * Turns a circuit or project file into a SimInput and runs it into a SimRun. readSimFile streams
 * the document and passes its outline and circuit reader to readSimInput, which settles the list
 * of circuits and the active one. simulate then takes one of three paths: ticks over every
 * circuit, a timed series of solves, or a single solve; ticks win when ticks and repeat are both
 * set. runSketch stands apart and drives a lone board without a circuit. Read failures travel back
 * as ReadResult errors.
 */
#include "tools/sparkbench-sim/simRun.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/circuit/persistence.hpp"
#include "lib/records/circuitStream.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solveCache.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench::sim {

ReadResult<std::string> readTextFile(const std::string& path) {
  using Result = ReadResult<std::string>;
  std::error_code code;
  // Tested before opening, because some platforms open a folder without complaint and fail only on
  // the first read. With an error code passed in, a path that cannot be examined counts as no
  // folder and goes on to the open below.
  if (std::filesystem::is_directory(path, code)) return Result::failure("is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::failure(std::string("cannot open: ") + std::strerror(errno));
  std::string text;
  char buffer[65536];
  // The last block usually comes up short, which makes read() fail although gcount() bytes
  // arrived; without the second test the tail would be lost. A file of 70,000 bytes gives 65,536,
  // then 4,464, then none.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets only the eof and fail bits; bad marks a real read error, which must not
  // pass for a shorter file.
  if (in.bad()) return Result::failure("cannot read");
  return Result::success(std::move(text));
}

ReadResult<Json> readJsonFile(const std::string& path, const JsonListLimits& limits) {
  using Result = ReadResult<Json>;
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return Result::failure("is a directory");
  // Parsed as it streams in: the text is never held whole beside its value, and the bounds on
  // lists hold before the rest of the file is read.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::failure(std::string("cannot open: ") + std::strerror(errno));
  return parseJsonStream(in, limits);
}

ReadResult<SimInput> readSimFile(const std::string& path) {
  using Result = ReadResult<SimInput>;
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return Result::failure("is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::failure(std::string("cannot open: ") + std::strerror(errno));
  ReadResult<StreamedDocument> document = readStreamedDocument(in);
  if (!document) return Result::failure(std::move(document.error));
  return readSimInput(document.value->outline, document.value->reader());
}

ReadResult<Challenge> readChallengeFile(const std::string& path) {
  ReadResult<Json> document = readJsonFile(path, challengeListLimits());
  if (!document) return ReadResult<Challenge>::failure(std::move(document.error));
  return challengeFromDocument(*document.value);
}

ReadResult<SimInput> readSimInput(const Json& document, const CircuitReader& readCircuit) {
  using Result = ReadResult<SimInput>;
  const auto has = [&](const char* key) { return document.contains(key); };
  SimInput input;
  // Either key, "circuits" or "version", sends the document to the export reader, as does a value
  // that is not an object. For a bare circuit one of "components" and "wires" is enough to get
  // past the next test; readCircuit judges the rest.
  if (document.is_object() && !has("circuits") && !has("version")) {
    if (!has("components") && !has("wires")) {
      return Result::failure(
          "expected a project export (with \"circuits\") or a circuit (with \"components\" and "
          "\"wires\" arrays)");
    }
    ReadResult<Circuit> circuit = readCircuit(document, "circuit");
    if (!circuit) return Result::failure(std::move(circuit.error));
    input.circuits.push_back({Json(nullptr), std::move(*circuit.value)});
    return Result::success(std::move(input));
  }
  ReadResult<ProjectExport> file = projectExportFromJson(document, readCircuit);
  if (!file) return Result::failure(std::move(file.error));
  bool activeFound = false;
  for (ProjectCircuit& circuit : file.value->circuits) {
    if (!activeFound && circuit.id == file.value->activeCircuitId) {
      // The size is taken before the push_back below, so it is the index this circuit is about to
      // get: with two stored already, active becomes 2. activeFound keeps the first match if an id
      // repeats.
      input.active = input.circuits.size();
      activeFound = true;
    }
    input.circuits.push_back({Json(circuit.id), std::move(circuit.circuit)});
  }
  return Result::success(std::move(input));
}

// Reports the first id that fits no part. Call it before simulate, since startTrace passes over an
// unknown id without a word.
std::optional<std::string> checkTraceIds(const SimOptions& options, const SimInput& input) {
  const std::vector<ComponentPtr>& parts = componentsOf(input.activeCircuit().circuit);
  for (const std::string& id : options.trace) {
    const bool found = std::any_of(parts.begin(), parts.end(), [&](const ComponentPtr& part) {
      return part && part->id == id;
    });
    if (!found) return "--trace: the active circuit has no part with id \"" + id + "\"";
  }
  return std::nullopt;
}

namespace {

// Traces start empty, one per id, each on the graph copy of its part.
Trace startTrace(const Circuit& circuit, const std::vector<std::string>& ids, long ticks) {
  const Graph graph = buildGraph(circuit);
  Trace trace;
  trace.tMs.reserve(static_cast<std::size_t>(ticks));
  for (const std::string& id : ids) {
    const auto it = std::find_if(graph.components.begin(), graph.components.end(),
                                 [&](const ComponentPtr& part) { return part->id == id; });
    if (it != graph.components.end()) trace.parts.push_back(PartTrace{*it, {}, {}, {}, {}});
  }
  return trace;
}

// Appends one tick to every traced part. A missing reading is stored as an empty value, not
// skipped, so entry k of each list belongs to tMs[k]; the CSV table indexes the lists that way.
void recordTrace(Trace& trace, double nowMs, const CircuitStepResult& step) {
  trace.tMs.push_back(nowMs);
  for (PartTrace& part : trace.parts) {
    if (part.board()) {
      part.pinVolts.push_back(readBoardPins(*part.part, step.solveResult));
      if (const auto drives = step.pinDriveVolts.find(part.part->id);
          drives != step.pinDriveVolts.end()) {
        // Driven pins gather over the whole run, so a pin driven at a single tick still gets a
        // column covering all of them.
        part.drivenPins.insert(drives->second.begin(), drives->second.end());
      }
      continue;
    }
    const PartReading reading = readPart(*part.part, step.solveResult);
    part.current.push_back(reading.current);
    part.voltage.push_back(reading.voltage);
  }
}

// Every circuit keeps its own runtimes and remembered voltages; only the active one is kept.
TickOutcome runTicks(const SimInput& input, const SimOptions& options) {
  const long ticks = *options.ticks;
  const double periodMs = options.period();
  std::vector<BoardRuntimes> runtimes(input.circuits.size());
  std::vector<NodeVoltages> voltages(input.circuits.size());
  std::vector<SolveCache> caches(input.circuits.size());
  TickOutcome outcome;
  if (!options.trace.empty()) {
    outcome.trace = startTrace(input.activeCircuit().circuit, options.trace, ticks);
  }
  for (long k = 0; k < ticks; ++k) {
    // Multiplied from the tick number rather than summed, so rounding errors do not pile up: with
    // a period of 100, tick 3 is at 300.
    const double nowMs = static_cast<double>(k) * periodMs;
    for (std::size_t c = 0; c < input.circuits.size(); ++c) {
      CircuitStepResult step =
          stepCircuit(input.circuits[c].circuit, nowMs, runtimes[c], voltages[c], caches[c]);
      // The other circuits are stepped as well, but their results are dropped here.
      if (c != input.active) continue;
      if (outcome.trace) recordTrace(*outcome.trace, nowMs, step);
      outcome.serial = appendSerialLines(outcome.serial, step.newSerialLines);
      // Moved last, because the trace and the serial history above still read the step.
      outcome.lastStep = std::move(step);
    }
  }
  return outcome;
}

// The warm-up solve, then `repeat` more with the same cache, each timed on its own.
SolveResult timedSolves(const Circuit& circuit, long repeat, SolveTiming& timing) {
  SolveCache cache;
  // This solve goes through the cache before the clock starts, and its result is the one returned;
  // the timed ones serve only the timing.
  SolveResult result = solveCircuit(circuit, {}, cache);
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(repeat));
  for (long k = 0; k < repeat; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const SolveResult again = solveCircuit(circuit, {}, cache);
    const auto stop = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // Sorted times put the minimum first and the median in the middle. Of 5 times entry 2 is the
  // median; of 4 it is the mean of entries 1 and 2. repeat must be at least 1, as front() needs an
  // element.
  const std::size_t middle = micros.size() / 2;
  timing.solves = repeat;
  timing.minMicroseconds = micros.front();
  timing.medianMicroseconds =
      micros.size() % 2 ? micros[middle] : (micros[middle - 1] + micros[middle]) / 2;
  return result;
}

}  // namespace

SimRun simulate(const SimOptions& options, const SimInput& input) {
  // The run holds references to options and input, so both must outlive it.
  SimRun run{options, input, {}, std::nullopt, std::nullopt};
  if (options.ticks) {
    run.ticks = runTicks(input, options);
    // A copy, so that lastStep stays whole for the report sections that read it.
    run.solve = run.ticks->lastStep.solveResult;
  } else if (options.repeat) {
    run.timing.emplace();
    run.solve = timedSolves(input.activeCircuit().circuit, *options.repeat, *run.timing);
  } else {
    run.solve = solveCircuit(input.activeCircuit().circuit);
  }
  return run;
}

SketchRun runSketch(const std::string& code, long ticks, double periodMs) {
  SketchRuntime runtime(code);
  SketchRun run;
  for (long k = 0; k < ticks; ++k) {
    runtime.setCode(code);
    run.last = runtime.tick(static_cast<double>(k) * periodMs, {});
    for (std::string& line : run.last.serialLog) {
      // Moving leaves the strings in run.last.serialLog unspecified; read the printed text from
      // run.serial.
      run.serial.push_back(std::move(line));
      // Trimmed after each line, so the limit holds even when one tick prints more lines than it
      // allows.
      if (run.serial.size() > SERIAL_HISTORY_LIMIT) run.serial.pop_front();
    }
  }
  return run;
}

}  // namespace sparkbench::sim
