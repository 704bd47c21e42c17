/*
 * Runs small sketches through SketchRuntime on a clock the tests choose and checks what each tick
 * returns: driven pin voltages, new serial lines and an error if there is one. A runtime is built
 * from sketch text, setCode may swap that text, and tick is then called with rising millisecond
 * times. The first tick after a start covers setup, and later ticks carry loop forward. The second
 * group of tests looks at the compile step: rejected sketches are judged without a tick, accepted
 * ones by the serial output of their first tick.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/runtime/sketchRuntime.hpp"

namespace sparkbench {
namespace {

// The two 1000 ms delays are long against the 100 ms ticks used below, so each level is seen over
// many ticks.
const char* const BLINK = R"(void setup() {
  pinMode(D13, OUTPUT);
}

void loop() {
  digitalWrite(D13, HIGH);
  delay(1000);
  digitalWrite(D13, LOW);
  delay(1000);
}
)";

// Timeline: setup at 0, HIGH at 100, LOW at 1100 when the first delay ends, end of pass at 2100,
// HIGH again at 2200. A pass that ends in a tick does not start the next one in that tick, so the
// cycle here lasts 2100 ms rather than 2000.
TEST(RunRuntime, DefaultSketchBlinksOncePerSecond) {
  SketchRuntime runtime(BLINK);
  EXPECT_TRUE(runtime.tick(0, {}).pinDriveVolts.empty());  // setup only
  EXPECT_EQ(runtime.tick(100, {}).pinDriveVolts, (PinValueMap{{"D13", 3.3}}));
  for (double t = 200; t < 1100; t += 100) {
    EXPECT_EQ(runtime.tick(t, {}).pinDriveVolts, (PinValueMap{{"D13", 3.3}})) << t;
  }
  EXPECT_EQ(runtime.tick(1100, {}).pinDriveVolts, (PinValueMap{{"D13", 0}}));
  // 2050 is still inside the second delay, which began at 1100 and runs out at 2100.
  EXPECT_EQ(runtime.tick(2050, {}).pinDriveVolts, (PinValueMap{{"D13", 0}}));
  const SketchTickResult later = runtime.tick(2100, {});  // the pass ends; no new pass yet
  EXPECT_EQ(later.pinDriveVolts, (PinValueMap{{"D13", 0}}));
  EXPECT_EQ(runtime.tick(2200, {}).pinDriveVolts, (PinValueMap{{"D13", 3.3}}));
  EXPECT_FALSE(later.error.has_value());
}

// Handing over identical text before each tick must be harmless, since a caller may do so all the
// time. Were it a restart, n would never get past its first value and "setup" would show up again.
TEST(RunRuntime, UnchangedTextKeepsStateAndChangedTextRestarts) {
  const std::string counter = R"(int n = 0;
void setup() { Serial.println("setup"); }
void loop() { n++; Serial.println(n); Serial.println(millis()); }
)";
  SketchRuntime runtime(counter);
  std::vector<std::string> lines;
  for (double t = 500; t < 1000; t += 100) {
    runtime.setCode(counter);
    auto r = runtime.tick(t, {});
    lines.insert(lines.end(), r.serialLog.begin(), r.serialLog.end());
  }
  // setup, then a pass per tick; millis counts from the first tick
  EXPECT_EQ(lines,
            (std::vector<std::string>{"setup", "1", "100", "2", "200", "3", "300", "4", "400"}));
  // One extra newline is enough to count as new text. The restart runs setup again, puts n back to
  // 0 and moves the zero point of millis to 1000, so the tick at 1100 prints 1 and 100.
  runtime.setCode(counter + "\n");
  auto r = runtime.tick(1000, {});
  EXPECT_EQ(r.serialLog, (std::vector<std::string>{"setup"}));
  r = runtime.tick(1100, {});
  EXPECT_EQ(r.serialLog, (std::vector<std::string>{"1", "100"}));
}

// The first pass prints at 100 and waits until 200, then meets the unknown object, which only logs
// a notice, and then the bad call, which is the fault. Pins set before the fault keep their level.
TEST(RunRuntime, FaultStopsUntilTheTextChanges) {
  const std::string faulty = R"(void setup() { digitalWrite(D4, HIGH); }
void loop() { Serial.println("pass"); delay(100); nothing.here = 1; Serial.swap(); }
)";
  SketchRuntime runtime(faulty);
  runtime.tick(0, {});
  EXPECT_EQ(runtime.tick(100, {}).serialLog, (std::vector<std::string>{"pass"}));
  SketchTickResult r = runtime.tick(200, {});
  EXPECT_EQ(
      r.serialLog,
      (std::vector<std::string>{"[sim] 'nothing' is not simulated \u2014 calls are no-ops."}));
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(*r.error, "Line 2: 'Serial.swap' is not a function");
  EXPECT_EQ(r.pinDriveVolts, (PinValueMap{{"D4", 3.3}}));
  // The error is repeated on each tick while the serial lines are not, as those were handed over
  // with the tick at 200. Setting the same faulty text again does not clear the fault.
  for (double t = 300; t < 600; t += 100) {
    runtime.setCode(faulty);
    r = runtime.tick(t, {});
    EXPECT_EQ(r.error, "Line 2: 'Serial.swap' is not a function");
    EXPECT_EQ(r.pinDriveVolts, (PinValueMap{{"D4", 3.3}}));
    EXPECT_TRUE(r.serialLog.empty());
  }
  // New text clears the error and the D4 level, and millis starts over: it reads 0 at tick time
  // 900.
  runtime.setCode("void setup() { Serial.println(millis()); }");
  r = runtime.tick(900, {});
  EXPECT_FALSE(r.error.has_value());
  EXPECT_TRUE(r.pinDriveVolts.empty());
  EXPECT_EQ(r.serialLog, (std::vector<std::string>{"0"}));
}

// The first sketch already drives D2, so the empty pin map shows that a failed compile drops the
// old sketch and its outputs instead of letting it run on.
TEST(RunRuntime, CompileErrorDrivesNothingAndStaysWithItsText) {
  SketchRuntime runtime("void setup() { digitalWrite(D2, HIGH); }");
  runtime.tick(0, {});
  runtime.setCode("void setup() { digitalWrite(D2, HIGH) }");
  SketchTickResult r = runtime.tick(100, {});
  EXPECT_EQ(r.error, "Line 1: expected ';' but found '}'");
  EXPECT_TRUE(r.pinDriveVolts.empty());
  EXPECT_EQ(runtime.compileError(), r.error);
  runtime.setCode("void setup() { digitalWrite(D2, HIGH) }");  // the same text keeps its error
  EXPECT_EQ(runtime.tick(200, {}).error, r.error);
}

TEST(RunRuntime, SerialLogHandsOverTheLast200Lines) {
  SketchRuntime runtime(R"(void setup() {
  for (int i = 0; i < 250; i++) { Serial.println(i); }
})");
  const SketchTickResult r = runtime.tick(0, {});
  ASSERT_EQ(r.serialLog.size(), 200u);
  EXPECT_EQ(r.serialLog.front(), "50");
  EXPECT_EQ(r.serialLog.back(), "249");
  EXPECT_TRUE(runtime.tick(100, {}).serialLog.empty());
}

// A sketch cannot hang a tick or grow memory without bound, whatever it does.
TEST(RunRuntime, HostileSketchesEndInAFault) {
  // Each sketch runs into a different limit. In the text case the length goes from n to 2n + 1, so
  // 1, 3, 7 and on to 65535, which still fits; the next doubling passes 65536.
  struct Case {
    const char* name;
    const char* sketch;
    const char* error;
  };
  const Case cases[] = {
      {"for ever", "void loop() { int n = 0; for (;;) { n++; } }",
       "Step limit exceeded inside a loop with no delay() \u2014 check for an infinite loop."},
      {"nested loops", "void loop() { while (1) { int i = 0; while (i < 10) { i++; } } }",
       "Step limit exceeded inside a loop with no delay() \u2014 check for an infinite loop."},
      {"text growth", "String s = \"x\"; void loop() { while (true) { s = s + s + \"y\"; } }",
       "Line 1: text longer than 65536 characters"},
      {"busy printing",
       "void loop() { while (true) { Serial.println(1); Serial.println(2); Serial.println(3); "
       "Serial.println(4); Serial.println(5); Serial.println(6); } }",
       "Line 1: too much work in one step \u2014 add a delay()"},
      {"mutual recursion", "void a() { b(); }\nvoid b() { a(); }\nvoid loop() { a(); }",
       "Line 1: calls nested deeper than 400 \u2014 check for runaway recursion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SketchRuntime runtime(c.sketch);
    runtime.tick(0, {});
    // The fault is expected on the second tick, the first one that runs loop. An empty error
    // compares unequal to the text, so a sketch that got through would fail here.
    EXPECT_EQ(runtime.tick(100, {}).error, c.error);
  }
}

// The loop prints 100000 times 10 characters, a million in all, without ending a line. That must
// finish without a fault, while the unfinished serial line is capped at 65536 characters. The
// println in the next sketch ends that line and adds one character.
TEST(RunRuntime, PrintingWithoutNewlineStaysBounded) {
  SketchRuntime runtime(R"(String s = "0123456789";
void loop() { for (int i = 0; i < 100000; i++) { Serial.print(s); display.print(s); } })");
  runtime.tick(0, {});
  const SketchTickResult r = runtime.tick(100, {});
  EXPECT_FALSE(r.error.has_value());
  runtime.setCode("void setup() { Serial.println(\"!\"); }");
  const SketchTickResult after = runtime.tick(200, {});
  ASSERT_EQ(after.serialLog.size(), 1u);
  EXPECT_EQ(after.serialLog[0].size(), 65536u + 1);  // the buffer survives the recompile
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// Compiles without ticking, so a result speaks for the compile step alone. The error is returned
// by value because the runtime ends with this call.
std::optional<std::string> compileErrorOf(const std::string& sketch) {
  SketchRuntime runtime(sketch);
  return runtime.compileError();
}

// These messages carry no line number, unlike the syntax error checked earlier. The scope cases
// show that a parameter shares the scope of the function's outer block, and that a closed inner
// block does not free a name of the block around it.
TEST(RunCompileRules, RejectedSketchesSayWhyWithoutALinePrefix) {
  const char* const rejected[] = {
      "int x; int x;",
      "int x; void x() {}",
      "int HIGH = 1;",
      "Servo Serial; int Serial = 2;",
      "void f(int c, int c) {}",
      "void f(int a) { int a = 1; }",
      "void f() { int a; { int b; } int a; }",
      "void f() { for (int i = 0; i < 2; i++) int i = 3; }",
      "void f() { 5 = 1; }",
      "void f() { f() = 1; }",
      "void f() { int a; (a + 1)++; }",
      "void f() { --(1); }",
      "void f() { true = 1; }",
      "void f() { continue; }",
      "void f() { int x = break; }",
      "int break = 1;",
      "void f() { int null = 1; }",
      "void f() { if (1) Servo s; }",
      "void f() { if (1) {} else int y = 2; }",
      "int a = 1 / undefinedFunction(); int b = a.member.deeper;",
  };
  for (const char* sketch : rejected) {
    SCOPED_TRACE(sketch);
    const auto error = compileErrorOf(sketch);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->starts_with("Line ")) << *error;
  }
}

TEST(RunCompileRules, AcceptedSketchesRun) {
  struct Case {
    const char* sketch;
    std::vector<std::string> serial;  // of the first tick
  };
  // A later definition of f replaces the earlier one, and a prototype without a body is accepted.
  // An inner block may reuse an outer name, even that of a parameter or loop variable, and the
  // outer value is back afterwards: 9 inside the loop, then 7.
  const Case cases[] = {
      {"void f() { Serial.println(1); } void f() { Serial.println(2); } void setup() { f(); }",
       {"2"}},
      {"void blink(); void setup() { Serial.println(\"ok\"); }", {"ok"}},
      {"OledDisplay display(128, 64, &Wire, -1); void setup() { Serial.println(display.begin()); }",
       {"true"}},
      {"void setup() { int x = 1; &x = 3; Serial.println(x); }", {"3"}},
      {"void setup() { int x = 1; { int x = 2; Serial.println(x); } Serial.println(x); }",
       {"2", "1"}},
      {"void f(int a) { { int a = 5; Serial.println(a); } } void setup() { f(1); }", {"5"}},
      {"void setup() { int i = 7; for (int i = 0; i < 1; i++) { int i = 9; Serial.println(i); } "
       "Serial.println(i); }",
       {"9", "7"}},
      {"int n = 0; void setup() { while (n < 3) n++; Serial.println(n); }", {"3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sketch);
    SketchRuntime runtime(c.sketch);
    // One tick is enough, as these sketches print from setup.
    const SketchTickResult r = runtime.tick(0, {});
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.serialLog, c.serial);
  }
}

}  // namespace
}  // namespace sparkbench
