// Runs the built sparkbench-sim as a child process, as scripts do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/records/circuitJson.hpp"
#include "lib/simulation/solver.hpp"
#include "tests/support/badExportFiles.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

namespace fs = std::filesystem;

using testing::slurp;
using testing::ToolRun;
using SimTool = testing::SimToolTest;

const std::string EXAMPLE = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";

// Checks the solved loop against a hand calculation first, then against the library's solver run
// in this process.
TEST_F(SimTool, SolvesTheLedLoopExample) {
  const ToolRun result = run({EXAMPLE});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Json output = Json::parse(result.out);
  EXPECT_EQ(output.at("circuitId"), "circuit-1");
  const Json& solve = output.at("solve");
  EXPECT_EQ(solve.at("converged"), true);
  EXPECT_FALSE(solve.contains("error"));
  for (const char* id : {"battery-1", "resistor-1", "led-1"}) {
    // One loop, one current: 5 V less the LED's 1.8 V leaves 3.2 V over 220 + 10 ohms, about 13.9
    // mA through each part.
    EXPECT_NEAR(solve.at("branchCurrents").at(id).get<double>(), 3.2 / 230, 1e-12) << id;
  }
  EXPECT_EQ(solve.at("brokenComponentIds"), Json::array());
  // Three parts with two terminals each.
  EXPECT_EQ(output.at("terminalNodes").size(), 6u);

  // Every printed number reads back as the very double the solver computed.
  const auto file = parseJson(slurp(EXAMPLE));
  // The circuit is read from the same file through the library, so both solvers start from equal
  // input.
  const auto circuit = circuitFromJson(file.value->at("circuits").at(0).at("circuit"));
  ASSERT_TRUE(circuit);
  const SolveResult expected = solveCircuit(*circuit.value);
  for (const auto& [node, volts] : expected.nodeVoltages) {
    // Exact equality is meant here: a tolerance would hide digits lost in printing. A node missing
    // from the output makes at() throw, which fails the test too.
    EXPECT_EQ(solve.at("nodeVoltages").at(node).get<double>(), volts) << node;
  }
  for (const auto& [id, amps] : expected.branchCurrents) {
    EXPECT_EQ(solve.at("branchCurrents").at(id).get<double>(), amps) << id;
  }
}

// Timings differ from run to run, so only their order and sign are checked, while the solve
// section must equal that of a plain run.
TEST_F(SimTool, RepeatTimesTheSolveAndReportsTheSameResult) {
  const ToolRun plain = run({EXAMPLE});
  const ToolRun repeated = run({"--repeat", "25", EXAMPLE});
  ASSERT_EQ(repeated.status, 0) << repeated.err;
  const Json output = Json::parse(repeated.out);
  EXPECT_EQ(output.at("solve"), Json::parse(plain.out).at("solve"));
  const Json& timing = output.at("timing");
  EXPECT_EQ(timing.at("solves"), 25);
  EXPECT_GT(timing.at("minMicroseconds").get<double>(), 0);
  EXPECT_GE(timing.at("medianMicroseconds").get<double>(),
            timing.at("minMicroseconds").get<double>());
  EXPECT_FALSE(Json::parse(plain.out).contains("timing"));
  // A count of zero, a count that is no number, and --repeat together with --ticks are all
  // argument errors.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--repeat", "0", EXAMPLE},
                                               {"--repeat", "x", EXAMPLE},
                                               {"--repeat", "3", "--ticks", "2", EXAMPLE}}) {
    EXPECT_EQ(run(args).status, 2) << args[1];
  }
}

