// "Check my circuit": every checked lesson passes a small circuit built as the lesson asks and
// fails a typical learner mistake, naming the check that failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "learn/course/courseLevels.hpp"
#include "learn/course/lessonChecks.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;

// Wires the parts into one loop: the battery's + (terminal 1) to the first part's terminal 0,
// each part's terminal 1 to the next one's terminal 0, the last back to the battery's -.
void loop(CircuitBuilder& b, const ComponentPtr& battery, const std::vector<ComponentPtr>& parts) {
  // Carries the open end of the chain along. For a resistor and an LED this makes three wires:
  // battery + to the resistor, resistor to LED, LED to battery -. Each part's terminal 0 faces the
  // battery's +, which is the forward direction for an LED or a diode.
  std::string from = CircuitBuilder::end(battery, 1);
  for (const ComponentPtr& part : parts) {
    b.wire(from, CircuitBuilder::end(part, 0));
    from = CircuitBuilder::end(part, 1);
  }
  b.wire(from, CircuitBuilder::end(battery, 0));
}

// A part across another one: terminal 0 to terminal 0, terminal 1 to terminal 1.
void across(CircuitBuilder& b, const ComponentPtr& part, const ComponentPtr& other) {
  // Joining like-numbered terminals keeps the polarity: a second LED put across a first one points
  // the same way.
  b.wire(CircuitBuilder::end(part, 0), CircuitBuilder::end(other, 0));
  b.wire(CircuitBuilder::end(part, 1), CircuitBuilder::end(other, 1));
}

// loop() can't turn a part round, so the reversed LED is wired by hand, with the same parts in the
// same order along the loop.
Circuit ledLoop(bool reversed) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  if (!reversed) {
    loop(b, battery, {resistor, led});
    return b.circuit();
  }
  b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  // Terminal 1 of the LED now faces the battery's +, so the LED blocks and the whole loop carries
  // no current.
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 1));
  b.wire(CircuitBuilder::end(led, 0), CircuitBuilder::end(battery, 0));
  return b.circuit();
}

// The LED lights here, but nothing else limits its current, so the lesson fails on the missing
// resistor and on the 30 mA limit, not on the LED being dark.
Circuit ledWithoutResistor() {
  CircuitBuilder b;
  auto battery = b.add("battery");
  loop(b, battery, {b.add("led")});
  return b.circuit();
}

// In series, the voltmeter's high resistance all but stops the loop, so neither the ammeter nor
// the resistor carries the current the lesson looks for. Across the resistor, it leaves that
// current as it was.
Circuit ohmsLaw(bool voltmeterInSeries) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto ammeter = b.add("ammeter");
  auto resistor = b.add("resistor", {{"resistance", 1000}});
  auto voltmeter = b.add("voltmeter");
  if (voltmeterInSeries) {
    loop(b, battery, {ammeter, voltmeter, resistor});
  } else {
    loop(b, battery, {ammeter, resistor});
    across(b, voltmeter, resistor);
  }
  return b.circuit();
}

// Takes the type as a string so that a switch and a pushbutton are tried in the same wiring. The
// button version without a board also serves the microcontroller lesson as a circuit that must
// fail.
Circuit switchedLed(const std::string& switchType, bool acrossTheLed) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  // Added second, right after the battery: VerifyingLeavesTheCircuitAsItWas finds this part at
  // index 1 of the components, so keep the order.
  auto toggle = b.add(switchType);
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  if (acrossTheLed) {
    loop(b, battery, {resistor, led});
    // Closed, the switch shorts the LED and darkens it; open, it lets the LED light. That is the
    // opposite of what the lesson asks, so both of its switch checks fail.
    across(b, toggle, led);
  } else {
    loop(b, battery, {toggle, resistor, led});
  }
  return b.circuit();
}

