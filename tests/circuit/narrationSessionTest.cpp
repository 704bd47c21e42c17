// Live narration's evaluations on a manual clock: the starting point, batches spaced 4000 ms
// apart, one request at a time, failures, and the switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/circuit/narrationSession.hpp"
#include "lib/simulation/solver.hpp"
#include "support/fakePlatform.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::ManualMonotonicClock;
using testing::PartsBuilder;
using Batch = NarrationSession::Batch;

SolveResultPtr solved(const Circuit& circuit) {
  return std::make_shared<const SolveResult>(solveCircuit(circuit));
}

// A lone LED and the solves of it with a given current: the circuit's findings stay the same
// ("LED isn't wired to anything yet."), so only the LED speaks.
struct LoneLed {
  Circuit circuit;
  LoneLed() { circuit.components = makeComponentList({createComponent("d1", "led", 0, 0)}); }
  static SolveResultPtr at(double amps) {
    auto solve = std::make_shared<SolveResult>();
    solve->branchCurrents["d1"] = amps;
    return solve;
  }
};

const std::string ON = "LED (d1) turned on.";
const std::string OFF = "LED (d1) turned off.";

TEST(NarrationSession, StartingPointIsNotAnnouncedAndAnOpenedSwitchIs) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  const auto toggle = b.add("switch");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  b.wire(led, 1, toggle, 0);
  b.wire(toggle, 1, battery, 0);
  const Circuit lit = b.circuit();
  std::vector<ComponentPtr> parts = *lit.components;
  auto opened = std::make_shared<Component>(*parts[3]);
  opened->properties["closed"] = false;
  parts[3] = opened;
  const Circuit dark{makeComponentList(parts), lit.wires};

  ManualMonotonicClock clock;
  clock.now = 60000;
  NarrationSession session(clock);
  const SolveResultPtr litSolve = solved(lit);
  EXPECT_EQ(session.setEnabled(true, lit, litSolve), std::nullopt);
  EXPECT_TRUE(session.waiting());
  EXPECT_EQ(session.evaluate(lit, litSolve), std::nullopt);

  const std::optional<Batch> batch = session.evaluate(dark, solved(dark));
  ASSERT_TRUE(batch);
  const std::string singular(SINGULAR_MATRIX_ERROR);
  const std::string open =
      "Switch is open, so no current flows through LED \u2014 close it to light the LED";
  EXPECT_EQ(*batch,
            (Batch{"LED (" + led + ") turned off.", "New info: " + open, "New error: " + singular,
                   "Circuit stopped solving: " + singular + "."}));
  EXPECT_TRUE(session.narrating());
  EXPECT_FALSE(session.waiting());
  EXPECT_TRUE(session.pendingEvents().empty());

  // Closing it again: the solver recovers and the error clears.
  session.narrationArrived("The LED went dark.");
  clock.now += NARRATION_MIN_INTERVAL_MS;
  EXPECT_EQ(session.evaluate(lit, solved(lit)),
            (Batch{"LED (" + led + ") turned on.", "Resolved: " + open, "Resolved: " + singular,
                   "Circuit is solving again."}));
}

TEST(NarrationSession, ChangesBetweenRequestsGoTogetherNoSoonerThan4000Ms) {
  ManualMonotonicClock clock;
  clock.now = 1000;
  NarrationSession session(clock);
  const LoneLed led;
  session.setEnabled(true, led.circuit, LoneLed::at(0));
  // The first request needs no wait.
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), Batch{ON});
  clock.now = 1300;
  session.narrationArrived("It lit up.");
  EXPECT_EQ(session.narration(), "It lit up.");
  EXPECT_FALSE(session.narrating());

  clock.now = 2000;
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), std::nullopt);
  clock.now = 3000;
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), std::nullopt);
  EXPECT_EQ(session.pendingEvents(), (Batch{OFF, ON}));
  clock.now = 4999;
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), std::nullopt);
  clock.now = 5000;  // 4000 ms after the last request started
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), (Batch{OFF, ON}));
  // The narration on screen stays until the next one replaces it.
  EXPECT_EQ(session.narration(), "It lit up.");
  session.narrationArrived("Off and on again.");
  EXPECT_EQ(session.narration(), "Off and on again.");
}

TEST(NarrationSession, OneRequestAtATime) {
  ManualMonotonicClock clock;
  NarrationSession session(clock);
  const LoneLed led;
  session.setEnabled(true, led.circuit, LoneLed::at(0));
  ASSERT_TRUE(session.evaluate(led.circuit, LoneLed::at(0.01)));
  clock.now = 20000;  // long enough, but the first answer has not come
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), std::nullopt);
  EXPECT_EQ(session.pendingEvents(), Batch{OFF});
  session.narrationArrived("…");
  // Nothing new happened, but the waiting sentence goes at the next evaluation.
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), Batch{OFF});
}

TEST(NarrationSession, FailuresShowTheirMessageAndDropTheirBatch) {
  ManualMonotonicClock clock;
  NarrationSession session(clock);
  const LoneLed led;
  session.setEnabled(true, led.circuit, LoneLed::at(0));
  ASSERT_TRUE(session.evaluate(led.circuit, LoneLed::at(0.01)));
  session.narrationFailed(NarrationFailure::RateLimited);
  EXPECT_EQ(session.error(), "Narrating too fast -- I'll catch the next change instead.");
  EXPECT_FALSE(session.narrating());
  EXPECT_FALSE(session.waiting());
  EXPECT_TRUE(session.pendingEvents().empty());

  // The next change is narrated normally, and sending clears the error.
  clock.now = NARRATION_MIN_INTERVAL_MS;
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), Batch{OFF});
  EXPECT_EQ(session.error(), std::nullopt);
  session.narrationFailed(NarrationFailure::Other);
  EXPECT_EQ(session.error(), "Could not narrate that change.");
}

TEST(NarrationSession, SwitchingOffForgetsTheStartingPointAndPendingSentences) {
  ManualMonotonicClock clock;
  NarrationSession session(clock);
  const LoneLed led;
  EXPECT_FALSE(session.enabled());
  EXPECT_FALSE(session.waiting());
  // While off nothing is compared.
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), std::nullopt);
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), std::nullopt);

  session.setEnabled(true, led.circuit, LoneLed::at(0.01));
  ASSERT_TRUE(session.evaluate(led.circuit, LoneLed::at(0)));
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), std::nullopt);  // in flight
  EXPECT_EQ(session.pendingEvents(), Batch{ON});

  EXPECT_EQ(session.setEnabled(false, led.circuit, LoneLed::at(0.01)), std::nullopt);
  EXPECT_TRUE(session.pendingEvents().empty());
  // The waiting request still completes and shows its answer.
  session.narrationArrived("It went dark.");
  EXPECT_EQ(session.narration(), "It went dark.");

  // Back on: the LED is lit now, which is the new starting point, not news.
  clock.now = 100000;
  EXPECT_EQ(session.setEnabled(true, led.circuit, LoneLed::at(0.01)), std::nullopt);
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0.01)), std::nullopt);
  EXPECT_EQ(session.narration(), "It went dark.");
  EXPECT_EQ(session.evaluate(led.circuit, LoneLed::at(0)), Batch{OFF});
}

}  // namespace
}  // namespace sparkbench
