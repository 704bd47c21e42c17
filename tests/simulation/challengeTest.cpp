// Verifying challenges with the solver: references, switch settings on a working copy, current and
// voltage magnitudes, and the verdicts of checks and whole challenges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/simulation/challenge.hpp"
#include "lib/simulation/challengeText.hpp"
#include "lib/simulation/solver.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// A 5 V battery, a 220 ohm resistor, a red LED and a pushbutton in one loop: the LED lights only
// while the button is closed.
struct ButtonLoop {
  // The builder owns the parts; the strings are the ids it returned, used for wiring and for
  // looking parts and currents up later.
  PartsBuilder b;
  std::string battery, resistor, led, button;
  ButtonLoop() {
    battery = b.add("battery");
    resistor = b.add("resistor");
    led = b.add("led");
    button = b.add("pushbutton");
    // Terminal 1 of the battery is its plus side, and the LED is entered at terminal 0, so it
    // conducts forward once the button closes. The button starts open, so without a switch setting
    // the loop carries nothing.
    b.wire(battery, 1, resistor, 0);
    b.wire(resistor, 1, led, 0);
    b.wire(led, 1, button, 0);
    b.wire(button, 1, battery, 0);
  }
};

const double LOOP_CURRENT = 3.2 / 230;

// Occurrence is a double because challenges come from JSON, where 1.5 or 1e300 can be written. It
// defaults to the first part of the type.
Expectation expect(const std::string& type, const std::string& metric,
                   const std::string& comparator, double threshold, double occurrence = 1) {
  return {{type, occurrence}, metric, comparator, threshold, type + " " + metric};
}

SwitchSetting setSwitch(const std::string& type, bool closed, double occurrence = 1) {
  return {{type, occurrence}, closed};
}