// An ammeter has next to no resistance, so placed across the first resistor it takes that
// resistor's current, and only the second one still carries any.
Circuit seriesResistors(bool ammeterAcrossFirst) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto ammeter = b.add("ammeter");
  auto first = b.add("resistor");
  auto second = b.add("resistor");
  if (ammeterAcrossFirst) {
    loop(b, battery, {first, second});
    across(b, ammeter, first);
  } else {
    loop(b, battery, {ammeter, first, second});
  }
  return b.circuit();
}

// Both forms light the two LEDs; they differ in whether each LED has a resistor in its own branch.
Circuit parallelLeds(bool sharedResistor) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto firstResistor = b.add("resistor");
  auto firstLed = b.add("led");
  auto secondLed = b.add("led");
  loop(b, battery, {firstResistor, firstLed});
  if (sharedResistor) {
    across(b, secondLed, firstLed);
  } else {
    // A second loop() on the same battery adds a parallel branch, as both loops start and end at
    // the battery's terminals.
    loop(b, battery, {b.add("resistor"), secondLed});
  }
  return b.circuit();
}

// In series, the voltmeter blocks the current through the divider, so the variable part and the
// fixed resistor both fail their checks. Terminals 0 and 1 of the variable part are the ones wired
// in either form.
Circuit divider(const std::string& variableType, bool voltmeterInSeries) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor", {{"resistance", 1000}});
  auto variable = b.add(variableType);
  auto voltmeter = b.add("voltmeter");
  if (voltmeterInSeries) {
    loop(b, battery, {resistor, voltmeter, variable});
  } else {
    loop(b, battery, {resistor, variable});
    across(b, voltmeter, variable);
  }
  return b.circuit();
}

// Here the backwards diode is the right answer: the lesson wants to see that it blocks, so
// backwards = true passes and false is the mistake, the other way round from ledLoop's flag.
Circuit diodeLoop(bool backwards) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor", {{"resistance", 1000}});
  auto diode = b.add("diode");
  b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  // The two conditions must flip together. Backwards, the resistor meets terminal 1 and terminal 0
  // goes to the battery's -; forwards, it is 0 and then 1.
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(diode, backwards ? 1 : 0));
  b.wire(CircuitBuilder::end(diode, backwards ? 0 : 1), CircuitBuilder::end(battery, 0));
  return b.circuit();
}

// Wired in, the sensor itself is what limits the LED's current, so that loop has no separate
// resistor.
Circuit sensorLoop(const std::string& sensorType, bool sensorLeftOut) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  // Added even when it is left out of the loop: the sensor is then on the canvas but unwired, so
  // the check fails for want of current and not for want of the part.
  auto sensor = b.add(sensorType);
  auto led = b.add("led");
  if (sensorLeftOut) {
    loop(b, battery, {b.add("resistor"), led});
  } else {
    loop(b, battery, {sensor, led});
  }
  return b.circuit();
}

// Across the LED, the fuse is a bypass. When it blows, the loop through the resistor and the LED
// still draws current, so the check that the battery delivers nothing fails.
Circuit fusedLed(const std::string& fuseType, bool acrossTheLed) {
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto fuse = b.add(fuseType);
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  if (acrossTheLed) {
    loop(b, battery, {resistor, led});
    across(b, fuse, led);
  } else {
    loop(b, battery, {fuse, resistor, led});
  }
  return b.circuit();
}

// The right circuit comes ready from BlinkCircuit. The reversed one is wired by hand from D13
// through the resistor to the LED's terminal 1, so D13 going high can't light it.
Circuit blink(bool reversed) {
  testing::BlinkCircuit circuit;
  if (!reversed) return circuit.builder.circuit();
  CircuitBuilder b;
  auto board = b.add("esp32");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  b.wire(CircuitBuilder::pin(board, "D13"), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 1));
  b.wire(CircuitBuilder::end(led, 0), CircuitBuilder::pin(board, "GND"));
  return b.circuit();
}

