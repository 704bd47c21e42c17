#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lib/circuit/records/circuitJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::BlinkCircuit;
using testing::CircuitBuilder;

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun runTool(const std::string& arguments) {
  const std::string command =
      std::string(SPARKBENCH_BINARY_DIR) + "/tools/sparkbench-sim " + arguments + " 2>/dev/null";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A project export holding the circuits, the last one active.
std::string writeProject(const std::string& name, const std::vector<Circuit>& circuits) {
  Json project = {{"version", 2}, {"name", name}, {"circuits", Json::array()}};
  for (std::size_t i = 0; i < circuits.size(); ++i) {
    project["circuits"].push_back({{"id", "circuit-" + std::to_string(i + 1)},
                                   {"name", "Circuit"},
                                   {"circuit", circuitToJson(circuits[i])}});
  }
  project["activeCircuitId"] = "circuit-" + std::to_string(circuits.size());
  const std::string path = ::testing::TempDir() + name + ".json";
  std::ofstream(path) << writeJson(project, 2);
  return path;
}

TEST(TickSimTool, TicksReportTheBoardsOfTheActiveCircuit) {
  BlinkCircuit blink;
  CircuitBuilder background;
  background.add("esp32", {{"code", "void setup() { Serial.println(\"elsewhere\"); }\nvoid loop() {}\n"}});
  const std::string path = writeProject("tick-blink", {background.circuit(), blink.builder.circuit()});

  const ToolRun run = runTool(path + " --ticks 30");
  ASSERT_EQ(run.status, 0) << run.out;
  Json report = Json::parse(run.out);
  EXPECT_EQ(report["circuitId"], "circuit-2");
  // Tick 29 is at 2900 ms: the second HIGH phase of the default sketch, started at 2100 ms.
  EXPECT_NEAR(report["solve"]["branchCurrents"][blink.led->id].get<double>(), 1.5 / 230, 1e-9);
  Json& board = report["boards"][blink.board->id];
  EXPECT_EQ(board["pinDriveVolts"], Json({{"D13", 3.3}}));
  EXPECT_EQ(board["serial"], Json::array());
  EXPECT_TRUE(board["error"].is_null());
  EXPECT_EQ(report["boards"].size(), 1u);  // the background board is stepped, not reported
  EXPECT_TRUE(report["terminalNodes"].contains(CircuitBuilder::pin(blink.board, "D13")));

  // With a longer period the same ticks reach further into the sketch's time.
  Json slower = Json::parse(runTool(path + " --ticks 30 --period=200").out);
  EXPECT_EQ(slower["boards"][blink.board->id]["pinDriveVolts"], Json({{"D13", 0}}));
}

TEST(TickSimTool, ReportsDisplayPixelsAsHexAndRgbLevels) {
  CircuitBuilder builder;
  ComponentPtr board = builder.add(
      "esp32",
      {{"code", "void setup() {\n  display.drawPixel(0, 0, SSD1306_WHITE);\n"
                "  display.drawPixel(5, 0, SSD1306_WHITE);\n  display.setCursor(2, 3);\n"
                "  display.print(\"Hi\");\n  display.display();\n  digitalWrite(D2, HIGH);\n"
                "  Serial.println(\"drawn\");\n}\nvoid loop() {}\n"}});
  ComponentPtr oled = builder.add("oled96");
  ComponentPtr led = builder.add("rgbled");
  builder.wire(CircuitBuilder::pin(oled, "SCL"), CircuitBuilder::pin(board, "SCL"));
  builder.wire(CircuitBuilder::pin(oled, "SDA"), CircuitBuilder::pin(board, "SDA"));
  builder.wire(CircuitBuilder::pin(led, "GND"), CircuitBuilder::pin(board, "GND"));
  builder.wire(CircuitBuilder::pin(led, "B"), CircuitBuilder::pin(board, "D2"));
  const ToolRun run = runTool(writeProject("tick-oled", {builder.circuit()}) + " --ticks 2");
  ASSERT_EQ(run.status, 0) << run.out;
  Json report = Json::parse(run.out);

  Json& frame = report["oledFramebuffers"][oled->id];
  EXPECT_EQ(frame["lit"], 2);
  const std::string pixels = frame["pixels"];
  ASSERT_EQ(pixels.size(), 2048u);
  EXPECT_EQ(pixels.substr(0, 3), "840");
  EXPECT_EQ(pixels.find_first_not_of('0', 2), std::string::npos);
  EXPECT_EQ(frame["textCommands"],
            Json::parse(R"([{"x": 2, "y": 3, "text": "Hi", "size": 1, "on": true}])"));
  EXPECT_EQ(report["rgbActivity"][led->id], Json({{"r", 0}, {"g", 0}, {"b", 1}}));
  EXPECT_EQ(report["boards"][board->id]["serial"], Json({"drawn"}));
}

TEST(TickSimTool, RejectsBadTickOptions) {
  const std::string example = std::string(SPARKBENCH_SOURCE_DIR) + "/examples/led-loop.json";
  for (const char* options : {"--ticks 0", "--ticks -3", "--ticks 1.5", "--ticks", "--period 50",
                              "--ticks 3 --period 0", "--ticks 3 --period nan"}) {
    SCOPED_TRACE(options);
    const ToolRun run = runTool(example + " " + options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(runTool(example + " --ticks 3").status, 0);
}

}  // namespace
}  // namespace sparkbench
