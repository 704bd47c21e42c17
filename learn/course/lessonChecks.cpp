/*
 * Holds the table of circuit checks that decide whether a lesson's task has been done. Small
 * helpers build the entries: solved() for lessons judged by one solve of the circuit, stepped()
 * for those judged over a run of a sketch. buildLessonChecks() lists them, then copies each title
 * and goal from COURSE_LEVELS by matching ids. lessonChecks() builds the table once, and both
 * findLessonCheck() forms search it and return pointers into it.
 */
#include "learn/course/lessonChecks.hpp"

#include <utility>

#include "learn/course/courseLevels.hpp"

namespace sparkbench {
namespace {

// Bounds shared by the lessons. An LED counts as lit from 1 mA (a visible glow), as dark below
// 0.1 mA; above 30 mA it is unprotected. A part "carries current" from 0.1 mA, which a 5 V
// loop still reaches through 47 kΩ but a voltmeter in series (1 MΩ) does not.
constexpr double LIT_AMPS = 0.001;
// The gap up to LIT_AMPS is deliberate in effect: an LED at 0.5 mA passes neither a "lights" check
// nor a "dark" check.
constexpr double DARK_AMPS = 0.0001;
constexpr double LED_SAFE_AMPS = 0.03;
// 5 V over 47 kΩ gives about 0.106 mA, just above this bound, while 5 V over 1 MΩ gives 0.005 mA,
// far below it. Raising the bound even slightly would fail the first loop.
constexpr double FLOW_AMPS = 0.0001;
constexpr double READING_VOLTS = 0.1;
constexpr double BLOCKED_VOLTS = 0.5;

// Occurrences count from 1, so part("led", 2) is the second LED. The cast is written out because
// brace initialisation does not allow an int variable to narrow to a floating-point value.
ComponentRef part(const char* type, int occurrence = 1) {
  return ComponentRef{type, static_cast<double>(occurrence)};
}

// `amps` is in amperes, so 30 mA is 0.03; `text` is the label of the measured value and names the
// unit.
Expectation current(ComponentRef ref, const char* comparator, double amps, const char* text) {
  return Expectation{std::move(ref), "current", comparator, amps, text};
}

Expectation voltage(ComponentRef ref, const char* comparator, double volts, const char* text) {
  return Expectation{std::move(ref), "voltage", comparator, volts, text};
}

SwitchSetting set(ComponentRef ref, bool closed) {
  return SwitchSetting{std::move(ref), closed};
}

// The last, empty member is the list of required parts, which only stepped() fills.
ChallengeCheck check(const char* description, std::vector<SwitchSetting> settings,
                     std::vector<Expectation> expectations) {
  return ChallengeCheck{description, std::move(settings), std::move(expectations), {}};
}

// A lesson decided by one solve; its title and goal are the lesson's own.
LessonCheck solved(const char* levelId, const char* lessonId, std::vector<std::string> types,
                   std::vector<ChallengeCheck> checks) {
  // The challenge and the measures start empty. The checks are added here, the title and goal at
  // the end of buildLessonChecks(), and the measures stay empty because a single solve has no run
  // to reduce.
  LessonCheck lesson{levelId, lessonId, LessonCheckKind::Solve, std::move(types), {}, {}};
  lesson.challenge.checks = std::move(checks);
  return lesson;
}

// An expectation of a run with the value over the run that it compares, measured with the
// pins of its own run unless another check's are named.
struct Over {
  // pinsOfCheck is a zero-based index into the checks of the same lesson; nullopt means the run's
  // own pins.
  RunReduction reduction;
  Expectation expectation;
  std::optional<std::size_t> pinsOfCheck = std::nullopt;
};

// The default for requiredParts lets a check that needs no particular part leave the member out.
struct RunCheck {
  const char* description;
  std::vector<SwitchSetting> settings;
  std::vector<Over> expectations;
  std::vector<ComponentRef> requiredParts = {};
};

// Splits each Over in two: the expectation goes into the challenge, and how to measure it goes
// into lesson.measures. The two are matched by position alone, so measures[i][j] belongs to
// expectation j of check i.
LessonCheck stepped(const char* levelId, const char* lessonId, std::vector<RunCheck> checks) {
  LessonCheck lesson{levelId, lessonId, LessonCheckKind::Run, {}, {}, {}};
  for (RunCheck& run : checks) {
    ChallengeCheck made{run.description, std::move(run.settings), {}, std::move(run.requiredParts)};
    std::vector<RunMeasure> measures;
    for (Over& over : run.expectations) {
      made.expectations.push_back(std::move(over.expectation));
      measures.push_back({over.reduction, over.pinsOfCheck});
    }
    lesson.challenge.checks.push_back(std::move(made));
    // Added even when the check has no expectations, as an empty list; otherwise the measures of
    // later checks would shift by one.
    lesson.measures.push_back(std::move(measures));
  }
  return lesson;
}

// The reduction and the comparator together set the meaning. Highest with "<" holds for the whole
// run, Highest with ">" needs only one moment above the bound, and Lowest with "<" needs only one
// moment below it.
constexpr RunReduction HIGHEST = RunReduction::Highest;
constexpr RunReduction LOWEST = RunReduction::Lowest;

std::vector<LessonCheck> buildLessonChecks() {
  std::vector<LessonCheck> lessons;
  // The upper bound alone would also accept an LED with no current, so the first check has to show
  // that it lights. With 9 V, a 2 V LED and 330 Ω the loop carries about 21 mA and meets all
  // three; with 100 Ω it carries 70 mA and fails the last.
  lessons.push_back(solved(
      "basics", "light-an-led", {},
      {check("The LED lights up", {}, {current(part("led"), ">", LIT_AMPS, "LED current (A)")}),
       check("The resistor is in the loop with the LED", {},
             {current(part("resistor"), ">", LIT_AMPS, "Resistor current (A)")}),
       check("The LED's current stays below 30 mA", {},
             {current(part("led"), "<", LED_SAFE_AMPS, "LED current (A)")})}));
  // The bound on the ammeter also catches a voltmeter put in series, whose high resistance leaves
  // too little current in the loop.
  lessons.push_back(
      solved("basics", "ohms-law", {},
             {check("The ammeter is in series and reads the loop's current", {},
                    {current(part("ammeter"), ">", FLOW_AMPS, "Ammeter current (A)")}),
              check("The resistor carries that current", {},
                    {current(part("resistor"), ">", FLOW_AMPS, "Resistor current (A)")}),
              check("The voltmeter is across a part and reads a voltage", {},
                    {voltage(part("voltmeter"), ">", READING_VOLTS, "Voltmeter reading (V)")})}));
  // The same circuit is judged in both positions. An LED wired past the switch stays lit and fails
  // the second check; one that is not connected fails the first. The checks refer to the first
  // entry of the type list, as in the other lessons that have one.
  lessons.push_back(
      solved("basics", "adding-a-switch", {"switch", "pushbutton", "toggle", "rocker"},
             {check("With the switch closed, the LED lights", {set(part("switch"), true)},
                    {current(part("led"), ">", LIT_AMPS, "LED current, switch closed (A)")}),
              check("With the switch open, the LED is dark", {set(part("switch"), false)},
                    {current(part("led"), "<", DARK_AMPS, "LED current, switch open (A)")})}));

  lessons.push_back(
      solved("series-parallel", "series-resistors", {},
             {check("Current flows through both resistors", {},
                    {current(part("resistor", 1), ">", FLOW_AMPS, "First resistor current (A)"),
                     current(part("resistor", 2), ">", FLOW_AMPS, "Second resistor current (A)")}),
              check("The ammeter is in the loop", {},
                    {current(part("ammeter"), ">", FLOW_AMPS, "Ammeter current (A)")})}));
  // One resistor shared by both LEDs is not enough, since a second resistor must carry more than 1
  // mA as well.
  lessons.push_back(
      solved("series-parallel", "parallel-leds", {},
             {check("Both LEDs light", {},
                    {current(part("led", 1), ">", LIT_AMPS, "First LED current (A)"),
                     current(part("led", 2), ">", LIT_AMPS, "Second LED current (A)")}),
              check("Each LED has its own resistor", {},
                    {current(part("resistor", 1), ">", LIT_AMPS, "First resistor current (A)"),
                     current(part("resistor", 2), ">", LIT_AMPS, "Second resistor current (A)")}),
              check("Neither LED carries more than 30 mA", {},
                    {current(part("led", 1), "<", LED_SAFE_AMPS, "First LED current (A)"),
                     current(part("led", 2), "<", LED_SAFE_AMPS, "Second LED current (A)")})}));
  lessons.push_back(
      solved("series-parallel", "voltage-divider", {"potentiometer", "rheostat"},
             {check("Current flows through the potentiometer", {},
                    {current(part("potentiometer"), ">", FLOW_AMPS, "Potentiometer current (A)")}),
              check("A fixed resistor shares the voltage with it", {},
                    {current(part("resistor"), ">", FLOW_AMPS, "Resistor current (A)")}),
              check("The voltmeter reads a voltage", {},
                    {voltage(part("voltmeter"), ">", READING_VOLTS, "Voltmeter reading (V)")})}));

  // Both checks are needed. A conducting silicon diode also has some 0.6 to 0.7 V across it, so
  // the voltage alone does not show that it is reversed; and a diode left unconnected has no
  // current either, so the current alone does not show that it is blocking.
  lessons.push_back(
      solved("semiconductors-sensors", "diode-polarity", {},
             {check("The diode has a voltage across it", {},
                    {voltage(part("diode"), ">", BLOCKED_VOLTS, "Voltage across the diode (V)")}),
              check("The reversed diode lets no current through", {},
                    {current(part("diode"), "<", DARK_AMPS, "Diode current (A)")})}));
  lessons.push_back(
      solved("semiconductors-sensors", "sensors-as-resistors",
             {"photoresistor", "thermistor", "forcesensor", "soundsensor", "gassensor"},
             {check("Current flows through the sensor", {},
                    {current(part("photoresistor"), ">", FLOW_AMPS, "Sensor current (A)")})}));
  // The fuse uses the switch setting: closed stands for intact and open for blown. The second
  // check measures the battery instead of the fuse, so a load wired past the fuse still draws
  // current and fails it.
  lessons.push_back(solved(
      "semiconductors-sensors", "protecting-circuits", {"fuse", "breaker"},
      {check("With the fuse intact, current flows through it", {set(part("fuse"), true)},
             {current(part("fuse"), ">", FLOW_AMPS, "Fuse current, intact (A)")}),
       check("With the fuse blown, the battery delivers nothing", {set(part("fuse"), false)},
             {current(part("battery"), "<", DARK_AMPS, "Battery current, fuse blown (A)")})}));

  // Blinking needs both extremes within one run: an LED that is steadily on fails the darkest
  // value, and one that is steadily off fails the brightest. The current limit is applied to the
  // highest value, so it covers every moment of the run.
  lessons.push_back(stepped(
      "microcontrollers", "first-sketch",
      {{"The LED blinks",
        {},
        {{HIGHEST, current(part("led"), ">", LIT_AMPS, "LED current at its brightest (A)")},
         {LOWEST, current(part("led"), "<", DARK_AMPS, "LED current at its darkest (A)")}}},
       {"A resistor keeps the LED below 30 mA",
        {},
        {{HIGHEST, current(part("resistor"), ">", LIT_AMPS, "Resistor current at most (A)")},
         {HIGHEST, current(part("led"), "<", LED_SAFE_AMPS, "LED current at most (A)")}}}}));
  // The LED must follow the button through the board: held, it lights; released, it is dark;
  // and held with the board's pins as they were when released it is dark too, which a button
  // wired straight into the LED's loop (from a battery, a supply pin or a pin held high) is not.
  constexpr std::size_t RELEASED_CHECK = 2;
  // RELEASED_CHECK counts from zero: the board is check 0, the held button 1, the released button
  // 2. Adding, removing or moving a check before the released one means changing that constant.
  // The board check has no expectations; it only requires the part.
  lessons.push_back(stepped(
      "microcontrollers", "reading-input",
      {{"An ESP32 board runs the sketch", {}, {}, {part("esp32")}},
       {"While the button is held, the LED lights",
        {set(part("pushbutton"), true)},
        {{HIGHEST, current(part("led"), ">", LIT_AMPS, "LED current, button held (A)")}}},
       {"While the button is released, the LED stays dark",
        {set(part("pushbutton"), false)},
        {{HIGHEST, current(part("led"), "<", DARK_AMPS, "LED current, button released (A)")}}},
       {"The board switches the LED, not the button's own wire",
        {set(part("pushbutton"), true)},
        {{HIGHEST,
          current(part("led"), "<", DARK_AMPS,
                  "LED current, button held but the board's pins as when released (A)"),
          RELEASED_CHECK}}}}));
  // Wiring a peripheral has no check: the display and the distance sensor carry no current
  // and have no voltage the solver knows, and what a sketch draws or reads is neither.

  // Each lesson's title and goal, as the course words them.
  for (LessonCheck& lesson : lessons) {
    // Lesson ids are compared only inside the level with the same id. An entry whose ids match
    // nothing in the course keeps an empty title and goal, with no error, so the ids above must be
    // spelled as in COURSE_LEVELS.
    for (const CourseLevel& level : COURSE_LEVELS) {
      if (level.id != lesson.levelId) continue;
      for (const Lesson& known : level.lessons) {
        if (known.id != lesson.lessonId) continue;
        lesson.challenge.title = std::string(known.title);
        lesson.challenge.goal = std::string(known.objective);
      }
    }
  }
  return lessons;
}

}  // namespace

// Built on the first call, which C++ makes safe between threads, and not changed afterwards. The
// reference, and the pointers findLessonCheck() takes from it, therefore stay valid until the
// program's static objects are destroyed.
const std::vector<LessonCheck>& lessonChecks() {
  static const std::vector<LessonCheck> CHECKS = buildLessonChecks();
  return CHECKS;
}

// Null is an ordinary answer: a lesson of the course may have no check, as the one on wiring a
// peripheral.
const LessonCheck* findLessonCheck(std::string_view levelId, std::string_view lessonId) {
  for (const LessonCheck& lesson : lessonChecks()) {
    if (lesson.levelId == levelId && lesson.lessonId == lessonId) return &lesson;
  }
  return nullptr;
}

// Takes apart what lessonKey() joins: "basics:ohms-law" is looked up as level "basics" and lesson
// "ohms-law". The split is at the first colon, so a level id cannot contain one; a key without a
// colon gives null.
const LessonCheck* findLessonCheck(std::string_view key) {
  const std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) return nullptr;
  return findLessonCheck(key.substr(0, colon), key.substr(colon + 1));
}

}  // namespace sparkbench
