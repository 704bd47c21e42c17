// sparkbench-sim: solves a circuit from a project export file (or a bare circuit object) without
// the window, and prints the result as one JSON object. For scripts, grading and tests.
//
// With --ticks N every circuit of the file is stepped N times at virtual times 0, P, 2P, ...
// (P from --period, 100 ms by default; nothing waits), boards running their sketches, exactly as
// the window's simulation timer does, and the report of the active circuit adds what its boards
// printed and drive, its RGB LED levels and its OLED pictures.
//
// With --diagnose the report adds "findings": the diagnostics list of the active circuit, on
// its last solve, as the window's "Diagnostics" dialog shows it. With --summary it adds
// "circuitSummary": the active circuit in the words the window sends to the assistant service.
//
// With --repeat N the active circuit is solved N more times after the first, keeping its graph
// and systems as the tick does, and the report adds how long one solve took (median and minimum).
//
// With --sketch FILE it runs that sketch on a lone board instead (no circuit file): N ticks
// (default 1) with every pin input absent, printing the board's serial lines, error and drives.
//
// With --verify CHALLENGE.json the report adds the verdict of that challenge on the active circuit,
// judged by the solver exactly as the window's "Verify my circuit" does.
//
// With --trace ID[,ID...] (and --ticks) the report adds every tick's time and each part's branch
// current and voltage, read as the window's plot reads them; --csv prints only that, as a table.
//
// With --lesson KEY the report adds the verdict of that lesson's "Check my circuit" on the active
// circuit, as the course dialog gives it.
//
// With --render OUT the active circuit is also drawn into a picture file (PNG, SVG or PDF).
//
// `sparkbench-sim grade ...` grades many files at once (tools/sparkbench-sim/grade.hpp).
//
// Exit status: 0 when a result was printed (solved or not), 1 when the picture of --render
// cannot be written, 2 for wrong arguments, 3 for a file that cannot be read as a circuit.
//
// A new option is a row of OPTIONS below (and a field of SimOptions); what it adds to the
// report is a section in tools/sparkbench-sim/report.cpp.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sparkbench-sim/grade.hpp"
#include "tools/sparkbench-sim/optionValues.hpp"
#include "tools/sparkbench-sim/report.hpp"
#include "tools/sparkbench-sim/simRun.hpp"
#include "ui/circuitPicture.hpp"
#include "ui/theme.hpp"

