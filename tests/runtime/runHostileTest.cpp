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

// Board calls are charged by the work they do: each of these loops stays under the step limit
// but stops with the work fault, at the same place every time.
TEST(RunHostile, BoardWorkEndsTheStep) {
  const char* const PROGRESS = "if (i % 100 == 0) Serial.println(i); } }";
  const std::string sketches[] = {
      std::string("String s = \"x\";\nvoid setup() { for (int i = 0; i < 16; i++) s = s + s; }\n"
                  "void loop() { for (long i = 0; i < 199000; i++) { display.print(s); ") +
          PROGRESS,
      std::string("void setup() { for (int i = 0; i < 4000; i++) { display.setCursor(i % 128, "
                  "i % 64); display.print(\"text\"); } }\n"
                  "void loop() { for (long i = 0; i < 199000; i++) { display.display(); ") +
          PROGRESS,
      std::string("void loop() { for (long i = 0; i < 199000; i++) { display.drawCircle(64, 32, "
                  "100000, 1); ") +
          PROGRESS,
      std::string("String s = \"x\";\nvoid setup() { for (int i = 0; i < 16; i++) s = s + s; }\n"
                  "void loop() { for (long i = 0; i < 199000; i++) { Serial.println(s); ") +
          PROGRESS,
  };
  for (const std::string& sketch : sketches) {
    SCOPED_TRACE(sketch);
    std::string lastLine[2];
    for (std::string& last : lastLine) {
      SketchRuntime runtime(sketch);
      runtime.tick(0, {});
      const SketchTickResult r = runtime.tick(100, {});
      ASSERT_TRUE(r.error.has_value());
      EXPECT_TRUE(r.error->ends_with("too much work in one step \u2014 add a delay()")) << *r.error;
      ASSERT_FALSE(r.serialLog.empty());
      last = r.serialLog.back();
    }
    EXPECT_EQ(lastLine[0], lastLine[1]);
  }
}

// Text that cannot show never reaches the frame; what can show is kept within a few kilobytes.
TEST(RunHostile, FramesStaySmall) {
  SketchRuntime offScreen(R"(void setup() {
  for (int i = 0; i < 10000; i++) {
    display.setCursor(200 + i, i % 2 == 0 ? 10 : -500);
    display.print("far away");
  }
  display.display();
})");
  EXPECT_FALSE(offScreen.tick(0, {}).error.has_value());
  EXPECT_TRUE(offScreen.getOledFramebuffer()->textCommands.empty());

  SketchRuntime onScreen(R"(String s = "x";
void setup() {
  for (int i = 0; i < 16; i++) s = s + s;
  for (int i = 0; i < 100; i++) { display.setCursor(0, i % 64); display.print(s); }
  display.setCursor(3, 4);
  display.print("last");
  display.display();
})");
  EXPECT_FALSE(onScreen.tick(0, {}).error.has_value());
  const OledFramebufferPtr frame = onScreen.getOledFramebuffer();
  std::size_t bytes = 0;
  for (const OledTextCommand& c : frame->textCommands) bytes += c.text.size();
  EXPECT_LE(bytes, OLED_TEXT_BYTE_LIMIT);
  EXPECT_EQ(frame->textCommands.back(), (OledTextCommand{3, 4, "last", 1, true}));
  EXPECT_EQ(frame->textCommands.front().text, std::string(32, 'x'));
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
