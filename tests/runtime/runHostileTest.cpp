// Sketches built to make one tick slow or large: each ends within its work budget, with the
// "too much work" fault where it would otherwise run long, and what a frame keeps stays small.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/runtime/sketchRuntime.hpp"

namespace sparkbench {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The serial lines of the first tick (setup), or the error.
std::vector<std::string> setupOutput(const std::string& sketch) {
  SketchRuntime runtime(sketch);
  const SketchTickResult r = runtime.tick(0, {});
  if (r.error) return {"error: " + *r.error};
  return r.serialLog;
}

TEST(RunHostile, FlatChainsCompileAndRun) {
  std::string elseIf = "void setup() { int v = 255; ";
  for (int i = 0; i < 256; ++i)
    elseIf +=
        "if (v == " + std::to_string(i) + ") Serial.println(" + std::to_string(i) + "); else ";
  elseIf += "Serial.println(-1); }";
  std::string join = "void setup() { String s = \"\"";
  for (int i = 0; i < 300; ++i) join += " + \"x\"";
  join += "; Serial.println(s.length); }";
  EXPECT_EQ(setupOutput("void setup() { Serial.println(1" + repeat(" + 1", 255) + "); }"),
            (std::vector<std::string>{"256"}));
  EXPECT_EQ(setupOutput(join), (std::vector<std::string>{"300"}));
  EXPECT_EQ(setupOutput(elseIf), (std::vector<std::string>{"255"}));
  EXPECT_EQ(setupOutput("void setup() { Serial.println(0" + repeat(" || 0", 300) + " || 7); }"),
            (std::vector<std::string>{"7"}));
}

// A text that fails to compile is compiled again at every tick; its notices appear once.
TEST(RunHostile, FailedCompileLogsItsNoticesOnce) {
  const std::string sketch =
      "int a = servoWrite(1);\nint b = a();\nvoid helper() { delay(5); }\nint c = helper();";
  SketchRuntime runtime(sketch);
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    runtime.setCode(sketch);
    const SketchTickResult r = runtime.tick(100.0 * i, {});
    ASSERT_TRUE(r.error.has_value());
    lines.insert(lines.end(), r.serialLog.begin(), r.serialLog.end());
  }
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{"[sim] 'servoWrite' is not simulated \u2014 calls are no-ops."}));
  // A new text may log the same notice again.
  runtime.setCode("int a = servoWrite(1);");
  EXPECT_EQ(
      runtime.tick(600, {}).serialLog,
      (std::vector<std::string>{"[sim] 'servoWrite' is not simulated \u2014 calls are no-ops."}));
}

}  // namespace
}  // namespace sparkbench