namespace sparkbench::sim {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_BAD_INPUT = 3;
constexpr int EXIT_WRITE_FAILED = 1;
constexpr std::string_view PROGRAM = "sparkbench-sim";

using OptionError = std::optional<std::string>;

// A finite positive number (of milliseconds, or a picture's scale).
std::optional<double> parsePositive(const char* text) {
  if (*text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// Part ids separated by commas; an id given twice is traced once.
OptionError addTraceIds(SimOptions& options, std::string_view list) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string id(
        list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (id.empty()) return "--trace: expected part ids separated by commas";
    if (std::find(options.trace.begin(), options.trace.end(), id) == options.trace.end()) {
      options.trace.push_back(id);
    }
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

// One command-line option, written "--name", "--name VALUE" or "--name=VALUE".
struct CommandOption {
  const char* name;       // without the leading dashes
  char shortName;         // '\0' when it has none
  const char* valueName;  // as shown in the help; nullptr when it takes no value
  const char* help;
  // Stores the value (nullptr for an option without one); returns why it is not acceptable.
  OptionError (*apply)(SimOptions& options, const char* value);
};

// clang-format off
const CommandOption OPTIONS[] = {
    {"help", 'h', nullptr, "print this help and exit",
     [](SimOptions& options, const char*) -> OptionError {
       options.help = true;
       return std::nullopt;
     }},
    {"sketch", '\0', "FILE", "run this sketch file on a lone ESP32 board (id \"sketch\")",
     [](SimOptions& options, const char* value) -> OptionError {
       if (*value == '\0') return "option --sketch needs a file name";
       options.sketch = value;
       return std::nullopt;
     }},
    {"ticks", '\0', "N", "step every circuit N times, boards running their sketches",
     [](SimOptions& options, const char* value) -> OptionError {
       options.ticks = parseCount(value, 1, MAX_TICKS);
       if (!options.ticks) {
         return "--ticks: expected a whole number from 1 to " + std::to_string(MAX_TICKS);
       }
       return std::nullopt;
     }},
    {"repeat", '\0', "N", "after one solve, solve N more times as the tick does and report their time",
     [](SimOptions& options, const char* value) -> OptionError {
       options.repeat = parseCount(value, 1, MAX_TICKS);
       if (!options.repeat) {
         return "--repeat: expected a whole number from 1 to " + std::to_string(MAX_TICKS);
       }
       return std::nullopt;
     }},
    {"summary", '\0', nullptr, "add the active circuit's summary as sent to the assistant",
     [](SimOptions& options, const char*) -> OptionError {
       options.summary = true;
       return std::nullopt;
     }},
    {"period", '\0', "MS", "milliseconds between two ticks (default 100)",
     [](SimOptions& options, const char* value) -> OptionError {
       options.periodMs = parsePositive(value);
       if (!options.periodMs) return "--period: expected a positive number of milliseconds";
       return std::nullopt;
     }},
    {"diagnose", '\0', nullptr, "add the diagnostics findings of the active circuit",
     [](SimOptions& options, const char*) -> OptionError {
       options.diagnose = true;
       return std::nullopt;
     }},
    {"trace", '\0', "ID[,ID...]", "with --ticks: add each tick's current and voltage of these parts",
     [](SimOptions& options, const char* value) -> OptionError {
       return addTraceIds(options, value);
     }},
    {"csv", '\0', nullptr, "print the trace as a CSV table instead of the JSON report",
     [](SimOptions& options, const char*) -> OptionError {
       options.csv = true;
       return std::nullopt;
     }},
    {"verify", '\0', "CHALLENGE.json", "add the verdict of this challenge on the active circuit",
     [](SimOptions& options, const char* value) -> OptionError {
       if (*value == '\0') return "option --verify needs a file name";
       options.verify = value;
       return std::nullopt;
     }},
    {"lesson", '\0', "KEY", "add the verdict of this lesson's circuit check on the active circuit",
     [](SimOptions& options, const char* value) -> OptionError {
       if (OptionError error = checkLessonKey(value)) return error;
       options.lesson = value;
       return std::nullopt;
     }},
    {"render", '\0', "OUT", "draw the active circuit into OUT.png, OUT.svg or OUT.pdf",
     [](SimOptions& options, const char* value) -> OptionError {
       if (!pictureFormatFor(value)) return "--render: expected a file name ending in .png, .svg or .pdf";
       options.render = value;
       return std::nullopt;
     }},
    {"theme", '\0', "NAME", "with --render: the colours of this theme (light, dark, midnight, cyber)",
     [](SimOptions& options, const char* value) -> OptionError {
       if (!isTheme(value)) return "--theme: expected light, dark, midnight or cyber";
       options.theme = value;
       return std::nullopt;
     }},
    {"scale", '\0', "S", "with --render: pixels (PNG, default 2) or points (default 1) per canvas pixel",
     [](SimOptions& options, const char* value) -> OptionError {
       options.scale = parsePositive(value);
       if (!options.scale || *options.scale > 16) return "--scale: expected a number above 0 and at most 16";
       return std::nullopt;
     }},
    {"grid", '\0', nullptr, "with --render: draw the canvas grid behind the parts",
     [](SimOptions& options, const char*) -> OptionError {
       options.grid = true;
       return std::nullopt;
     }},
};
// clang-format on

// Rules that involve more than one option, or the file names.
OptionError checkCombination(SimOptions& options, const std::vector<std::string>& files) {
  if (options.help) return std::nullopt;
  if (!options.render) {
    if (options.theme) return "--theme needs --render";
    if (options.scale) return "--scale needs --render";
    if (options.grid) return "--grid needs --render";
  }
  if (options.render && options.sketch) return "--render needs a circuit FILE, not --sketch";
  if (options.render && options.csv) return "--render cannot be given with --csv";
  if (options.sketch) {
    if (!files.empty()) return "a circuit FILE cannot be given with --sketch";
    if (options.diagnose) return "--diagnose needs a circuit FILE, not --sketch";
    if (options.repeat) return "--repeat cannot be given with --sketch";
    if (options.verify) return "--verify cannot be given with --sketch";
    if (options.summary) return "--summary needs a circuit FILE, not --sketch";
    if (!options.trace.empty()) return "--trace needs a circuit FILE, not --sketch";
    if (options.csv) return "--csv needs --trace";
    if (options.lesson) return "--lesson cannot be given with --sketch";
    return std::nullopt;
  }
  if (!options.trace.empty() && !options.ticks) return "--trace needs --ticks";
  if (options.csv && options.trace.empty()) return "--csv needs --trace";
  // The table is all that is printed, so nothing else may be asked for with it.
  if (options.csv && options.diagnose) return "--csv cannot be given with --diagnose";
  if (options.csv && options.verify) return "--csv cannot be given with --verify";
  if (options.csv && options.summary) return "--csv cannot be given with --summary";
  if (options.csv && options.lesson) return "--csv cannot be given with --lesson";
  if (options.periodMs && !options.ticks) return "--period needs --ticks";
  if (options.repeat && options.ticks) return "--repeat cannot be given with --ticks";
  if (files.size() != 1) return files.empty() ? "no file given" : "more than one file given";
  options.file = files.front();
  return std::nullopt;
}

std::string usageLine() {
  return "usage: " + std::string(PROGRAM) +
         " [--help] [--diagnose] [--summary] [--ticks N [--period MS] | --repeat N]\n"
         "                      [--verify CHALLENGE.json] [--lesson KEY]\n"
         "                      [--render OUT [--theme NAME] [--scale S] [--grid]] FILE\n       " +
         std::string(PROGRAM) +
         " --ticks N --trace ID[,ID...] [--csv] [--period MS] FILE\n       " +
         std::string(PROGRAM) + " --sketch FILE [--ticks N] [--period MS]\n       " +
         std::string(PROGRAM) +
         " grade (--lesson KEY | --verify CHALLENGE.json) [--ticks N] [--csv | --json] FILE...";
}

void printHelp() {
  std::cout << usageLine() << "\n\n"
            << "Solves the active circuit of a project export file, or a bare circuit object\n"
            << "{\"components\": [...], \"wires\": [...]}, and prints the result as JSON.\n"
            << "With --ticks N, every circuit of the file steps N times at virtual times 0, P,\n"
            << "2P, ... (P from --period), boards running their sketches as in the window, and\n"
            << "the report adds the active circuit's boards, RGB LED levels and OLED pictures.\n"
            << "With --diagnose, the report adds the active circuit's diagnostics findings,\n"
            << "judged on its last solve (after the ticks when given), as the window lists them.\n"
            << "With --repeat N, the one solve is followed by N more that keep the circuit's\n"
            << "graph and systems, as the window's tick does, and the report adds \"timing\":\n"
            << "their count and the median and fastest time of one solve in microseconds.\n"
            << "With --summary, the report adds \"circuitSummary\": the active circuit described\n"
            << "in the words sent to the assistant service.\n"
            << "With --sketch, runs the sketch on a lone board at virtual times 0, P, 2P, ...\n"
            << "with no pin inputs and prints its serial lines (the last 200), its error and\n"
            << "the voltages it drives.\n"
            << "With --verify, the report adds \"challengeResult\": every check of the challenge\n"
            << "with its expectations, measured values and verdicts on the active circuit.\n"
            << "With --trace, the report adds \"trace\": the time of every tick and each part's\n"
            << "branch current and the voltage across its first two terminals (a board's entry\n"
            << "holds the volts of each pin it drove); with --csv only that, as a CSV table.\n"
            << "With --lesson KEY (as basics:light-an-led), the report adds \"lessonResult\":\n"
            << "the lesson's circuit check in the same form; lessons with sketches are judged\n"
            << "over a few seconds of simulated time with their boards running.\n"
            << "With --render OUT, also draws the active circuit into OUT (.png, .svg or .pdf)\n"
            << "with the window's own symbols, after the ticks when given (lit LEDs, readings)\n"
            << "or unpowered otherwise; exit status 1 when the picture cannot be written.\n"
            << "The grade command grades many files at once: see sparkbench-sim grade --help.\n\n";
  for (const CommandOption& row : OPTIONS) {
    std::string form = std::string("--") + row.name;
    if (row.valueName) form += std::string(" ") + row.valueName;
    if (row.shortName) form = std::string("-") + row.shortName + ", " + form;
    std::cout << "  " << form << "  " << row.help << "\n";
  }
}

struct ParseOutcome {
  SimOptions options;
  OptionError error;
};

// getopt_long over OPTIONS: options and files may come in any order, "--" ends the options.
ParseOutcome parseArguments(int argc, char** argv) {
  constexpr int FIRST_LONG = 256;  // getopt_long's codes for options without a short name
  constexpr std::size_t COUNT = std::size(OPTIONS);
  const auto codeOf = [](std::size_t i) {
    return OPTIONS[i].shortName ? OPTIONS[i].shortName : FIRST_LONG + static_cast<int>(i);
  };
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // ':' first: a missing value is reported as ':'
  for (std::size_t i = 0; i < COUNT; ++i) {
    const CommandOption& row = OPTIONS[i];
    longOptions.push_back(
        {row.name, row.valueName ? required_argument : no_argument, nullptr, codeOf(i)});
    if (row.shortName) {
      shortOptions += row.shortName;
      if (row.valueName) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  const auto rowOf = [&](int code) -> const CommandOption* {
    for (std::size_t i = 0; i < COUNT; ++i) {
      if (code == codeOf(i)) return &OPTIONS[i];
    }
    return nullptr;
  };
  const auto shownName = [&](int code) {
    if (const CommandOption* row = rowOf(code)) return std::string("--") + row->name;
    if (code > 0 && code < FIRST_LONG) return std::string("-") + static_cast<char>(code);
    // An unknown long option: getopt_long has moved past it.
    const std::string_view arg = argv[optind - 1];
    return std::string(arg.substr(0, arg.find('=')));
  };

  ParseOutcome outcome;
  opterr = 0;
  optind = 1;
  int code = 0;
  while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
         -1) {
    if (code == ':') {
      outcome.error = "option " + shownName(optopt) + " needs a value";
      return outcome;
    }
    if (code == '?') {
      // A known option that got a value it does not take, or an unknown (or ambiguous) one.
      outcome.error = rowOf(optopt) ? "option " + shownName(optopt) + " takes no value"
                                    : "unknown option " + shownName(optopt);
      return outcome;
    }
    const CommandOption* row = rowOf(code);
    if (OptionError error = row->apply(outcome.options, optarg)) {
      outcome.error = std::move(error);
      return outcome;
    }
  }
  const std::vector<std::string> files(argv + optind, argv + argc);
  outcome.error = checkCombination(outcome.options, files);
  return outcome;
}

// The active circuit's picture: its state after the ticks, or unpowered without them.
std::optional<std::string> renderPicture(const SimRun& run) {
  const SimOptions& options = run.options;
  const Circuit& circuit = run.input.activeCircuit().circuit;
  PictureOptions picture;
  picture.theme = options.theme.value_or("light");
  picture.grid = options.grid;
  SceneState scene = pictureScene(circuit.components, circuit.wires, picture);
  if (run.ticks) {
    const CircuitStepResult& last = run.ticks->lastStep;
    scene.solveResult = std::make_shared<const SolveResult>(run.solve);
    scene.oledFramebuffers = makeIdMap<OledFramebufferPtr>(last.oledFramebuffers);
    scene.rgbActivity = makeIdMap<RgbLevel>(last.rgbActivity);
  }
  return writeCircuitPicture(scene, *pictureFormatFor(*options.render), *options.render,
                             options.scale);
}

void printReport(const Json& report) {
  std::cout << writeJson(report, 2) << "\n";
}

int run(int argc, char** argv) {
  const ParseOutcome parsed = parseArguments(argc, argv);
  if (parsed.error) {
    std::cerr << PROGRAM << ": " << *parsed.error << "\n" << usageLine() << "\n";
    return EXIT_USAGE;
  }
  const SimOptions& options = parsed.options;
  if (options.help) {
    printHelp();
    return 0;
  }
  const std::string& file = options.sketch ? *options.sketch : options.file;
  const auto fail = [&](const std::string& why) {
    std::cerr << PROGRAM << ": " << file << ": " << why << "\n";
    return EXIT_BAD_INPUT;
  };

  if (options.sketch) {
    const ReadResult<std::string> text = readTextFile(file);
    if (!text) return fail(text.error);
    printReport(
        buildSketchReport(runSketch(*text.value, options.ticks.value_or(1), options.period())));
    return 0;
  }
  ReadResult<SimInput> input = readSimFile(file);
  if (!input) return fail(input.error);
  if (options.verify) {
    ReadResult<Challenge> challenge = readChallengeFile(*options.verify);
    if (!challenge) {
      std::cerr << PROGRAM << ": " << *options.verify << ": " << challenge.error << "\n";
      return EXIT_BAD_INPUT;
    }
    input.value->challenge = std::move(challenge.value);
  }
  if (OptionError error = checkTraceIds(options, *input.value)) {
    std::cerr << PROGRAM << ": " << *error << "\n";
    return EXIT_USAGE;
  }
  const SimRun result = simulate(options, *input.value);
  if (options.render) {
    if (std::optional<std::string> error = renderPicture(result)) {
      std::cerr << PROGRAM << ": " << *options.render << ": " << *error << "\n";
      return EXIT_WRITE_FAILED;
    }
  }
  if (options.csv) {
    std::cout << buildTraceCsv(*result.ticks->trace);
    return 0;
  }
  printReport(buildReport(result));
  return 0;
}

}  // namespace
}  // namespace sparkbench::sim

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string_view(argv[1]) == "grade") {
      return sparkbench::sim::runGrade(argc - 1, argv + 1);
    }
    return sparkbench::sim::run(argc, argv);
  } catch (const std::exception& error) {
    // Only resource exhaustion gets here; report it like any other unreadable input.
    std::cerr << sparkbench::sim::PROGRAM << ": " << error.what() << "\n";
    return sparkbench::sim::EXIT_BAD_INPUT;
  }
}
