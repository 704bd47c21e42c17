// The change sentences of live narration between two consecutive simulation results.
#include <gtest/gtest.h>

#include "lib/simulation/narrationEvents.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

using Events = std::vector<std::string>;

// The sentences name a part by its type's label with the id in brackets, as in "DC Motor (m1)", so
// ids given here reappear in the expected text.
ComponentPtr part(const std::string& id, const std::string& type) {
  return createComponent(id, type, 0, 0);
}

// Leaves `converged` at its default, which counts as solving. Two such results therefore differ
// only in their currents and add no sentence about the solver.
SolveResult currents(std::map<std::string, double> amps) {
  SolveResult solve;
  solve.branchCurrents = std::move(amps);
  return solve;
}

// Carries no branch currents, so a part that was on before this result counts as having turned
// off. A null error stands for a solver that gave no reason.
SolveResult failed(std::optional<std::string> error) {
  SolveResult solve;
  solve.converged = false;
  solve.error = std::move(error);
  return solve;
}

// The currents sit on both sides of each type's threshold, and the thresholds differ: 0.5 mA turns
// an LED on, while a buzzer at 0.5 mA is off and a motor is still off at 0.8 mA.
TEST(NarrationEvents, PartsTurningOnAndOff) {
  // The order matters: z1 stands before d2, while the current maps sort d2 before z1. The "parts
  // in circuit order" case can only pass if the sentences follow this list, with on and off mixed
  // as they come.
  const std::vector<ComponentPtr> parts = {part("d1", "led"),      part("m1", "motor"),
                                           part("z1", "buzzer"),   part("b1", "lightbulb"),
                                           part("r1", "resistor"), part("d2", "led")};
  struct Case {
    const char* name;
    std::map<std::string, double> before;
    std::map<std::string, double> after;
    Events events;
  };
  const Case cases[] = {
      {"LED from 0.3 mA to 0.5 mA", {{"d1", 0.0003}}, {{"d1", 0.0005}}, {"LED (d1) turned on."}},
      {"LED from 10 mA to 0", {{"d1", 0.01}}, {{"d1", 0}}, {"LED (d1) turned off."}},
      {"direction does not matter", {{"d1", 0}}, {{"d1", -0.01}}, {"LED (d1) turned on."}},
      {"a motor at 0.8 mA stays off", {{"m1", 0}}, {{"m1", 0.0008}}, {}},
      {"a motor above 1 mA", {{"m1", 0.0008}}, {{"m1", 0.0012}}, {"DC Motor (m1) turned on."}},
      {"a buzzer at 0.5 mA is off",
       {{"z1", 0.0007}},
       {{"z1", 0.0005}},
       {"Buzzer (z1) turned off."}},
      {"still lit, brighter", {{"d1", 0.005}}, {{"d1", 0.02}}, {}},
      {"bulbs and resistors are not narrated", {}, {{"b1", 1}, {"r1", 1}}, {}},
      {"a part without a current in the previous solve was off",
       {},
       {{"d2", 0.01}},
       {"LED (d2) turned on."}},
      {"parts in circuit order",
       {{"d2", 0.01}},
       {{"d1", 0.01}, {"z1", 0.01}},
       {"LED (d1) turned on.", "Buzzer (z1) turned on.", "LED (d2) turned off."}},
      {"a part no longer in the circuit is not mentioned", {{"gone", 0.01}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both finding lists are empty, so every sentence here comes from a change of current.
    EXPECT_EQ(collectNarrationEvents(parts, currents(c.before), currents(c.after), {}, {}),
              c.events);
  }
}

TEST(NarrationEvents, FindingsAppearingAndClearingByMessage) {
  const Finding shortB1{"short-b1", "error", "Battery is short-circuited.", {"b1"}};
  const Finding unwired{"unwired-r1", "info", "Resistor isn't wired to anything yet.", {"r1"}};
  // Same message as `unwired` with another id and another part. Swapping one for the other must
  // yield nothing, which shows that findings are matched by their wording and not by id.
  const Finding unwiredOther{"unwired-r2", "info", "Resistor isn't wired to anything yet.", {"r2"}};
  const Finding led{"led-no-resistor-d1", "warning", "LED has no resistor.", {"d1"}};
  struct Case {
    const char* name;
    std::vector<Finding> before;
    std::vector<Finding> after;
    Events events;
  };
  const Case cases[] = {
      {"new ones in current order",
       {},
       {shortB1, led},
       {"New error: Battery is short-circuited.", "New warning: LED has no resistor."}},
      {"resolved ones in previous order",
       {led, unwired},
       {},
       {"Resolved: LED has no resistor.", "Resolved: Resistor isn't wired to anything yet."}},
      {"new before resolved",
       {unwired},
       {led},
       {"New warning: LED has no resistor.", "Resolved: Resistor isn't wired to anything yet."}},
      {"same wording on another part is not news", {unwired}, {unwiredOther}, {}},
      {"unchanged", {shortB1, led}, {shortB1, led}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two default results count as solving with no currents, which leaves the findings as the only
    // source of sentences.
    EXPECT_EQ(collectNarrationEvents({}, {}, {}, c.before, c.after), c.events);
  }
}

TEST(NarrationEvents, SolverStoppingAndStartingAgain) {
  const std::string singular(SINGULAR_MATRIX_ERROR);
  // A default result before and a failed one after is the step from solving to stopped. The
  // solver's message is quoted and a full stop added.
  EXPECT_EQ(collectNarrationEvents({}, {}, failed(singular), {}, {}),
            Events{"Circuit stopped solving: " + singular + "."});
  // Without a message the sentence falls back to "unknown error" instead of leaving a gap.
  EXPECT_EQ(collectNarrationEvents({}, {}, failed(std::nullopt), {}, {}),
            Events{"Circuit stopped solving: unknown error."});
  EXPECT_EQ(collectNarrationEvents({}, failed(singular), {}, {}, {}),
            Events{"Circuit is solving again."});
  // Only a change between solving and not solving is narrated. A solver that stays stopped is
  // silent, even though its error text changed.
  EXPECT_EQ(collectNarrationEvents({}, failed(singular), failed("other"), {}, {}), Events{});
}

// Puts all the sources of sentences into one call to fix their order: parts, new findings,
// resolved findings, then the solver. Moving one of these blocks changes what a listener hears
// first.
TEST(NarrationEvents, ShortedBatteryInRuleOrder) {
  // A lit LED whose battery is then shorted: the LED goes dark, the solver's message arrives as
  // a new finding, the old finding clears, and the solver stops, in that order.
  const std::string singular(SINGULAR_MATRIX_ERROR);
  const std::vector<ComponentPtr> parts = {part("b1", "battery"), part("d1", "led")};
  // Its message is the solver's own error text, so that text is expected twice: once as a new
  // error and once in the closing sentence about the solver.
  const Finding solverError{"solver-error", "error", singular, {}};
  const Finding shorted{"short-b1",
                        "error",
                        "Battery is short-circuited -- its two terminals are "
                        "wired directly together.",
                        {"b1"}};
  const Finding noResistor{"led-no-resistor-d1", "warning", "LED has no resistor.", {"d1"}};
  // The battery loses its current along with the LED, but a battery is not a narrated type, so
  // only d1 gets a sentence. The new findings keep the order of the list passed here, with the
  // solver's before the short.
  const Events events =
      collectNarrationEvents(parts, currents({{"b1", 0.01}, {"d1", 0.01}}), failed(singular),
                             {noResistor}, {solverError, shorted});
  EXPECT_EQ(events, (Events{"LED (d1) turned off.", "New error: " + singular,
                            "New error: " + shorted.message, "Resolved: LED has no resistor.",
                            "Circuit stopped solving: " + singular + "."}));
  // The last sentence ends in two full stops, one of the solver's message and one of its own.
  EXPECT_EQ(events.back().substr(events.back().size() - 2), "..");
}

}  // namespace
}  // namespace sparkbench
