// sparkbench-sim --lesson: a teacher grades exported circuits with the course's own lesson
// checks and gets the verdict the lesson's "Check my circuit" gives.
#include <gtest/gtest.h>

#include "learn/course/lessonChecks.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;
using testing::slurp;
using testing::ToolRun;
using LessonTool = testing::SimToolTest;

const std::string LED_LOOP = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";

// A battery, a resistor and an LED wired anode first, or cathode first.
Circuit ledLoop(bool reversed) {
  // Swapping the LED's two ends is the sole difference between the variants: the resistor goes to
  // end 0 normally and to end 1 when reversed, and the battery gets the other end.
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, reversed ? 1 : 0));
  b.wire(CircuitBuilder::end(led, reversed ? 0 : 1), CircuitBuilder::end(battery, 0));
  return b.circuit();
}

TEST_F(LessonTool, GradesCircuitsWithTheLessonsVerdict) {
  // The result is dereferenced at once, so each key here has to name a lesson that has a check.
  const LessonCheck& lightAnLed = *findLessonCheck("basics:light-an-led");
  const LessonCheck& firstSketch = *findLessonCheck("microcontrollers:first-sketch");
  const LessonCheck& readingInput = *findLessonCheck("microcontrollers:reading-input");
  // The key goes to the tool and the lesson to the library, so both must stand for the same lesson
  // in every row.
  struct Case {
    const char* name;
    Circuit circuit;
    const LessonCheck& lesson;
    const char* key;
    bool passed;
  };
  // The same LED loop passes the lesson about lighting an LED and fails the one about a first
  // sketch, so the verdict depends on the lesson asked for. The last two rows show that a button
  // may pull the pin either way, provided the sketch's pin mode suits the wiring.
  const Case cases[] = {
      {"LED loop", ledLoop(false), lightAnLed, "basics:light-an-led", true},
      {"LED reversed", ledLoop(true), lightAnLed, "basics:light-an-led", false},
      {"blink on D13", testing::BlinkCircuit().builder.circuit(), firstSketch,
       "microcontrollers:first-sketch", true},
      {"battery LED, no board", ledLoop(false), firstSketch, "microcontrollers:first-sketch",
       false},
      {"button from 3V3 to D2",
       testing::ButtonCircuit(testing::buttonSketch("INPUT"), "3V3").builder.circuit(),
       readingInput, "microcontrollers:reading-input", true},
      {"button from D2 to GND with INPUT_PULLUP",
       testing::ButtonCircuit(testing::buttonSketch("INPUT_PULLUP"), "GND").builder.circuit(),
       readingInput, "microcontrollers:reading-input", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same file, so the tool has to run before the next one is prepared.
    const auto file = write("circuit.json", writeJson(circuitToJson(c.circuit)));
    const ToolRun result = run({file.string(), "--lesson", c.key});
    // A circuit that fails its lesson still ends with status 0: the status says that grading
    // worked, and the verdict is in the output.
    ASSERT_EQ(result.status, 0) << result.err;
    const Json output = Json::parse(result.out);
    EXPECT_TRUE(output.contains("solve"));
    // The outcome is fixed by hand first. Comparing with verifyLesson alone would also pass if the
    // library and the tool were wrong in the same way.
    EXPECT_EQ(output.at("lessonResult").at("passed"), c.passed);
    EXPECT_EQ(output.at("lessonResult"), challengeResultToJson(verifyLesson(c.lesson, c.circuit)));
  }

  // A project export is graded on its active circuit, next to a challenge if both are asked.
  const Json project = Json::parse(run({"--lesson=basics:light-an-led", LED_LOOP}).out);
  // The value is given after an equals sign here, and as a separate argument in the cases above.
  EXPECT_EQ(project.at("lessonResult").at("passed"), true);
  EXPECT_FALSE(project.contains("challengeResult"));
  EXPECT_FALSE(Json::parse(run({LED_LOOP}).out).contains("lessonResult"));
}

// An unknown key, a lesson without a check and a clash of options each get their own message, and
// nothing goes to standard output.
TEST_F(LessonTool, RefusesKeysThatNameNoCheckedLesson) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A key needs its course in front, so light-an-led alone is unknown. An equals sign with nothing
  // after it counts as an empty key, while the bare option at the end of the line counts as
  // lacking its value.
  const Case cases[] = {
      {{LED_LOOP, "--lesson", "basics:nothing"}, "unknown lesson basics:nothing"},
      {{LED_LOOP, "--lesson", "light-an-led"}, "unknown lesson light-an-led"},
      {{LED_LOOP, "--lesson="}, "unknown lesson "},
      {{LED_LOOP, "--lesson", "microcontrollers:peripherals"},
       "lesson microcontrollers:peripherals has no circuit check"},
      {{"--sketch", LED_LOOP, "--lesson", "basics:light-an-led"},
       "--lesson cannot be given with --sketch"},
      {{LED_LOOP, "--lesson"}, "option --lesson needs a value"},
      {{LED_LOOP, "--ticks", "2", "--trace", "led-1", "--csv", "--lesson", "basics:light-an-led"},
       "--csv cannot be given with --lesson"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace sparkbench
