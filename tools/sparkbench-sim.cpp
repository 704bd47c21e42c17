// sparkbench-sim: solves a circuit from a project export file (or a bare circuit object) without
// the window, and prints the result as one JSON object. For scripts, grading and tests.
//
// With --ticks N every circuit of the file is stepped N times at virtual times 0, P, 2P, ...
// (P from --period, 100 ms by default; nothing waits), boards running their sketches, exactly as
// the window's simulation timer does, and the report of the active circuit adds what its boards
// printed and drive, its RGB LED levels and its OLED pictures.
//
// With --sketch FILE it runs that sketch on a lone board instead (no circuit file): N ticks
// (default 1) with every pin input absent, printing the board's serial lines, error and drives.
//
// Exit status: 0 when a result was printed (solved or not), 2 for wrong arguments, 3 for a file
// that cannot be read as a circuit.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/circuit/records/circuitJson.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_BAD_INPUT = 3;
constexpr std::string_view PROGRAM = "sparkbench-sim";
constexpr long MAX_TICKS = 10'000'000;
constexpr double DEFAULT_PERIOD_MS = 100;

struct Options {
  std::string file;
  bool help = false;
  std::optional<long> ticks;
  std::optional<double> periodMs;
  std::optional<std::string> sketch;  // --sketch FILE: a lone board instead of a circuit file
};

constexpr std::size_t SKETCH_SERIAL_LINES = 200;

// A whole number in [min, max], written in plain decimal digits.
std::optional<long> parseCount(const std::string& text, long min, long max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

// A finite positive number of milliseconds.
std::optional<double> parsePeriod(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// One command-line option; options with a value take it as "--name VALUE" or "--name=VALUE".
struct CommandOption {
  std::string_view name;
  bool takesValue;
  std::string_view help;
  // Returns an error text for a bad value, or nothing.
  std::function<std::optional<std::string>(Options&, const std::string&)> apply;
};

const std::vector<CommandOption>& commandOptions() {
  static const std::vector<CommandOption> OPTIONS = {
      {"--help", false, "print this help and exit",
       [](Options& options, const std::string&) -> std::optional<std::string> {
         options.help = true;
         return std::nullopt;
       }},
      {"--sketch", true, "run this sketch file on a lone ESP32 board (id \"sketch\")",
       [](Options& options, const std::string& value) -> std::optional<std::string> {
         if (value.empty()) return "option --sketch needs a file name";
         options.sketch = value;
         return std::nullopt;
       }},
      {"--ticks", true, "step every circuit N times, boards running their sketches",
       [](Options& options, const std::string& value) -> std::optional<std::string> {
         options.ticks = parseCount(value, 1, MAX_TICKS);
         if (!options.ticks) {
           return "--ticks: expected a whole number from 1 to " + std::to_string(MAX_TICKS);
         }
         return std::nullopt;
       }},
      {"--period", true, "milliseconds between two ticks (default 100)",
       [](Options& options, const std::string& value) -> std::optional<std::string> {
         options.periodMs = parsePeriod(value);
         if (!options.periodMs) return "--period: expected a positive number of milliseconds";
         return std::nullopt;
       }},
  };
  return OPTIONS;
}

std::string usageLine() {
  return "usage: " + std::string(PROGRAM) + " [--help] [--ticks N [--period MS]] FILE\n       " +
         std::string(PROGRAM) + " --sketch FILE [--ticks N] [--period MS]";
}

void printHelp() {
  std::cout << usageLine() << "\n\n"
            << "Solves the active circuit of a project export file, or a bare circuit object\n"
            << "{\"components\": [...], \"wires\": [...]}, and prints the result as JSON.\n"
            << "With --ticks N, every circuit of the file steps N times at virtual times 0, P,\n"
            << "2P, ... (P from --period), boards running their sketches as in the window, and\n"
            << "the report adds the active circuit's boards, RGB LED levels and OLED pictures.\n"
            << "With --sketch, runs the sketch on a lone board at virtual times 0, P, 2P, ...\n"
            << "with no pin inputs and prints its serial lines (the last 200), its error and\n"
            << "the voltages it drives.\n\n";
  for (const auto& entry : commandOptions()) {
    std::cout << "  " << entry.name << (entry.takesValue ? " VALUE" : "") << "  " << entry.help
              << "\n";
  }
}

// Parsed options, or the reason the arguments are wrong.
struct ParseOutcome {
  Options options;
  std::optional<std::string> error;
};

ParseOutcome parseArguments(const std::vector<std::string>& args) {
  ParseOutcome outcome;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const CommandOption* entry = nullptr;
    for (const auto& candidate : commandOptions()) {
      if (candidate.name == name) entry = &candidate;
    }
    if (!entry) {
      outcome.error = "unknown option " + name;
      return outcome;
    }
    std::string value;
    if (entry->takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        outcome.error = "option " + name + " needs a value";
        return outcome;
      }
    } else if (equals != std::string::npos) {
      outcome.error = "option " + name + " takes no value";
      return outcome;
    }
    if (auto error = entry->apply(outcome.options, value)) {
      outcome.error = *error;
      return outcome;
    }
  }
  if (outcome.options.help) return outcome;
  if (outcome.options.sketch) {
    if (!positional.empty()) outcome.error = "a circuit FILE cannot be given with --sketch";
    return outcome;
  }
  if (outcome.options.periodMs && !outcome.options.ticks) {
    outcome.error = "--period needs --ticks";
    return outcome;
  }
  if (positional.size() != 1) {
    outcome.error = positional.empty() ? "no file given" : "more than one file given";
    return outcome;
  }
  outcome.options.file = positional.front();
  return outcome;
}