// D12 is driven high as the button's rail and D2 is pulled down through 10 kΩ, so the input is
// never left floating; the sketch lights D13 while D2 reads high.
constexpr const char* BUTTON_SKETCH =
    "void setup() {\n  pinMode(D12, OUTPUT);\n  pinMode(D2, INPUT);\n  pinMode(D13, OUTPUT);\n"
    "  digitalWrite(D12, HIGH);\n}\n\nvoid loop() {\n  if (digitalRead(D2) == HIGH) {\n"
    "    digitalWrite(D13, HIGH);\n  } else {\n    digitalWrite(D13, LOW);\n  }\n  delay(50);\n}\n";

// Blinks D13 whatever the button does.
constexpr const char* BLINK_WITH_RAIL =
    "void setup() {\n  pinMode(D12, OUTPUT);\n  pinMode(D13, OUTPUT);\n  digitalWrite(D12, "
    "HIGH);\n}\n"
    "\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(500);\n  digitalWrite(D13, LOW);\n"
    "  delay(500);\n}\n";

// Lights D13 once and never writes LOW: the only dark reading is before loop() first runs.
constexpr const char* NEVER_LOW =
    "void setup() {\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(D13, HIGH);\n"
    "  delay(1000);\n}\n";

// Blinks, but only after a setup() that outlasts the check's run.
constexpr const char* SLOW_SETUP =
    "void setup() {\n  pinMode(D13, OUTPUT);\n  delay(10000);\n}\n\nvoid loop() {\n"
    "  digitalWrite(D13, HIGH);\n  delay(1000);\n  digitalWrite(D13, LOW);\n  delay(1000);\n}\n";

// Holds D12 high as a rail and reads nothing.
constexpr const char* RAIL_ONLY =
    "void setup() {\n  pinMode(D12, OUTPUT);\n  pinMode(D2, INPUT);\n  digitalWrite(D12, HIGH);\n"
    "}\n\nvoid loop() {\n  delay(50);\n}\n";

