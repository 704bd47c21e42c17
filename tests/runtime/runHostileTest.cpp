// Sketches built to make one tick slow or large: each ends within its work budget, with the
// "too much work" fault where it would otherwise run long, and what a frame keeps stays small.
#include <gtest/gtest.h>

#include <optional>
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

// Work that grows with the length of a text is charged by that length, and the fault's advice
// names the likely cause. Each sketch's second tick (its first loop pass) either runs through or
// ends in the fault below, in both cases within one tick's budget.
TEST(RunHostile, TextWorkIsChargedByItsLength) {
  const std::string longText =
      "String s = \"x\";\nvoid grow() { for (int i = 0; i < 16; i++) s = s + s; }\n";
  std::string straightLine = longText +
                             "double n;\nvoid setup() { grow(); }\n"
                             "void loop() {\n";
  for (int i = 0; i < 2000; ++i) straightLine += "n = s * 1;\n";
  straightLine += "}\n";
  struct Case {
    const char* name;
    std::string sketch;
    std::optional<std::string> error;  // as it ends (after "Line N: ")
    std::string lastLine;              // the last serial line of the pass, when it runs through
  };
  const std::string loopAdvice = "too much work in one step \u2014 add a delay()";
  const Case cases[] = {
      {"length read again and again is kept with the text",
       longText + "long n = 0;\nvoid setup() { grow(); }\n"
                  "void loop() { for (long i = 0; i < 150000; i++) n = n + s.length; "
                  "Serial.println(n); }",
       std::nullopt, "9830400000"},
      {"length of 20,000 reads a pass, then a delay",
       longText + "long n = 0;\nvoid setup() { grow(); }\n"
                  "void loop() { for (long i = 0; i < 20000; i++) n = s.length; "
                  "Serial.println(n); delay(1); }",
       std::nullopt, "65536"},
      {"a long padded text read as a number",
       "String s = \" \";\nlong n = 0;\nvoid setup() { for (int i = 0; i < 15; i++) s = s + s; "
       "s = s + \"7\"; }\nvoid loop() { for (long i = 0; i < 199000; i++) n = s * 1; }",
       loopAdvice, ""},
      {"comparing long texts",
       longText + "String t = \"\";\nlong n = 0;\nvoid setup() { grow(); t = s; }\n"
                  "void loop() { for (long i = 0; i < 199000; i++) { if (s == t) n++; "
                  "if (s < t) n++; } }",
       loopAdvice, ""},
      {"a number per serial line",
       "void loop() { for (long i = 0; i < 199000; i++) Serial.println(i); }", loopAdvice, ""},
      {"numbers written as text",
       "String t;\nvoid loop() { for (long i = 0; i < 199000; i++) t = \"\" + (i * 0.1); }",
       loopAdvice, ""},
      {"exponential recursion",
       "long f(long n) { if (n < 2) return n; return f(n - 1) + f(n - 2); }\n"
       "void loop() { Serial.println(f(40)); }",
       "too much work in one step \u2014 check for runaway recursion", ""},
      {"one long calculation without a loop", straightLine,
       "too much work in one step \u2014 split this calculation into smaller steps", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SketchRuntime runtime(c.sketch);
    ASSERT_FALSE(runtime.tick(0, {}).error.has_value());
    const SketchTickResult r = runtime.tick(100, {});
    EXPECT_LE(runtime.lastTickWork(), WORK_BUDGET_PER_TICK + 1);
    if (!c.error) {
      EXPECT_FALSE(r.error.has_value()) << *r.error;
      ASSERT_FALSE(r.serialLog.empty());
      EXPECT_EQ(r.serialLog.back(), c.lastLine);
      continue;
    }
    ASSERT_TRUE(r.error.has_value());
    EXPECT_TRUE(r.error->starts_with("Line ")) << *r.error;
    EXPECT_TRUE(r.error->ends_with(": " + *c.error)) << *r.error;
  }
}

// A board given a smaller share of the tick's budget does proportionally less before it faults.
TEST(RunHostile, AShareOfTheBudgetEndsTheStepSooner) {
  const std::string sketch =
      "long n = 0;\nvoid loop() { for (long i = 0; i < 199000; i++) { n++; Serial.println(n); } }";
  auto lastLineWith = [&](std::uint64_t allowance) {
    SketchRuntime runtime(sketch);
    runtime.tick(0, {});
    const SketchTickResult r = runtime.tick(100, {}, {}, allowance);
    EXPECT_EQ(r.error, "Line 2: too much work in one step \u2014 add a delay()");
    EXPECT_FALSE(r.serialLog.empty());
    return r.serialLog.empty() ? 0.0 : std::stod(r.serialLog.back());
  };
  const double whole = lastLineWith(WORK_BUDGET_PER_TICK);
  EXPECT_EQ(lastLineWith(WORK_BUDGET_PER_TICK), whole);  // the same on every run
  // Shorter numbers print a little cheaper, hence the margin.
  EXPECT_NEAR(lastLineWith(workSharePerBoard(50)), whole / 50, whole / 50 * 0.05);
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

// A text that failed to compile keeps its error until the text changes, even where compiling
// it again would now succeed; its notices appear once.
TEST(RunHostile, AFailedCompileIsKeptWithItsText) {
  const std::string sketch = "int a = millis() < 150 ? null.x : 0;\nvoid setup() {}";
  SketchRuntime runtime(sketch);
  for (int i = 0; i < 4; ++i) {
    runtime.setCode(sketch);
    const SketchTickResult r = runtime.tick(100.0 * i, {});
    EXPECT_TRUE(r.error.has_value()) << "tick " << i;
  }
  runtime.setCode(sketch + "\n");
  EXPECT_FALSE(runtime.tick(400, {}).error.has_value());
}

TEST(RunHostile, ASketchOverTheSizeLimitIsRefused) {
  const std::string program = "void setup() { Serial.println(1); }\n";
  const std::string padded =
      program + "//" + std::string(SKETCH_SIZE_LIMIT - program.size() - 2, 'x');
  ASSERT_EQ(padded.size(), SKETCH_SIZE_LIMIT);
  SketchRuntime atTheLimit(padded);
  EXPECT_EQ(atTheLimit.tick(0, {}).serialLog, (std::vector<std::string>{"1"}));

  SketchRuntime over(padded + "x");
  const SketchTickResult r = over.tick(0, {});
  EXPECT_EQ(r.error, SKETCH_TOO_LONG_MESSAGE);
  EXPECT_NE(r.error->find("256 KiB"), std::string::npos);
  EXPECT_TRUE(r.serialLog.empty());
}

// A text that fails to compile logs its notices once.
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