TEST(Challenge, ResolveRefCountsOccurrencesOfOneTypeFromOne) {
  PartsBuilder b;
  const auto led1 = b.add("led");
  b.add("resistor");
  const auto led2 = b.add("led");
  const Circuit circuit = b.circuit();
  // A reference into the list held by circuit, so circuit has to outlive the loop below.
  const auto& parts = *circuit.components;
  struct Case {
    const char* name;
    ComponentRef ref;
    std::string expected;  // "" for none
  };
  // The second LED is the third part added, which shows that counting skips other types. NaN,
  // infinity and 1e300 have no integer equivalent, so they have to be turned down before the
  // occurrence is used as a count or index. 2.0 is a whole number and is accepted.
  const Case cases[] = {
      {"first", {"led", 1}, led1},
      {"second skips the other type", {"led", 2}, led2},
      {"written as a float", {"led", 2.0}, led2},
      {"occurrence 0", {"led", 0}, ""},
      {"beyond the count", {"led", 3}, ""},
      {"far beyond any count", {"led", 1e300}, ""},
      {"not a whole number", {"led", 1.5}, ""},
      {"negative", {"led", -1}, ""},
      {"not a number", {"led", std::numeric_limits<double>::quiet_NaN()}, ""},
      {"infinite", {"led", std::numeric_limits<double>::infinity()}, ""},
      {"type not present", {"pushbutton", 1}, ""},
      {"type keys are exact", {"LED", 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComponentPtr found = resolveRef(parts, c.ref);
    EXPECT_EQ(found ? found->id : "", c.expected);
  }
  EXPECT_EQ(resolveRef({}, {"led", 1}), nullptr);
}

TEST(Challenge, SwitchSettingsApplyToAWorkingCopyOnly) {
  ButtonLoop loop;
  const Circuit circuit = loop.b.circuit();
  const ComponentList before = circuit.components;
  // A copy by value, taken before the check runs, so a change made to the part's properties in
  // place would show in the comparison afterwards.
  const Json buttonProperties = loop.b.component(loop.button).properties;

  ChallengeCheck held{
      "held", {setSwitch("pushbutton", true)}, {expect("led", "current", ">", 0.005)}};
  // The check closes the button for its own solve. The expected 13.9 mA can only come from a
  // closed loop, so the setting did take effect on the copy.
  const CheckResult result = evaluateCheck(held, circuit);
  EXPECT_TRUE(result.resolvedAllRefs);
  EXPECT_TRUE(result.passed);
  ASSERT_EQ(result.expectationResults.size(), 1u);
  EXPECT_NEAR(*result.expectationResults[0].actual, LOOP_CURRENT, 1e-9);

  // The circuit handed in is untouched: the same list, the same parts, the button still open.
  EXPECT_EQ(circuit.components, before);
  EXPECT_EQ(loop.b.component(loop.button).properties, buttonProperties);
  EXPECT_EQ(loop.b.component(loop.button).properties.at("closed"), false);
  EXPECT_FALSE(solveCircuit(circuit).converged);  // the open button leaves the loop floating

  // The check's own copy of the check is kept in its result.
  EXPECT_EQ(result.check.description, "held");
  EXPECT_EQ(result.check.switchSettings.size(), 1u);
}

TEST(Challenge, FirstSettingForAPartWinsAndNonSwitchSettingsAreIgnored) {
  ButtonLoop loop;
  const Circuit circuit = loop.b.circuit();
  struct Case {
    const char* name;
    std::vector<SwitchSetting> settings;
    bool lit;
    bool resolved;
  };
  // With the button open the LED measures 0 and misses the 5 mA threshold. In the first two cases
  // the later setting for the same button must be dropped, or the outcomes would swap. A setting
  // on an LED still resolves, because the part exists, but leaves the button open.
  const Case cases[] = {
      {"closed, then opened",
       {setSwitch("pushbutton", true), setSwitch("pushbutton", false)},
       true,
       true},
      {"opened, then closed",
       {setSwitch("pushbutton", false), setSwitch("pushbutton", true)},
       false,
       true},
      {"a setting on an LED changes nothing", {setSwitch("led", true)}, false, true},
      {"a missing second button",
       {setSwitch("pushbutton", true), setSwitch("pushbutton", true, 2)},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result =
        evaluateCheck({c.name, c.settings, {expect("led", "current", ">", 0.005)}}, circuit);
    EXPECT_EQ(result.resolvedAllRefs, c.resolved);
    EXPECT_EQ(result.expectationResults.at(0).passed, c.lit);
    // A lit LED is not enough. In the last case the first button closes and the expectation holds,
    // yet the check fails because the second button was not found.
    EXPECT_EQ(result.passed, c.lit && c.resolved);
  }
}

TEST(Challenge, MissingSwitchFailsTheCheckButItsExpectationsAreStillMeasured) {
  // The circuit has a single pushbutton, so occurrence 2 finds nothing and the existing button
  // stays open. The expectation is chosen so that 0 A satisfies it.
  ButtonLoop loop;
  const CheckResult result = evaluateCheck({"second button",
                                            {setSwitch("pushbutton", true, 2)},
                                            {expect("resistor", "current", "<", 1)}},
                                           loop.b.circuit());
  EXPECT_FALSE(result.resolvedAllRefs);
  EXPECT_FALSE(result.passed);
  ASSERT_EQ(result.expectationResults.size(), 1u);
  // The loop is open and does not solve: the measure is 0, compared like any other, and the line
  // says why.
  EXPECT_EQ(result.expectationResults[0].actual, 0.0);
  // The expectation passes since 0 < 1, while the check above does not: an unresolved switch
  // outweighs expectations that hold.
  EXPECT_TRUE(result.expectationResults[0].passed);
  EXPECT_EQ(
      formatMeasure(result.expectationResults[0]),
      "0.0000 (this part's circuit did not solve: " + std::string(SINGULAR_MATRIX_ERROR) + ")");
}

TEST(Challenge, ExpectationsMeasureMagnitudes) {
  // A resistor wired with its terminal 0 on the battery's minus side carries a negative current.
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  b.wire(battery, 1, led, 0);
  // Current leaves the LED into terminal 1 of the resistor and comes out at terminal 0. Branch
  // currents are positive from terminal 0 to terminal 1, so this one is negative.
  b.wire(led, 1, resistor, 1);
  b.wire(resistor, 0, battery, 0);
  const Circuit circuit = b.circuit();
  const SolveResult solve = solveCircuit(circuit);
  ASSERT_TRUE(solve.converged);
  // Guards the premise of the first case: if the sign convention changed, the test would no longer
  // cover a negative current.
  ASSERT_LT(solve.branchCurrents.at(resistor), 0);

  struct Case {
    const char* name;
    Expectation expectation;
    double actual;
    bool passed;
  };
  // The resistor drops 220 x 13.9 mA, about 3.06 V, and the LED 1.8 V plus 0.14 V, about 1.94 V,
  // which together make the battery's 5 V. Compared with its sign, the resistor's current of about
  // -13.9 mA would fail the first case. "volts" is not "current", so it is measured as a voltage.
  const Case cases[] = {
      {"negative current as a magnitude", expect("resistor", "current", ">", 0.005), LOOP_CURRENT,
       true},
      {"LED current", expect("led", "current", "<", 0.005), LOOP_CURRENT, false},
      {"battery current", expect("battery", "current", ">=", 0.01), LOOP_CURRENT, true},
      {"voltage across the resistor", expect("resistor", "voltage", ">", 3), 220 * LOOP_CURRENT,
       true},
      {"voltage across the LED", expect("led", "voltage", "<=", 2), 1.8 + 10 * LOOP_CURRENT, true},
      {"any other metric is a voltage", expect("battery", "volts", ">", 4.99), 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = evaluateCheck({c.name, {}, {c.expectation}}, circuit);
    ASSERT_TRUE(result.expectationResults.at(0).actual);
    EXPECT_NEAR(*result.expectationResults[0].actual, c.actual, 1e-9);
    EXPECT_EQ(result.expectationResults[0].passed, c.passed);
    EXPECT_EQ(result.passed, c.passed);
  }
}

TEST(Challenge, ComparatorsAtTheirBoundsAndUnknownOnesNeverHold) {
  // A lone battery: 5 V across it, no current.
  PartsBuilder b;
  b.add("battery");
  const Circuit circuit = b.circuit();
  struct Case {
    const char* comparator;
    double threshold;
    bool passed;
  };
  // The rows at exactly 5 separate strict comparators from inclusive ones. " >", "!=" and "gt" are
  // tried against 4, where a lenient reading would hold for 5 V, so a false result shows they were
  // not recognised. "==" and "=" fail even though the values are equal.
  const Case cases[] = {
      {">", 5, false},  {">=", 5, true},  {"<", 5, false},  {"<=", 5, true},
      {">", 4.9, true}, {"<", 5.1, true}, {"==", 5, false}, {"=", 5, false},
      {"", 5, false},   {" >", 4, false}, {"!=", 4, false}, {"gt", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.comparator + "' " + std::to_string(c.threshold));
    const CheckResult result = evaluateCheck(
        {"c", {}, {expect("battery", "voltage", c.comparator, c.threshold)}}, circuit);
    // Exact equality matters here: with a rounding error in the 5 V, the rows at the bound would
    // no longer test the bound.
    EXPECT_EQ(*result.expectationResults.at(0).actual, 5);
    EXPECT_EQ(result.passed, c.passed);
  }
}

TEST(Challenge, PartsThatAreMissingOrHaveTooFewTerminals) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  // A hand-edited part with a single terminal: the missing second one counts as 0 V.
  auto lone = std::make_shared<Component>(*createComponent("odd", "voltmeter", 0, 0));
  // Dropping the second terminal leaves a part the catalogue would not produce. Its first terminal
  // sits on the battery's plus side at 5 V, so the reading is 5 - 0 = 5 V.
  lone->terminals.resize(1);
  b.addComponent(lone);
  b.wire(battery, 1, "odd", 0);
  const CheckResult result =
      evaluateCheck({"odd",
                     {},
                     {expect("voltmeter", "voltage", ">=", 5), expect("motor", "current", "<", 1),
                      expect("voltmeter", "voltage", ">", 0, 2)}},
                    b.circuit());
  ASSERT_EQ(result.expectationResults.size(), 3u);
  EXPECT_EQ(result.expectationResults[0].actual, 5.0);
  EXPECT_TRUE(result.expectationResults[0].passed);
  // A missing part has no value at all, which differs from a part in an unsolved circuit, measured
  // as 0. At 0 A the motor's "< 1" would hold; without a value it must fail.
  EXPECT_EQ(result.expectationResults[1].actual, std::nullopt);
  EXPECT_FALSE(result.expectationResults[1].passed);
  EXPECT_EQ(result.expectationResults[2].actual, std::nullopt);
  // References inside expectations count as well as those in switch settings: one that finds no
  // part marks the whole check unresolved.
  EXPECT_FALSE(result.resolvedAllRefs);
  EXPECT_FALSE(result.passed);
}

TEST(Challenge, BoardsDoNotDriveTheCircuitDuringVerification) {
  // A board whose default sketch drives D13 into an LED: without pin drives the LED is dark.
  PartsBuilder b;
  const auto board = b.add("esp32");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  // The path is complete, from D13 through 220 ohm and the LED to GND, so the LED would light if
  // the sketch's output were applied.
  b.wire(b.pin(board, "D13"), b.terminal(resistor, 0));
  b.wire(resistor, 1, led, 0);
  b.wire(b.terminal(led, 1), b.pin(board, "GND"));
  const CheckResult result =
      evaluateCheck({"lit", {}, {expect("led", "current", ">", 0.001)}}, b.circuit());
  // The references resolve, so the failure below comes from the dark LED and not from a part that
  // could not be found.
  EXPECT_TRUE(result.resolvedAllRefs);
  EXPECT_EQ(result.expectationResults.at(0).actual, 0.0);
  EXPECT_FALSE(result.passed);
}

TEST(Challenge, VerifyChallengeNeedsEveryCheck) {
  ButtonLoop loop;
  const Circuit circuit = loop.b.circuit();
  const ChallengeCheck held{
      "held", {setSwitch("pushbutton", true)}, {expect("led", "current", ">", 0.005)}};
  // Opening the button leaves the loop unsolvable, so the LED measures 0, which is below 0.0001,
  // and the check passes.
  const ChallengeCheck released{
      "released", {setSwitch("pushbutton", false)}, {expect("led", "current", "<", 0.0001)}};
  // The loop carries at most 13.9 mA, so a threshold of 1 A can't be reached whatever the button
  // does.
  const ChallengeCheck impossible{"impossible", {}, {expect("led", "current", ">", 1)}};

  const ChallengeResult good = verifyChallenge(circuit, {"t", "g", {held, released}});
  EXPECT_TRUE(good.passed);
  ASSERT_EQ(good.checkResults.size(), 2u);
  EXPECT_EQ(good.checkResults[0].check.description, "held");
  EXPECT_EQ(good.checkResults[1].check.description, "released");

  // The failing check stands in the middle on purpose. The one after it must still be evaluated
  // and reported in order, so a learner sees each verdict and not just the first failure.
  const ChallengeResult bad = verifyChallenge(circuit, {"t", "g", {held, impossible, released}});
  EXPECT_FALSE(bad.passed);
  ASSERT_EQ(bad.checkResults.size(), 3u);
  EXPECT_TRUE(bad.checkResults[0].passed);
  EXPECT_FALSE(bad.checkResults[1].passed);
  EXPECT_TRUE(bad.checkResults[2].passed);

  // With no checks there is nothing to fail, so the challenge passes.
  const ChallengeResult none = verifyChallenge(circuit, {"t", "g", {}});
  EXPECT_TRUE(none.passed);
  EXPECT_TRUE(none.checkResults.empty());

  // A check without expectations holds once its settings resolve.
  EXPECT_TRUE(verifyChallenge(circuit, {"t", "g", {{"empty", {}, {}}}}).passed);
  // The same holds for a default Circuit, so verification has to cope with one to which no parts
  // were added.
  EXPECT_TRUE(verifyChallenge(Circuit{}, {"t", "g", {{"empty", {}, {}}}}).passed);

  // An LED wired straight to the battery, no button: neither check can be judged.
  PartsBuilder always;
  const auto battery = always.add("battery");
  const auto resistor = always.add("resistor");
  const auto led = always.add("led");
  always.wire(battery, 1, resistor, 0);
  always.wire(resistor, 1, led, 0);
  always.wire(led, 1, battery, 0);
  // The LED is lit at 13.9 mA all the time here. The held check's expectation would hold, but its
  // button is missing, so it can't pass on the current alone. The released check fails on both
  // counts.
  const ChallengeResult noButton = verifyChallenge(always.circuit(), {"t", "g", {held, released}});
  EXPECT_FALSE(noButton.passed);
  EXPECT_FALSE(noButton.checkResults[0].resolvedAllRefs);
  EXPECT_FALSE(noButton.checkResults[1].passed);
}

}  // namespace
}  // namespace sparkbench