struct LoadedCircuit {
  Json circuitId;  // the circuit's id in a project export, null for a bare circuit
  Circuit circuit;
};

// The circuits to simulate, in file order, and which of them is reported.
struct LoadedCircuits {
  std::vector<LoadedCircuit> circuits;
  std::size_t active = 0;
};

ReadResult<std::string> readFile(const std::string& path) {
  using Result = ReadResult<std::string>;
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return Result::failure("is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::failure(std::string("cannot open: ") + std::strerror(errno));
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Result::failure("cannot read");
  return Result::success(std::move(text));
}

ReadResult<LoadedCircuit> loadProjectCircuit(const Json& entry, std::size_t index) {
  using Result = ReadResult<LoadedCircuit>;
  const std::string path = "circuits[" + std::to_string(index) + "]";
  if (!entry.is_object()) return Result::failure(path + ": expected an object");
  auto id = entry.find("id");
  if (id == entry.end() || !id->is_string())
    return Result::failure(path + ".id: expected a string");
  auto circuitJson = entry.find("circuit");
  if (circuitJson == entry.end()) return Result::failure(path + ".circuit: missing");
  auto circuit = circuitFromJson(*circuitJson, path + ".circuit");
  if (!circuit) return Result::failure(circuit.error);
  return Result::success({*id, std::move(*circuit.value)});
}

// A project export (its active circuit, or the first when the active id matches none) or a bare
// circuit object. Only the active circuit is read unless `everyCircuit` asks for all of them.
ReadResult<LoadedCircuits> loadCircuits(const Json& document, bool everyCircuit) {
  using Result = ReadResult<LoadedCircuits>;
  if (!document.is_object()) {
    return Result::failure("expected a project export or a circuit object at the top level");
  }
  if (auto circuits = document.find("circuits"); circuits != document.end()) {
    if (!circuits->is_array() || circuits->empty()) {
      return Result::failure("circuits: expected an array of at least one circuit");
    }
    std::size_t chosenIndex = 0;
    if (auto active = document.find("activeCircuitId");
        active != document.end() && active->is_string()) {
      for (std::size_t i = 0; i < circuits->size(); ++i) {
        const Json& entry = (*circuits)[i];
        if (entry.is_object() && entry.value("id", Json()) == *active) {
          chosenIndex = i;
          break;
        }
      }
    }
    LoadedCircuits loaded;
    for (std::size_t i = 0; i < circuits->size(); ++i) {
      if (!everyCircuit && i != chosenIndex) continue;
      auto circuit = loadProjectCircuit((*circuits)[i], i);
      if (!circuit) return Result::failure(circuit.error);
      if (i == chosenIndex) loaded.active = loaded.circuits.size();
      loaded.circuits.push_back(std::move(*circuit.value));
    }
    return Result::success(std::move(loaded));
  }
  if (!isCircuitData(document)) {
    return Result::failure(
        "expected a project export (with \"circuits\") or a circuit (with \"components\" and "
        "\"wires\" arrays)");
  }
  auto circuit = circuitFromJson(document, "circuit");
  if (!circuit) return Result::failure(circuit.error);
  LoadedCircuits loaded;
  loaded.circuits.push_back({Json(nullptr), std::move(*circuit.value)});
  return Result::success(std::move(loaded));
}

Json solveResultToJson(const SolveResult& result) {
  Json solve = Json::object();
  solve["converged"] = result.converged;
  if (result.error) solve["error"] = *result.error;
  Json voltages = Json::object();
  for (const auto& [node, volts] : result.nodeVoltages) voltages[node] = volts;
  solve["nodeVoltages"] = std::move(voltages);
  Json currents = Json::object();
  for (const auto& [id, amps] : result.branchCurrents) currents[id] = amps;
  solve["branchCurrents"] = std::move(currents);
  solve["brokenComponentIds"] = result.brokenComponentIds;
  return solve;
}

Json terminalNodesToJson(const Circuit& circuit) {
  Json nodes = Json::object();
  for (const auto& component : buildGraph(circuit).components) {
    for (const auto& terminal : component->terminals) {
      if (!nodes.contains(terminal.id)) nodes[terminal.id] = terminal.nodeId.value_or("");
    }
  }
  return nodes;
}

// Pixels as hexadecimal digits, one bit per pixel, row by row from the top left, the first
// pixel of each group of four in the most significant bit.
std::string pixelsToHex(const OledFramebuffer& frame) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(frame.pixels.size() / 4);
  for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
    int nibble = 0;
    for (std::size_t bit = 0; bit < 4; ++bit)
      nibble = (nibble << 1) | (frame.pixels[i + bit] ? 1 : 0);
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

// What the window would show of the reported circuit after the last tick.
struct TickReport {
  CircuitStepResult lastStep;
  SerialHistory serial;
};

// Steps every circuit `ticks` times, each with its own runtimes and remembered voltages, and
// keeps the last step and the serial history of the circuit at `reported`.
TickReport runTicks(const LoadedCircuits& loaded, long ticks, double periodMs) {
  std::vector<BoardRuntimes> runtimes(loaded.circuits.size());
  std::vector<NodeVoltages> voltages(loaded.circuits.size());
  TickReport report;
  for (long k = 0; k < ticks; ++k) {
    const double nowMs = static_cast<double>(k) * periodMs;
    for (std::size_t c = 0; c < loaded.circuits.size(); ++c) {
      CircuitStepResult step =
          stepCircuit(loaded.circuits[c].circuit, nowMs, runtimes[c], voltages[c]);
      if (c != loaded.active) continue;
      report.serial = appendSerialLines(report.serial, step.newSerialLines);
      report.lastStep = std::move(step);
    }
  }
  return report;
}

void addTickReport(Json& output, const TickReport& report) {
  const CircuitStepResult& step = report.lastStep;
  Json boards = Json::object();
  for (const auto& [boardId, error] : step.esp32Errors) {
    Json drives = Json::object();
    if (auto it = step.pinDriveVolts.find(boardId); it != step.pinDriveVolts.end()) {
      for (const auto& [pin, volts] : it->second) drives[pin] = volts;
    }
    const auto serial = report.serial.find(boardId);
    boards[boardId] = {
        {"serial",
         serial != report.serial.end() && serial->second ? Json(*serial->second) : Json::array()},
        {"error", error ? Json(*error) : Json(nullptr)},
        {"pinDriveVolts", std::move(drives)},
    };
  }
  output["boards"] = std::move(boards);
  Json rgb = Json::object();
  for (const auto& [id, level] : step.rgbActivity) {
    rgb[id] = {{"r", level.r}, {"g", level.g}, {"b", level.b}};
  }
  output["rgbActivity"] = std::move(rgb);
  Json oleds = Json::object();
  for (const auto& [id, frame] : step.oledFramebuffers) {
    if (frame) oleds[id] = oledToJson(*frame);
  }
  output["oledFramebuffers"] = std::move(oleds);
}

// Runs the sketch on a lone board with every pin input absent; the virtual clock only advances,
// it never waits.
Json runSketch(const std::string& code, long ticks, double periodMs) {
  SketchRuntime runtime(code);
  std::deque<std::string> serial;
  SketchTickResult last;
  for (long k = 0; k < ticks; ++k) {
    runtime.setCode(code);
    last = runtime.tick(static_cast<double>(k) * periodMs, {});
    for (std::string& line : last.serialLog) {
      serial.push_back(std::move(line));
      if (serial.size() > SKETCH_SERIAL_LINES) serial.pop_front();
    }
  }
  Json board = Json::object();
  board["serial"] = Json::array();
  for (const std::string& line : serial) board["serial"].push_back(line);
  board["error"] = last.error ? Json(*last.error) : Json(nullptr);
  Json volts = Json::object();
  for (const auto& [pin, v] : last.pinDriveVolts) volts[pin] = v;
  board["pinDriveVolts"] = std::move(volts);
  Json output = Json::object();
  output["boards"]["sketch"] = std::move(board);
  return output;
}

int run(const std::vector<std::string>& args) {
  const ParseOutcome parsed = parseArguments(args);
  if (parsed.error) {
    std::cerr << PROGRAM << ": " << *parsed.error << "\n" << usageLine() << "\n";
    return EXIT_USAGE;
  }
  if (parsed.options.help) {
    printHelp();
    return 0;
  }
  const std::string& file = parsed.options.sketch ? *parsed.options.sketch : parsed.options.file;
  auto fail = [&](const std::string& what) {
    std::cerr << PROGRAM << ": " << file << ": " << what << "\n";
    return EXIT_BAD_INPUT;
  };

  if (parsed.options.sketch) {
    const auto code = readFile(file);
    if (!code) return fail(code.error);
    const Json report = runSketch(*code.value, parsed.options.ticks.value_or(1),
                                  parsed.options.periodMs.value_or(DEFAULT_PERIOD_MS));
    std::cout << writeJson(report, 2) << "\n";
    return 0;
  }

  const auto text = readFile(file);
  if (!text) return fail(text.error);
  const auto document = parseJson(*text.value);
  if (!document) return fail(document.error);
  const std::optional<long> ticks = parsed.options.ticks;
  const auto loaded = loadCircuits(*document.value, ticks.has_value());
  if (!loaded) return fail(loaded.error);

  const LoadedCircuit& active = loaded.value->circuits[loaded.value->active];
  Json output = Json::object();
  output["circuitId"] = active.circuitId;
  if (!ticks) {
    output["solve"] = solveResultToJson(solveCircuit(active.circuit));
    output["terminalNodes"] = terminalNodesToJson(active.circuit);
    std::cout << writeJson(output, 2) << "\n";
    return 0;
  }
  const TickReport report =
      runTicks(*loaded.value, *ticks, parsed.options.periodMs.value_or(DEFAULT_PERIOD_MS));
  output["solve"] = solveResultToJson(report.lastStep.solveResult);
  output["terminalNodes"] = terminalNodesToJson(active.circuit);
  addTickReport(output, report);
  std::cout << writeJson(output, 2) << "\n";
  return 0;
}

}  // namespace
}  // namespace sparkbench

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return sparkbench::run(args);
  } catch (const std::exception& error) {
    // Only resource exhaustion gets here; report it like any other unreadable input.
    std::cerr << sparkbench::PROGRAM << ": " << error.what() << "\n";
    return sparkbench::EXIT_BAD_INPUT;
  }
}
