#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/records/circuitJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::BlinkCircuit;
using testing::ToolRun;
using TraceSimTool = testing::SimToolTest;

constexpr double LIT_AMPS = (3.3 - 1.8) / 230;

std::string writeCircuit(const std::filesystem::path& dir, const Circuit& circuit) {
  const std::filesystem::path path = dir / "blink.json";
  std::ofstream(path) << writeJson(circuitToJson(circuit), 2);
  return path.string();
}

// The times at which the readings change between lit and dark, and what they change to.
struct Edge {
  double tMs;
  bool lit;
};
std::vector<Edge> edgesOf(const Json& tMs, const Json& current) {
  std::vector<Edge> edges;
  bool lit = false;
  for (std::size_t i = 0; i < tMs.size(); ++i) {
    const bool now = current[i].is_number() && current[i].get<double>() > LIT_AMPS / 2;
    if (now != lit) edges.push_back({tMs[i].get<double>(), now});
    lit = now;
  }
  return edges;
}

TEST_F(TraceSimTool, BlinkTraceFollowsTheSketchDelaysAtEverySpeed) {
  BlinkCircuit blink;
  const std::string path = writeCircuit(dir_, blink.builder.circuit());
  for (const double period : {50.0, 100.0, 200.0}) {
    SCOPED_TRACE(period);
    const int ticks = static_cast<int>(6000 / period);
    const ToolRun result =
        run({path, "--ticks", std::to_string(ticks), "--period", std::to_string(period), "--trace",
             blink.led->id + "," + blink.board->id});
    ASSERT_EQ(result.status, 0) << result.err;
    const Json trace = Json::parse(result.out)["trace"];
    ASSERT_EQ(trace["tMs"].size(), static_cast<std::size_t>(ticks));
    EXPECT_EQ(trace["tMs"][1], period);
    const Json& led = trace["parts"][blink.led->id];
    ASSERT_EQ(led["current"].size(), trace["tMs"].size());

    // setup() runs on the first tick, the LED lights on the second, and each level then lasts
    // its one-second delay, ending on the first tick at or after it.
    const std::vector<Edge> edges = edgesOf(trace["tMs"], led["current"]);
    ASSERT_GE(edges.size(), 5u);
    EXPECT_EQ(edges[0].tMs, period);
    EXPECT_TRUE(edges[0].lit);
    for (std::size_t i = 1; i < edges.size(); ++i) {
      EXPECT_NE(edges[i].lit, edges[i - 1].lit);
      const double lasted = edges[i].tMs - edges[i - 1].tMs;
      EXPECT_GE(lasted, 1000) << "edge " << i;
      EXPECT_LE(lasted, 1000 + period) << "edge " << i;
    }

    // Lit: the LED holds its forward voltage plus its 10 ohm share; dark: nothing across it.
    // The board's D13 above GND is the level the sketch writes.
    // Before the first drive D13 is an input that nothing holds, and reads as dark.
    const Json& pins = trace["parts"][blink.board->id];
    EXPECT_EQ(pins.size(), 1u) << pins;  // only the pin it drives
    for (std::size_t i = 0; i < trace["tMs"].size(); ++i) {
      const bool lit = led["current"][i].get<double>() > LIT_AMPS / 2;
      EXPECT_NEAR(led["current"][i].get<double>(), lit ? LIT_AMPS : 0, 1e-9);
      EXPECT_NEAR(led["voltage"][i].get<double>(), lit ? 1.8 + 10 * LIT_AMPS : 0, 1e-9);
      EXPECT_NEAR(pins["D13"][i].get<double>(), lit ? 3.3 : 0, 1e-9);
    }
  }
}

TEST_F(TraceSimTool, CsvPrintsOnlyTheTable) {
  BlinkCircuit blink;
  const std::string path = writeCircuit(dir_, blink.builder.circuit());
  const std::vector<std::string> args = {path, "--ticks", "25", "--trace",
                                         blink.resistor->id + "," + blink.board->id};
  std::vector<std::string> csvArgs = args;
  csvArgs.push_back("--csv");
  const ToolRun table = run(csvArgs);
  ASSERT_EQ(table.status, 0) << table.err;
  const Json trace = Json::parse(run(args).out)["trace"];

  std::istringstream lines(table.out);
  std::string line;
  std::getline(lines, line);
  const std::string& r = blink.resistor->id;
  EXPECT_EQ(line, "tMs," + r + ".current," + r + ".voltage," + blink.board->id + ".D13");
  // On the first tick nothing drives D13 yet: the loop carries nothing. Then the LED is lit and
  // the resistor carries 1.5 / 230 A, 220 times that across it.
  std::getline(lines, line);
  EXPECT_EQ(line, "0,0,0,0");
  std::getline(lines, line);
  EXPECT_EQ(line, "100," + writeJson(trace["parts"][r]["current"][1]) + "," +
                      writeJson(trace["parts"][r]["voltage"][1]) + ",3.3");
  EXPECT_NEAR(trace["parts"][r]["voltage"][1].get<double>(), 220 * LIT_AMPS, 1e-9);
  int rows = 2;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(table.out.back(), '\n');
}

TEST_F(TraceSimTool, RejectsBadTraceOptions) {
  BlinkCircuit blink;
  const std::string path = writeCircuit(dir_, blink.builder.circuit());
  const std::string led = blink.led->id;
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no ticks", {path, "--trace", led}},
      {"unknown id", {path, "--ticks", "3", "--trace", led + ",no-such-part"}},
      {"empty id", {path, "--ticks", "3", "--trace", led + ",,"}},
      {"csv without trace", {path, "--ticks", "3", "--csv"}},
      {"csv with diagnose", {path, "--ticks", "3", "--trace", led, "--csv", "--diagnose"}},
      {"csv with summary", {path, "--ticks", "3", "--trace", led, "--csv", "--summary"}},
      {"trace of a sketch", {"--sketch", path, "--trace", "sketch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find("--"), std::string::npos) << result.err;
  }
  // A part named twice is traced once.
  const ToolRun twice = run({path, "--ticks", "2", "--trace", led + "," + led, "--csv"});
  EXPECT_EQ(twice.out.substr(0, twice.out.find('\n')),
            "tMs," + led + ".current," + led + ".voltage");
}

}  // namespace
}  // namespace sparkbench
