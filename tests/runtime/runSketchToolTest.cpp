// sparkbench-sim --sketch, run as a child process the way scripts use it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::ToolRun;
using SketchTool = testing::SimToolTest;

// The path is joined from adjacent literals, so the macro has to expand to a string literal. Being
// a std::string lets the "--sketch=" form below be built with +.
const std::string BLINK = SPARKBENCH_SOURCE_DIR "/tests/runtime/golden/blinkDefault.ino";

// Two ticks fall at 0 and 100, so the pin has just gone high; 25 ticks end at 2400, in the second
// high phase. With a period of 1000 the ticks are 0, 1000 and 2000: high at 1000, low at 2000.
// That row also covers the name=value form.
TEST_F(SketchTool, DefaultSketchBlinksD13) {
  struct Case {
    std::vector<std::string> args;
    double d13;
  };
  const Case cases[] = {
      {{"--sketch", BLINK, "--ticks", "2"}, 3.3},
      {{"--sketch", BLINK, "--ticks", "12"}, 0},  // 1100 ms: a second after going high
      {{"--sketch", BLINK, "--ticks", "25"}, 3.3},
      {{"--sketch=" + BLINK, "--ticks=3", "--period=1000"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out);
    const json& board = out.at("boards").at("sketch");
    EXPECT_TRUE(board.at("error").is_null());
    EXPECT_EQ(board.at("serial"), json::array());
    EXPECT_EQ(board.at("pinDriveVolts"), json({{"D13", c.d13}}));
  }
}

TEST_F(SketchTool, KeepsTheLast200LinesAndReportsTheError) {
  const std::string sketch = write("count.ino", R"(int n = 0;
void loop() {
  for (int i = 0; i < 100; i++) { n++; Serial.println(n); }
  if (n == 300) { digitalWrite(D2, HIGH); Serial.swap(); }
})");
  const ToolRun r = run({"--sketch", sketch, "--ticks", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json board = json::parse(r.out).at("boards").at("sketch");
  ASSERT_EQ(board.at("serial").size(), 200u);
  EXPECT_EQ(board.at("serial").front(), "101");
  EXPECT_EQ(board.at("serial").back(), "300");
  EXPECT_EQ(board.at("error"), "Line 4: 'Serial.swap' is not a function");
  EXPECT_EQ(board.at("pinDriveVolts"), json({{"D2", 3.3}}));

  // A sketch that fails to compile is still a successful run of the tool: the status is 0 and the
  // error is in the JSON.
  const ToolRun broken = run({"--sketch", write("bad.ino", "void setup() {"), "--ticks", "2"});
  ASSERT_EQ(broken.status, 0);
  EXPECT_EQ(json::parse(broken.out).at("boards").at("sketch").at("error"),
            "Line 1: the '{' on line 1 is never closed \u2014 add a '}' where its block ends");
}

// Status 2 stands for unusable arguments, 3 for a sketch path that cannot be read as a file. The
// sketch itself is empty and valid, so only the argument under test can cause the failure.
TEST_F(SketchTool, RejectsBadArguments) {
  const std::string sketch = write("empty.ino", "");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--sketch", sketch, "--ticks", "0"}, 2},
      {{"--sketch", sketch, "--ticks", "1.5"}, 2},
      {{"--sketch", sketch, "--period", "-1"}, 2},
      {{"--sketch", sketch, "--period", "nan"}, 2},
      {{"--sketch", sketch, "extra.json"}, 2},
      {{"--sketch", sketch, "--period", "0"}, 2},
      {{"--sketch", (dir_ / "missing.ino").string()}, 3},
      {{"--sketch", dir_.string()}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    // Standard output stays empty on failure, so a script never gets half a document to parse; the
    // reason goes to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

}  // namespace
}  // namespace sparkbench
