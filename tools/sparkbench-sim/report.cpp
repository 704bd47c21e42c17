#include "tools/sparkbench-sim/report.hpp"

#include <string_view>
#include <unordered_set>

#include "learn/course/lessonChecks.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "lib/simulation/circuitSummary.hpp"
#include "lib/simulation/findings.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench::sim {
namespace {

// A map's entries as a JSON object, appended in the map's order. Its keys are unique, so no
// lookup is needed: an ordered object finds a key by a pass over all of it, which made a report
// of many parts quadratic.
template <typename Map>
Json mapToJson(const Map& map) {
  Json json = Json::object();
  auto& entries = json.get_ref<Json::object_t&>();
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.emplace_back(key, value);
  return json;
}

Json solveToJson(const SolveResult& result) {
  Json solve = Json::object();
  solve["converged"] = result.converged;
  if (result.error) solve["error"] = *result.error;
  solve["nodeVoltages"] = mapToJson(result.nodeVoltages);
  solve["branchCurrents"] = mapToJson(result.branchCurrents);
  solve["brokenComponentIds"] = result.brokenComponentIds;
  // The parts of the pieces that did not solve, each with why: they have no readings above.
  if (!result.unsolvedComponents.empty()) {
    solve["unsolvedComponents"] = mapToJson(result.unsolvedComponents);
  }
  return solve;
}

// Each terminal's node, from the same node assignment the solver uses (without the graph's
// copies of every part, which for a large file cost as much memory as the parts themselves).
Json terminalNodesToJson(const Circuit& circuit) {
  Json nodes = Json::object();
  // Appended in terminal order; looking a key up in the ordered object would take a pass over
  // all of it per terminal, minutes for a file of twenty thousand parts.
  auto& entries = nodes.get_ref<Json::object_t&>();
  std::unordered_set<std::string_view> seen;
  const NodeMap map = assignNodes(circuit);
  const std::vector<ComponentPtr>& components = componentsOf(circuit);
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (!components[c]) continue;
    const std::vector<Terminal>& terminals = components[c]->terminals;
    const std::span<const std::size_t> terminalNodes = map.terminalNodes(c);
    for (std::size_t t = 0; t < terminals.size(); ++t) {
      if (seen.insert(terminals[t].id).second) {
        entries.emplace_back(terminals[t].id, nodeName(terminalNodes[t]));
      }
    }
  }
  return nodes;
}

Json pinVoltsToJson(const PinValueMap& volts) {
  return mapToJson(volts);
}

Json boardToJson(const Json& serial, const std::optional<std::string>& error, Json drives) {
  return {{"serial", serial},
          {"error", error ? Json(*error) : Json(nullptr)},
          {"pinDriveVolts", std::move(drives)}};
}

// Pixels as hexadecimal digits, one bit per pixel, row by row from the top left, the first
// pixel of each group of four in the most significant bit.
std::string pixelsToHex(const OledFramebuffer& frame) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(frame.pixels.size() / 4);
  for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
    int nibble = 0;
    for (std::size_t bit = 0; bit < 4; ++bit) {
      nibble = (nibble << 1) | (frame.pixels[i + bit] ? 1 : 0);
    }
    hex.push_back(DIGITS[nibble]);
  }
  return hex;
}

Json oledToJson(const OledFramebuffer& frame) {
  Json commands = Json::array();
  for (const OledTextCommand& command : frame.textCommands) {
    commands.push_back({{"x", command.x},
                        {"y", command.y},
                        {"text", command.text},
                        {"size", command.size},
                        {"on", command.on}});
  }
  return {{"lit", countLitOledPixels(frame)},
          {"pixels", pixelsToHex(frame)},
          {"textCommands", std::move(commands)}};
}

bool always(const SimRun&) {
  return true;
}
bool ticked(const SimRun& run) {
  return run.ticks.has_value();
}
bool timed(const SimRun& run) {
  return run.timing.has_value();
}
bool verifying(const SimRun& run) {
  return run.input.challenge.has_value();
}
bool summarised(const SimRun& run) {
  return run.options.summary;
}

Json writeCircuitId(const SimRun& run) {
  return run.input.activeCircuit().circuitId;
}

Json writeSolve(const SimRun& run) {
  return solveToJson(run.solve);
}

Json writeTerminalNodes(const SimRun& run) {
  return terminalNodesToJson(run.input.activeCircuit().circuit);
}

// The active circuit's boards after the last tick: their kept serial lines, error and drives.
Json writeBoards(const SimRun& run) {
  const CircuitStepResult& step = run.ticks->lastStep;
  const SerialHistory& history = run.ticks->serial;
  Json boards = Json::object();
  for (const auto& [boardId, error] : step.esp32Errors) {
    const auto drives = step.pinDriveVolts.find(boardId);
    const auto serial = history.find(boardId);
    boards[boardId] = boardToJson(
        serial != history.end() && serial->second ? Json(*serial->second) : Json::array(), error,
        drives != step.pinDriveVolts.end() ? pinVoltsToJson(drives->second) : Json::object());
  }
  return boards;
}

// The text the window sends with its assistant requests for this circuit.
Json writeCircuitSummary(const SimRun& run) {
  return buildCircuitSummary(run.input.activeCircuit().circuit);
}

Json writeRgbActivity(const SimRun& run) {
  Json rgb = Json::object();
  for (const auto& [id, level] : run.ticks->lastStep.rgbActivity) {
    rgb[id] = {{"r", level.r}, {"g", level.g}, {"b", level.b}};
  }
  return rgb;
}

Json writeTiming(const SimRun& run) {
  return {{"solves", run.timing->solves},
          {"medianMicroseconds", run.timing->medianMicroseconds},
          {"minMicroseconds", run.timing->minMicroseconds}};
}

