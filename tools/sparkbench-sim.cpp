// sparkbench-sim: solves a circuit from a project export file (or a bare circuit object) without
// the window, and prints the result as one JSON object. For scripts, grading and tests.
//
// Exit status: 0 when a result was printed (solved or not), 2 for wrong arguments, 3 for a file
// that cannot be read as a circuit.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/circuit/records/circuitJson.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_BAD_INPUT = 3;
constexpr std::string_view PROGRAM = "sparkbench-sim";

struct Options {
  std::string file;
  bool help = false;
};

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
  };
  return OPTIONS;
}

std::string usageLine() {
  return "usage: " + std::string(PROGRAM) + " [--help] FILE";
}

void printHelp() {
  std::cout << usageLine() << "\n\n"
            << "Solves the active circuit of a project export file, or a bare circuit object\n"
            << "{\"components\": [...], \"wires\": [...]}, and prints the result as JSON.\n\n";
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

// A project export (its active circuit, or the first when the active id matches none) or a bare
// circuit object.
ReadResult<LoadedCircuit> loadCircuit(const Json& document) {
  using Result = ReadResult<LoadedCircuit>;
  if (!document.is_object()) {
    return Result::failure("expected a project export or a circuit object at the top level");
  }
  if (auto circuits = document.find("circuits"); circuits != document.end()) {
    if (!circuits->is_array() || circuits->empty()) {
      return Result::failure("circuits: expected an array of at least one circuit");
    }
    const Json* chosen = &circuits->front();
    std::size_t chosenIndex = 0;
    if (auto active = document.find("activeCircuitId");
        active != document.end() && active->is_string()) {
      for (std::size_t i = 0; i < circuits->size(); ++i) {
        const Json& entry = (*circuits)[i];
        if (entry.is_object() && entry.value("id", Json()) == *active) {
          chosen = &entry;
          chosenIndex = i;
          break;
        }
      }
    }
    const std::string path = "circuits[" + std::to_string(chosenIndex) + "]";
    if (!chosen->is_object()) return Result::failure(path + ": expected an object");
    auto id = chosen->find("id");
    if (id == chosen->end() || !id->is_string()) {
      return Result::failure(path + ".id: expected a string");
    }
    auto circuitJson = chosen->find("circuit");
    if (circuitJson == chosen->end()) return Result::failure(path + ".circuit: missing");
    auto circuit = circuitFromJson(*circuitJson, path + ".circuit");
    if (!circuit) return Result::failure(circuit.error);
    return Result::success({*id, std::move(*circuit.value)});
  }
  if (!isCircuitData(document)) {
    return Result::failure(
        "expected a project export (with \"circuits\") or a circuit (with \"components\" and "
        "\"wires\" arrays)");
  }
  auto circuit = circuitFromJson(document, "circuit");
  if (!circuit) return Result::failure(circuit.error);
  return Result::success({Json(nullptr), std::move(*circuit.value)});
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
  const std::string& file = parsed.options.file;
  auto fail = [&](const std::string& what) {
    std::cerr << PROGRAM << ": " << file << ": " << what << "\n";
    return EXIT_BAD_INPUT;
  };

  const auto text = readFile(file);
  if (!text) return fail(text.error);
  const auto document = parseJson(*text.value);
  if (!document) return fail(document.error);
  const auto loaded = loadCircuit(*document.value);
  if (!loaded) return fail(loaded.error);

  const Circuit& circuit = loaded.value->circuit;
  Json output = Json::object();
  output["circuitId"] = loaded.value->circuitId;
  output["solve"] = solveResultToJson(solveCircuit(circuit));
  output["terminalNodes"] = terminalNodesToJson(circuit);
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