// Covers the two file shapes the tool takes: a bare circuit, which has no id to report, and a
// project export, where one circuit has to be chosen.
TEST_F(SimTool, BareCircuitAndActiveCircuitChoice) {
  // With no wires, each terminal gets a node of its own, n0 and n1, and nothing closes a loop
  // through the LED.
  const std::string led = R"({"id": "led-1", "type": "led", "x": 0, "y": 0, "rotation": 0,
      "terminals": [{"id": "ta", "componentId": "led-1", "x": -40, "y": 0, "nodeId": null},
                    {"id": "tb", "componentId": "led-1", "x": 40, "y": 0, "nodeId": null}],
      "properties": {"color": "red"}})";
  const ToolRun lone =
      run({write("lone.json", R"({"components": [)" + led + R"(], "wires": []})")});
  // A circuit that cannot be solved is still an answer: the tool exits with 0 and puts the error
  // in the JSON.
  ASSERT_EQ(lone.status, 0) << lone.err;
  const Json output = Json::parse(lone.out);
  EXPECT_TRUE(output.at("circuitId").is_null());
  EXPECT_EQ(output.at("solve").at("converged"), false);
  EXPECT_EQ(output.at("solve").at("error"),
            "Singular matrix — check for floating nodes or short circuits.");
  // A failed solve gives an empty object, not a missing key, so scripts can read the field either
  // way.
  EXPECT_EQ(output.at("solve").at("nodeVoltages"), Json::object());
  EXPECT_EQ(output.at("terminalNodes"), Json({{"ta", "n0"}, {"tb", "n1"}}));

  // An active id that matches no circuit falls back to the first circuit.
  const std::string project = R"({"version": 2, "name": "P", "activeCircuitId": "gone",
      "circuits": [{"id": "first", "name": "A", "circuit": {"components": [], "wires": []}},
                   {"id": "second", "name": "B", "circuit": {"components": [], "wires": []}}]})";
  const ToolRun fallback = run({write("project.json", project)});
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  EXPECT_EQ(Json::parse(fallback.out).at("circuitId"), "first");
  // A circuit with no parts counts as solved, unlike the floating LED above.
  EXPECT_EQ(Json::parse(fallback.out).at("solve").at("converged"), true);
}