// A board on the canvas beside a button that switches the LED on its own: from a battery, or
// from the board's 3V3 pin or D12 held high (the button's far side also on the input D2), each
// through the resistor and the LED to the battery's - or the board's GND.
Circuit buttonBesideBoard(const std::string& source) {
  CircuitBuilder b;
  // D12 is high only if a sketch drives it, so that source gets RAIL_ONLY; the battery and the 3V3
  // pin supply current without one.
  auto board = b.add("esp32", {{"code", source == "D12" ? RAIL_ONLY : ""}});
  auto button = b.add("pushbutton");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  // The board stays unwired in this form, so it is present for the board check yet has no part in
  // lighting the LED.
  if (source == "battery") {
    loop(b, b.add("battery"), {button, resistor, led});
    return b.circuit();
  }
  // From here on, source is used as a pin name, so a value other than "battery" has to name a pin
  // of the board.
  b.wire(CircuitBuilder::pin(board, source), CircuitBuilder::end(button, 0));
  b.wire(CircuitBuilder::end(button, 1), CircuitBuilder::pin(board, "D2"));
  // The button's far side feeds both D2 and the LED's resistor. The LED therefore follows the
  // button whatever the sketch does, which is what the lesson must tell apart from a board that
  // switches it.
  b.wire(CircuitBuilder::end(button, 1), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
  b.wire(CircuitBuilder::end(led, 1), CircuitBuilder::pin(board, "GND"));
  return b.circuit();
}

// D12 is the button's supply, so the sketch passed in has to drive it high, as BUTTON_SKETCH and
// BLINK_WITH_RAIL do. With buttonPin "D4" the wiring is sound but BUTTON_SKETCH still reads D2, so
// holding the button lights nothing.
Circuit buttonLed(const std::string& code, const std::string& buttonPin) {
  CircuitBuilder b;
  auto board = b.add("esp32", {{"code", code}});
  auto button = b.add("pushbutton");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  auto pullDown = b.add("resistor", {{"resistance", 10000}});
  b.wire(CircuitBuilder::pin(board, "D12"), CircuitBuilder::end(button, 0));
  b.wire(CircuitBuilder::end(button, 1), CircuitBuilder::pin(board, buttonPin));
  // Released, the button leaves the pin to this resistor, which holds it low; held, D12 overrides
  // the 10 kΩ and the pin reads high.
  b.wire(CircuitBuilder::pin(board, buttonPin), CircuitBuilder::end(pullDown, 0));
  b.wire(CircuitBuilder::end(pullDown, 1), CircuitBuilder::pin(board, "GND"));
  b.wire(CircuitBuilder::pin(board, "D13"), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
  b.wire(CircuitBuilder::end(led, 1), CircuitBuilder::pin(board, "GND"));
  return b.circuit();
}

// The descriptions of the checks that failed.
std::vector<std::string> failedChecks(const ChallengeResult& result) {
  // Keeps the order of the lesson's checks, so the expected lists in the tests must follow that
  // order too.
  std::vector<std::string> failed;
  for (const CheckResult& check : result.checkResults) {
    if (!check.passed) failed.push_back(check.check.description);
  }
  return failed;
}

using Failed = std::vector<std::string>;

// The list of failed checks must match exactly, so a mistake that trips one check too many fails
// the test just like one that goes unnoticed.
TEST(LessonChecks, EachLessonPassesItsCircuitAndFailsATypicalMistake) {
  struct Case {
    const char* name;
    const char* lesson;
    // A function, so each circuit is built when its case runs and not while the table is set up.
    std::function<Circuit()> circuit;
    Failed failed;  // empty: the lesson passes
  };
  // Some lists are shorter or longer than one might expect. A reversed LED carries 0 A, which is
  // still below 30 mA, so that check of the first lesson passes and is not listed. A setup() that
  // never ends leaves nothing measured, so there even the 30 mA check fails.
  const Case cases[] = {
      {"LED loop", "basics:light-an-led", [] { return ledLoop(false); }, {}},
      {"LED reversed",
       "basics:light-an-led",
       [] { return ledLoop(true); },
       {"The LED lights up", "The resistor is in the loop with the LED"}},
      {"resistor missing",
       "basics:light-an-led",
       ledWithoutResistor,
       {"The resistor is in the loop with the LED", "The LED's current stays below 30 mA"}},
      {"meters placed right", "basics:ohms-law", [] { return ohmsLaw(false); }, {}},
      {"voltmeter in series",
       "basics:ohms-law",
       [] { return ohmsLaw(true); },
       {"The ammeter is in series and reads the loop's current",
        "The resistor carries that current"}},
      {"switch in the loop",
       "basics:adding-a-switch",
       [] { return switchedLed("switch", false); },
       {}},
      {"pushbutton in the loop",
       "basics:adding-a-switch",
       [] { return switchedLed("pushbutton", false); },
       {}},
      {"switch across the LED",
       "basics:adding-a-switch",
       [] { return switchedLed("switch", true); },
       {"With the switch closed, the LED lights", "With the switch open, the LED is dark"}},
      {"two resistors and an ammeter in a loop",
       "series-parallel:series-resistors",
       [] { return seriesResistors(false); },
       {}},
      {"ammeter across a resistor",
       "series-parallel:series-resistors",
       [] { return seriesResistors(true); },
       {"Current flows through both resistors"}},
      {"two LED branches", "series-parallel:parallel-leds", [] { return parallelLeds(false); }, {}},
      {"one shared resistor",
       "series-parallel:parallel-leds",
       [] { return parallelLeds(true); },
       {"Each LED has its own resistor"}},
      {"potentiometer divider",
       "series-parallel:voltage-divider",
       [] { return divider("potentiometer", false); },
       {}},
      {"rheostat divider",
       "series-parallel:voltage-divider",
       [] { return divider("rheostat", false); },
       {}},
      {"voltmeter in series",
       "series-parallel:voltage-divider",
       [] { return divider("potentiometer", true); },
       {"Current flows through the potentiometer", "A fixed resistor shares the voltage with it"}},
      {"diode backwards",
       "semiconductors-sensors:diode-polarity",
       [] { return diodeLoop(true); },
       {}},
      {"diode forwards",
       "semiconductors-sensors:diode-polarity",
       [] { return diodeLoop(false); },
       {"The reversed diode lets no current through"}},
      {"photoresistor in the loop",
       "semiconductors-sensors:sensors-as-resistors",
       [] { return sensorLoop("photoresistor", false); },
       {}},
      {"thermistor in the loop",
       "semiconductors-sensors:sensors-as-resistors",
       [] { return sensorLoop("thermistor", false); },
       {}},
      {"sensor left beside the loop",
       "semiconductors-sensors:sensors-as-resistors",
       [] { return sensorLoop("photoresistor", true); },
       {"Current flows through the sensor"}},
      {"fuse in the loop",
       "semiconductors-sensors:protecting-circuits",
       [] { return fusedLed("fuse", false); },
       {}},
      {"breaker in the loop",
       "semiconductors-sensors:protecting-circuits",
       [] { return fusedLed("breaker", false); },
       {}},
      {"fuse across the LED",
       "semiconductors-sensors:protecting-circuits",
       [] { return fusedLed("fuse", true); },
       {"With the fuse blown, the battery delivers nothing"}},
      {"default blink sketch", "microcontrollers:first-sketch", [] { return blink(false); }, {}},
      {"blinking LED reversed",
       "microcontrollers:first-sketch",
       [] { return blink(true); },
       {"The LED blinks", "A resistor keeps the LED below 30 mA"}},
      {"sketch that never writes LOW",
       "microcontrollers:first-sketch",
       [] { return testing::BlinkCircuit(NEVER_LOW).builder.circuit(); },
       {"The LED blinks"}},
      {"setup() longer than the run",
       "microcontrollers:first-sketch",
       [] { return testing::BlinkCircuit(SLOW_SETUP).builder.circuit(); },
       {"The LED blinks", "A resistor keeps the LED below 30 mA"}},
      {"button read on D2",
       "microcontrollers:reading-input",
       [] { return buttonLed(BUTTON_SKETCH, "D2"); },
       {}},
      {"button wired to the wrong pin",
       "microcontrollers:reading-input",
       [] { return buttonLed(BUTTON_SKETCH, "D4"); },
       {"While the button is held, the LED lights"}},
      {"sketch that ignores the button",
       "microcontrollers:reading-input",
       [] { return buttonLed(BLINK_WITH_RAIL, "D2"); },
       {"While the button is released, the LED stays dark",
        "The board switches the LED, not the button's own wire"}},
      {"button and LED on a battery, no board",
       "microcontrollers:reading-input",
       [] { return switchedLed("pushbutton", false); },
       {"An ESP32 board runs the sketch", "The board switches the LED, not the button's own wire"}},
      {"button and LED on a battery beside an idle board",
       "microcontrollers:reading-input",
       [] { return buttonBesideBoard("battery"); },
       {"The board switches the LED, not the button's own wire"}},
      {"button from 3V3 straight into the LED, also wired to D2",
       "microcontrollers:reading-input",
       [] { return buttonBesideBoard("3V3"); },
       {"The board switches the LED, not the button's own wire"}},
      {"button from D12 held high straight into the LED, also wired to D2",
       "microcontrollers:reading-input",
       [] { return buttonBesideBoard("D12"); },
       {"The board switches the LED, not the button's own wire"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lesson) + ", " + c.name);
    const LessonCheck* lesson = findLessonCheck(c.lesson);
    // Stops the test before the pointer is dereferenced if the key in the table names no checked
    // lesson.
    ASSERT_NE(lesson, nullptr);
    const ChallengeResult result = verifyLesson(*lesson, c.circuit());
    // On a mismatch the full result is printed as JSON, with the measured values behind each
    // check.
    EXPECT_EQ(failedChecks(result), c.failed) << writeJson(challengeResultToJson(result), 2);
    // The overall verdict has to agree with the single checks: passed exactly when none of them
    // failed.
    EXPECT_EQ(result.passed, c.failed.empty());
  }
}

// Looks past pass or fail at what a result reports: a measured value, a measured zero, a missing
// part, and a part that is there but was never measured. Checks and expectations are picked by
// position, so reordering them in a lesson breaks this test.
TEST(LessonChecks, ReportMeasuredValuesAndMissingParts) {
  const LessonCheck& first = *findLessonCheck("basics:light-an-led");
  const ChallengeResult lit = verifyLesson(first, ledLoop(false));
  // An assertion that stops the test, since the lines below index into the results.
  ASSERT_EQ(lit.checkResults.size(), 3u);
  // 3.2 V over 230 Ω is about 13.9 mA, less than half of the lesson's 30 mA limit.
  EXPECT_NEAR(*lit.checkResults[0].expectationResults[0].actual, 3.2 / 230, 1e-9);

  // The reversed LED carries nothing, and says so with a measured 0.
  const ChallengeResult reversed = verifyLesson(first, ledLoop(true));
  // actual is optional, so this comparison also fails if nothing was measured; an empty value is
  // not equal to 0.0.
  EXPECT_EQ(reversed.checkResults[0].expectationResults[0].actual, 0.0);
  EXPECT_TRUE(reversed.checkResults[0].resolvedAllRefs);

  // Without a resistor nothing is measured for it: the part is missing, not dark.
  const ChallengeResult bare = verifyLesson(first, ledWithoutResistor());
  // The missing part shows in two places: the reference stays unresolved and the value stays
  // empty.
  EXPECT_FALSE(bare.checkResults[1].resolvedAllRefs);
  EXPECT_EQ(bare.checkResults[1].expectationResults[0].actual, std::nullopt);

  // Over a run the compared values are the blink's extremes.
  const ChallengeResult blinking =
      verifyLesson(*findLessonCheck("microcontrollers:first-sketch"), blink(false));
  const auto& blinks = blinking.checkResults[0].expectationResults;
  // The first expectation holds the highest current of the run, 1.5 V over 230 Ω or about 6.5 mA;
  // the second holds the lowest, which is 0 while the pin is low.
  EXPECT_NEAR(*blinks[0].actual, 1.5 / 230, 1e-9);
  EXPECT_EQ(*blinks[1].actual, 0.0);

  // A sketch still in setup() when the run ends has nothing measured, and says why rather
  // than calling a part missing.
  const ChallengeResult slow = verifyLesson(*findLessonCheck("microcontrollers:first-sketch"),
                                            testing::BlinkCircuit(SLOW_SETUP).builder.circuit());
  // SLOW_SETUP waits 10 s and the run ends after 4 s, so loop() is never reached.
  const CheckResult& unmeasured = slow.checkResults[0];
  // True although the value is empty: the parts were found, which sets this case apart from the
  // missing resistor above.
  EXPECT_TRUE(unmeasured.resolvedAllRefs);
  EXPECT_EQ(unmeasured.expectationResults[0].actual, std::nullopt);
  EXPECT_EQ(unmeasured.notice,
            "The sketch had not reached loop() after 4 s of running, so nothing could be "
            "measured: make sure setup() ends.");

  // The board check asks only that a board is there: found or missing, nothing measured.
  const LessonCheck& reading = *findLessonCheck("microcontrollers:reading-input");
  for (const bool withBoard : {true, false}) {
    SCOPED_TRACE(withBoard ? "with a board" : "without a board");
    const Circuit circuit =
        withBoard ? buttonBesideBoard("battery") : switchedLed("pushbutton", false);
    // Held by value, because the result it is taken from is a temporary that is gone after this
    // statement.
    const CheckResult board = verifyLesson(reading, circuit).checkResults[0];
    // With no expectations to compare, the check's outcome rests on whether the board was found.
    EXPECT_TRUE(board.expectationResults.empty());
    EXPECT_EQ(board.resolvedAllRefs, withBoard);
    EXPECT_EQ(board.passed, withBoard);
  }
}

TEST(LessonChecks, CoverTheCourseAndNameOnlyItsLessons) {
  // Collects the course lessons that have a check. Matching the count against lessonChecks()
  // exposes a check whose key names no lesson of the course, since such a check would never be
  // collected here.
  std::vector<std::string> keys;
  for (const CourseLevel& level : COURSE_LEVELS) {
    for (const Lesson& lesson : level.lessons) {
      if (findLessonCheck(level.id, lesson.id)) keys.push_back(lessonKey(level.id, lesson.id));
    }
  }
  // Every lesson but the peripheral one, whose parts the solver does not see.
  EXPECT_EQ(keys.size(), lessonChecks().size());
  // Adding a lesson to the course without a check for it makes this count fail.
  EXPECT_EQ(keys.size(), courseLessonCount() - 1);
  EXPECT_EQ(findLessonCheck("microcontrollers:peripherals"), nullptr);
  // Covers an empty key, a level without a separator, a level without a lesson, a lesson without a
  // level, and a known level with an unknown lesson.
  for (const char* unknown : {"", "basics", "basics:", ":light-an-led", "basics:nothing"}) {
    EXPECT_EQ(findLessonCheck(unknown), nullptr) << unknown;
  }
  for (const LessonCheck& lesson : lessonChecks()) {
    SCOPED_TRACE(lesson.lessonId);
    EXPECT_FALSE(lesson.challenge.title.empty());
    EXPECT_FALSE(lesson.challenge.checks.empty());
    // Lessons of this kind need one measure for each check, so a new check there has to come with
    // its measure.
    if (lesson.kind == LessonCheckKind::Run) {
      ASSERT_EQ(lesson.measures.size(), lesson.challenge.checks.size());
    }
  }
}

// This lesson is the one to try, as its checks look at the circuit with the switch closed and with
// it open, and neither state may leak into the learner's own circuit.
TEST(LessonChecks, VerifyingLeavesTheCircuitAsItWas) {
  const Circuit circuit = switchedLed("pushbutton", false);
  const ComponentList before = circuit.components;
  // Component 1 is the pushbutton. Parts are reached through pointers, so the list could compare
  // equal even though a part's properties had changed; they are therefore kept and compared on
  // their own.
  const Json closed = (*circuit.components)[1]->properties;
  verifyLesson(*findLessonCheck("basics:adding-a-switch"), circuit);
  EXPECT_EQ(circuit.components, before);
  EXPECT_EQ((*circuit.components)[1]->properties, closed);
}

TEST(LessonChecks, ReadingAButtonPassesWiredAsItsHintSays) {
  // The button between the pin and a fixed rail of the board itself, no resistor of the
  // learner's: 3V3 with INPUT, or GND with INPUT_PULLUP.
  struct Case {
    // The mode decides what a pressed button reads. With INPUT and a supply rail the pin goes
    // high; with INPUT_PULLUP and GND the pin rests high and goes low when pressed.
    const char* mode;
    const char* rail;
  };
  // 5V is tried beside the 3V3 of the hint, so either supply pin is accepted as the rail.
  for (const Case& c : {Case{"INPUT", "3V3"}, Case{"INPUT", "5V"}, Case{"INPUT_PULLUP", "GND"}}) {
    SCOPED_TRACE(std::string(c.mode) + ", button to " + c.rail);
    // The sketch and the wiring are set from the same case, because a mode paired with the wrong
    // rail would read the same level whether the button is held or not.
    const testing::ButtonCircuit circuit(testing::buttonSketch(c.mode), c.rail);
    const ChallengeResult result =
        verifyLesson(*findLessonCheck("microcontrollers:reading-input"), circuit.builder.circuit());
    EXPECT_EQ(failedChecks(result), Failed{}) << writeJson(challengeResultToJson(result), 2);
  }
}

}  // namespace
}  // namespace sparkbench