Json writeOledFramebuffers(const SimRun& run) {
  Json oleds = Json::object();
  for (const auto& [id, frame] : run.ticks->lastStep.oledFramebuffers) {
    if (frame) oleds[id] = oledToJson(*frame);
  }
  return oleds;
}

Json readingsToJson(const std::vector<std::optional<double>>& readings) {
  Json values = Json::array();
  for (const std::optional<double>& value : readings) {
    values.push_back(value ? Json(*value) : Json(nullptr));
  }
  return values;
}

// One column of a trace table: its header and the reading at each tick.
struct TraceColumn {
  std::string header;
  std::vector<std::optional<double>> values;
};

// A part's columns: current and voltage, or one per pin that a board drove, in its pin order.
std::vector<TraceColumn> traceColumns(const PartTrace& trace) {
  const std::string& id = trace.part->id;
  if (!trace.board()) {
    return {{id + ".current", trace.current}, {id + ".voltage", trace.voltage}};
  }
  std::vector<TraceColumn> columns;
  for (const std::string& pin : boardPinsInOrder(*trace.part, trace.drivenPins)) {
    TraceColumn column{id + "." + pin, {}};
    column.values.reserve(trace.pinVolts.size());
    for (const PinValueMap& pins : trace.pinVolts) {
      const auto it = pins.find(pin);
      column.values.push_back(it != pins.end() ? std::optional<double>(it->second) : std::nullopt);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

bool traced(const SimRun& run) {
  return run.ticks && run.ticks->trace;
}

Json writeTrace(const SimRun& run) {
  const Trace& trace = *run.ticks->trace;
  Json parts = Json::object();
  for (const PartTrace& part : trace.parts) {
    Json entry = Json::object();
    const std::size_t prefix = part.part->id.size() + 1;  // "ID."
    for (TraceColumn& column : traceColumns(part)) {
      entry[column.header.substr(prefix)] = readingsToJson(column.values);
    }
    parts[part.part->id] = std::move(entry);
  }
  return {{"tMs", trace.tMs}, {"parts", std::move(parts)}};
}

// A field as a CSV table holds it: quoted, quotes doubled, when it holds a comma, a quote or a
// line break (an id from a file may).
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

bool diagnosed(const SimRun& run) {
  return run.options.diagnose;
}

// The diagnostics list of the active circuit, judged on its reported solve (the last tick's
// with --ticks), as the window's diagnostics dialog shows it.
Json writeFindings(const SimRun& run) {
  Json findings = Json::array();
  for (const Finding& finding :
       computeFindings(buildGraph(run.input.activeCircuit().circuit), run.solve)) {
    findings.push_back({{"id", finding.id},
                        {"severity", finding.severity},
                        {"message", finding.message},
                        {"componentIds", finding.componentIds}});
  }
  return findings;
}

// The stored circuit is judged, as "Verify my circuit" judges the live one: boards do not drive.
Json writeChallengeResult(const SimRun& run) {
  return challengeResultToJson(
      verifyChallenge(run.input.activeCircuit().circuit, *run.input.challenge));
}

bool gradingLesson(const SimRun& run) {
  return run.options.lesson.has_value();
}

// The key was checked when the options were read.
Json writeLessonResult(const SimRun& run) {
  const LessonCheck* lesson = findLessonCheck(*run.options.lesson);
  if (!lesson) return nullptr;
  return challengeResultToJson(verifyLesson(*lesson, run.input.activeCircuit().circuit));
}

}  // namespace

const std::vector<ReportSection>& reportSections() {
  // clang-format off
  static const std::vector<ReportSection> SECTIONS = {
      {"circuitId",        always, writeCircuitId},
      {"solve",            always, writeSolve},
      {"terminalNodes",    always, writeTerminalNodes},
      {"boards",           ticked, writeBoards},
      {"rgbActivity",      ticked, writeRgbActivity},
      {"oledFramebuffers", ticked, writeOledFramebuffers},
      {"findings",         diagnosed, writeFindings},
      {"timing",           timed,  writeTiming},
      {"challengeResult",  verifying, writeChallengeResult},
      {"circuitSummary",   summarised, writeCircuitSummary},
      {"trace",            traced, writeTrace},
      {"lessonResult",     gradingLesson, writeLessonResult},
  };
  // clang-format on
  return SECTIONS;
}

Json buildReport(const SimRun& run) {
  Json report = Json::object();
  for (const ReportSection& section : reportSections()) {
    if (section.applies(run)) report[section.key] = section.write(run);
  }
  return report;
}

std::string buildTraceCsv(const Trace& trace) {
  std::vector<TraceColumn> columns;
  for (const PartTrace& part : trace.parts) {
    for (TraceColumn& column : traceColumns(part)) columns.push_back(std::move(column));
  }
  std::string csv = "tMs";
  for (const TraceColumn& column : columns) csv += "," + csvField(column.header);
  csv += "\n";
  for (std::size_t tick = 0; tick < trace.tMs.size(); ++tick) {
    csv += writeJson(Json(trace.tMs[tick]));
    for (const TraceColumn& column : columns) {
      csv += ',';
      if (column.values[tick]) csv += writeJson(Json(*column.values[tick]));
    }
    csv += '\n';
  }
  return csv;
}

Json buildSketchReport(const SketchRun& run) {
  Json serial = Json::array();
  for (const std::string& line : run.serial) serial.push_back(line);
  Json report = Json::object();
  report["boards"]["sketch"] =
      boardToJson(serial, run.last.error, pinVoltsToJson(run.last.pinDriveVolts));
  return report;
}

}  // namespace sparkbench::sim