// Scripts rely on three things here: status 3, nothing on stdout, and a single line on stderr.
TEST_F(SimTool, BadInputExitsWithThreeAndOneLineNamingTheFile) {
  struct Case {
    const char* name;
    std::string content;  // empty name: no file is written
    const char* reason;
  };
  // The cases run from a file that cannot be opened, through text that is no JSON, to JSON of the
  // wrong shape. The lone byte e9 is an accented letter in Latin-1 but no valid UTF-8 sequence.
  // The 100000 open brackets must be refused for their depth, not for the missing ends.
  const Case cases[] = {
      {"missing.json", "", "cannot open"},
      {"text.json", "hello", "not valid JSON"},
      {"latin1.json", "{\"name\": \"caf\xe9\"}", "not UTF-8"},
      {"array.json", "[]", "project export: expected an object, found an array"},
      {"other.json", R"({"title": "x"})", "expected a project export"},
      {"shape.json", R"({"components": [], "wires": {}})",
       "circuit.wires: expected an array, found an object"},
      {"empty.json", R"({"version": 2, "name": "P", "circuits": []})",
       "circuits: expected an array of at least one circuit, found an array"},
      {"badpart.json",
       R"({"components": [{"id": "a", "type": "led", "x": "left", "y": 0}], "wires": []})",
       "circuit.components[0].x: expected a number"},
      {"deep.json", std::string(100000, '['), "nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty content stands for a file that does not exist: its path is passed on, but nothing is
    // written there.
    const fs::path path = c.content.empty() ? dir_ / c.name : write(c.name, c.content);
    const ToolRun result = run({path.string()});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    // Exactly one newline, so even a parser's message has to fit on one line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(path.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  }
  // A directory exists but cannot be read as a file, and it gets a reason of its own.
  const ToolRun directory = run({dir_.string()});
  EXPECT_EQ(directory.status, 3);
  EXPECT_NE(directory.err.find("is a directory"), std::string::npos);
}

// The same files are refused by the window's Import with the same reasons (projects dialog test).
TEST_F(SimTool, NamesWhatIsWrongWithABadFileExactly) {
  for (const testing::BadExportFile& bad : testing::badExportFiles()) {
    SCOPED_TRACE(bad.name);
    const fs::path path = write("bad.json", bad.bytes);
    const ToolRun result = run({path.string()});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    // The whole of stderr is compared, so the tool may add its name and the path to the reason and
    // nothing else.
    EXPECT_EQ(result.err, "sparkbench-sim: " + path.string() + ": " + bad.reason + "\n");
    // The library's reader gives the same words, which ties the tool's message to it.
    EXPECT_EQ(readProjectExport(bad.bytes).error, bad.reason);
  }
}

// The tool reads exports with the window's reader: what Import refuses, the tool refuses too, and
// its message is the reader's, naming where the file is wrong.
TEST_F(SimTool, RefusesWhatImportRefusesWithTheSameReason) {
  // Each case breaks a copy of this one valid export in a single place, so the reason can only
  // come from that edit.
  const Json good = Json::parse(slurp(EXAMPLE));
  struct Case {
    const char* name;
    void (*edit)(Json&);
    const char* reason;
  };
  const Case cases[] = {
      {"no version", [](Json& j) { j.erase("version"); }, "version: expected a number, missing"},
      {"no name", [](Json& j) { j.erase("name"); }, "name: expected a string, missing"},
      {"no active id", [](Json& j) { j.erase("activeCircuitId"); },
       "activeCircuitId: expected a string, missing"},
      {"bad second circuit",
       [](Json& j) {
         // The copy is damaged and the original left whole, so the reason must name index 1. A
         // reader that stopped at the first circuit would accept the file.
         j["circuits"].push_back(j["circuits"][0]);
         j["circuits"][1]["circuit"]["components"][0]["x"] = "left";
       },
       "circuits[1].circuit.components[0].x: expected a number, found a string"},
      {"nameless circuit", [](Json& j) { j["circuits"][0].erase("name"); },
       "circuits[0].name: expected a string, missing"},
      {"array", [](Json& j) { j = Json::array({j}); }, "expected an object, found an array"},
  };
  testing::FakePlatform fake;
  CircuitStore store(fake.platform());
  store.initProjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json file = good;
    c.edit(file);
    const std::string text = writeJson(file, 2);
    // The window's side of the comparison: the store refuses the same text.
    EXPECT_FALSE(store.importProject(text));
    const ReadResult<ProjectExport> read = readProjectExport(text);
    // A hard stop, because the error text is used in the comparisons below.
    ASSERT_FALSE(read);
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    const fs::path path = write("refused.json", text);
    // An empty entry stands for a plain solve. Both ways of running must refuse the file alike.
    for (const char* ticks : {"", "--ticks=2"}) {
      std::vector<std::string> args = {path.string()};
      // Looks at the first character, so the empty entry adds no argument at all.
      if (*ticks) args.push_back(ticks);
      const ToolRun result = run(args);
      EXPECT_EQ(result.status, 3);
      EXPECT_EQ(result.err, "sparkbench-sim: " + path.string() + ": " + read.error + "\n");
    }
  }
}

// In order: no file, two files, an unknown long option, an unknown short one, and a value for an
// option that takes none.
TEST_F(SimTool, WrongArgumentsExitWithTwoAndAUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {EXAMPLE, EXAMPLE}, {"--frobnicate", EXAMPLE}, {"-x", EXAMPLE}, {"--help=yes"}};
  for (const auto& args : cases) {
    // front() on an empty vector is undefined, so the case without arguments gets its own label.
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: sparkbench-sim"), std::string::npos) << result.err;
  }
  const ToolRun help = run({"--help"});
  // Asked for, the usage text goes to stdout with status 0. After a mistake it goes to stderr with
  // status 2.
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: sparkbench-sim"), std::string::npos);
  // "--" ends the options, so a file may start with a dash.
  const ToolRun dashed = run({"--", "-no-such-file"});
  // Status 3 means the name was tried as a file. Read as an option it would have given 2.
  EXPECT_EQ(dashed.status, 3);
}

}  // namespace
}  // namespace sparkbench
