/*
 * Steps circuits through time with sparkbench-sim --ticks and --period and checks the JSON report
 * it prints. The first two tests build circuits in memory, save them with writeProject, pass the
 * path to the tool and look up the results by the ids of the parts they built. One follows a
 * blinking sketch to a known moment, the other reads back what a sketch drew on a display and sent
 * to an RGB LED. The last test feeds in bad option values and expects status 2 with nothing on
 * stdout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lib/records/circuitJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::BlinkCircuit;
using testing::CircuitBuilder;
using testing::ToolRun;
using TickSimTool = testing::SimToolTest;

// A project export holding the circuits, the last one active.
std::string writeProject(const std::string& name, const std::vector<Circuit>& circuits) {
  Json project = {{"version", 2}, {"name", name}, {"circuits", Json::array()}};
  for (std::size_t i = 0; i < circuits.size(); ++i) {
    // Ids count from 1, so two circuits become circuit-1 and circuit-2.
    project["circuits"].push_back({{"id", "circuit-" + std::to_string(i + 1)},
                                   {"name", "Circuit"},
                                   {"circuit", circuitToJson(circuits[i])}});
  }
  // The id of the last circuit. An empty list would give circuit-0, which matches none.
  project["activeCircuitId"] = "circuit-" + std::to_string(circuits.size());
  const std::string path = ::testing::TempDir() + name + ".json";
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << writeJson(project, 2);
  return path;
}

// The background circuit prints a line of its own, so a report that mixed up the circuits would
// show it.
TEST_F(TickSimTool, TicksReportTheBoardsOfTheActiveCircuit) {
  BlinkCircuit blink;
  CircuitBuilder background;
  background.add("esp32",
                 {{"code", "void setup() { Serial.println(\"elsewhere\"); }\nvoid loop() {}\n"}});
  const std::string path =
      writeProject("tick-blink", {background.circuit(), blink.builder.circuit()});

  const ToolRun result = run({path, "--ticks", "30"});
  ASSERT_EQ(result.status, 0) << result.out;
  Json report = Json::parse(result.out);
  EXPECT_EQ(report["circuitId"], "circuit-2");
  // Tick 29 is at 2900 ms: the second HIGH phase of the default sketch, started at 2100 ms.
  EXPECT_NEAR(report["solve"]["branchCurrents"][blink.led->id].get<double>(), 1.5 / 230, 1e-9);
  Json& board = report["boards"][blink.board->id];
  EXPECT_EQ(board["pinDriveVolts"], Json({{"D13", 3.3}}));
  // The other board's "elsewhere" must not turn up here.
  EXPECT_EQ(board["serial"], Json::array());
  EXPECT_TRUE(board["error"].is_null());
  EXPECT_EQ(report["boards"].size(), 1u);  // the background board is stepped, not reported
  EXPECT_TRUE(report["terminalNodes"].contains(CircuitBuilder::pin(blink.board, "D13")));

  // With a longer period the same ticks reach further into the sketch's time.
  Json slower = Json::parse(run({path, "--ticks", "30", "--period=200"}).out);
  // Tick 29 is now at 5800 ms. The LED first lights at 200 ms and each level lasts a second, so
  // HIGH starts at 200, 2200 and 4200 ms, and the LOW from 5200 ms is still running.
  EXPECT_EQ(slower["boards"][blink.board->id]["pinDriveVolts"], Json({{"D13", 0}}));
}

TEST_F(TickSimTool, ReportsDisplayPixelsAsHexAndRgbLevels) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32", {{"code",
                 "void setup() {\n  display.drawPixel(0, 0, SSD1306_WHITE);\n"
                 "  display.drawPixel(5, 0, SSD1306_WHITE);\n  display.setCursor(2, 3);\n"
                 "  display.print(\"Hi\");\n  display.display();\n  digitalWrite(D2, HIGH);\n"
                 "  Serial.println(\"drawn\");\n}\nvoid loop() {}\n"}});
  ComponentPtr oled = builder.add("oled96");
  ComponentPtr led = builder.add("rgbled");
  builder.wire(CircuitBuilder::pin(oled, "SCL"), CircuitBuilder::pin(board, "SCL"));
  builder.wire(CircuitBuilder::pin(oled, "SDA"), CircuitBuilder::pin(board, "SDA"));
  builder.wire(CircuitBuilder::pin(led, "GND"), CircuitBuilder::pin(board, "GND"));
  builder.wire(CircuitBuilder::pin(led, "B"), CircuitBuilder::pin(board, "D2"));
  // Two ticks are enough, since setup() runs on the first and does all the drawing.
  const ToolRun result = run({writeProject("tick-oled", {builder.circuit()}), "--ticks", "2"});
  ASSERT_EQ(result.status, 0) << result.out;
  Json report = Json::parse(result.out);

  Json& frame = report["oledFramebuffers"][oled->id];
  // Only the two drawn pixels count. The printed text is reported as a command, not as pixels.
  EXPECT_EQ(frame["lit"], 2);
  const std::string pixels = frame["pixels"];
  // Each hex digit holds four pixels, so 2048 digits cover 128 x 64.
  ASSERT_EQ(pixels.size(), 2048u);
  // The leftmost pixel is a digit's highest bit: x = 0 gives 8 in the first digit, and x = 5 is
  // the second pixel of the second digit, which gives 4.
  EXPECT_EQ(pixels.substr(0, 3), "840");
  // Searches from index 2, so every digit after "84" has to be zero.
  EXPECT_EQ(pixels.find_first_not_of('0', 2), std::string::npos);
  EXPECT_EQ(frame["textCommands"],
            Json::parse(R"([{"x": 2, "y": 3, "text": "Hi", "size": 1, "on": true}])"));
  // Only B is wired to a driven pin, so red and green stay at 0.
  EXPECT_EQ(report["rgbActivity"][led->id], Json({{"r", 0}, {"g", 0}, {"b", 1}}));
  EXPECT_EQ(report["boards"][board->id]["serial"], Json({"drawn"}));
}

TEST_F(TickSimTool, RejectsBadTickOptions) {
  const std::string example = std::string(SPARKBENCH_SOURCE_DIR) + "/examples/led-loop.json";
  // Counts must be whole and above zero, --period needs --ticks, and a period must be a positive
  // number. The bare --ticks comes last on the command line, so it has no value to take.
  const std::vector<std::vector<std::string>> badOptions = {{"--ticks", "0"},
                                                            {"--ticks", "-3"},
                                                            {"--ticks", "1.5"},
                                                            {"--ticks"},
                                                            {"--period", "50"},
                                                            {"--ticks", "3", "--period", "0"},
                                                            {"--ticks", "3", "--period", "nan"}};
  for (const auto& options : badOptions) {
    std::vector<std::string> args = {example};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(args.back());
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
  }
  // The same file with a good count succeeds, so the refusals above come from the options.
  EXPECT_EQ(run({example, "--ticks", "3"}).status, 0);
}

}  // namespace
}  // namespace sparkbench
