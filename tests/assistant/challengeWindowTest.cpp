// The challenge dialog in the main window against the development service: generating with the
// keyboard, verifying the live circuit with the mouse, and what failures and malformed answers
// leave on screen.
#include <gtest/gtest.h>

#include "assistant/challengeDialog.hpp"
#include "assistantWindowFixture.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "lib/simulation/circuitSummary.hpp"

namespace sparkbench {
namespace {

using testing::contains;

using ChallengeWindowTest = testing::AssistantWindowFixture;
using Lines = std::vector<std::string>;

// The goal is typed into the dialog, looked for in the card's title and text, and compared with
// the goal in the request body, so one constant ties what is typed to what is sent and shown.
constexpr const char* GOAL = "light an LED only while a button is held";
// This description and the next are expected twice: behind a bullet in the card's list of checks,
// and behind a tick or cross as the first line of a result box.
const std::string HELD = "The LED lights while the button is held";
const std::string RELEASED = "The LED is dark when the button is released";

// A 5 V battery, 220 ohm, a red LED and an open pushbutton in one loop; returns the button.
std::string buildButtonLoop(CircuitStore& store) {
  // The coordinates only spread the parts over the canvas; the circuit comes from the wires added
  // below.
  const std::string battery = store.addComponent("battery", 200, 200);
  const std::string resistor = store.addComponent("resistor", 360, 120);
  const std::string led = store.addComponent("led", 520, 200);
  const std::string button = store.addComponent("pushbutton", 360, 320);
  // Wires are given terminal ids, not part ids, so this looks up a part in the store's current
  // state and returns the id of its terminal at the index. An index the part doesn't have throws
  // from at().
  const auto terminal = [&](const std::string& id, std::size_t index) {
    for (const auto& component : *store.getState().components) {
      if (component->id == id) return component->terminals.at(index).id;
    }
    // Reached only when no component has the id, which can't happen for the parts just added.
    return std::string();
  };
  // The loop runs from battery terminal 1 through the resistor, LED terminals 0 to 1 and the
  // button back to battery terminal 0. An LED conducts one way only, so swapping its two terminals
  // would break the held check.
  store.addWire(terminal(battery, 1), terminal(resistor, 0));
  store.addWire(terminal(resistor, 1), terminal(led, 0));
  store.addWire(terminal(led, 1), terminal(button, 1));
  store.addWire(terminal(button, 0), terminal(battery, 0));
  return button;
}

// The steps build on each other: the empty canvas has to be verified before the loop is built, and
// the later failure needs both a challenge and a verdict on screen to show which of them survives.
TEST_F(ChallengeWindowTest, GenerateBuildAndVerify) {
  open();
  auto& dialog = openDialog<ChallengeDialog>(ToolbarDialog::Challenge, "Challenge");
  EXPECT_EQ(dialog.get_allocated_width(), CHALLENGE_DIALOG_WIDTH);
  EXPECT_FALSE(dialog.generateButton().is_sensitive());
  EXPECT_FALSE(dialog.card().get_visible());
  EXPECT_EQ(dialog.goalField().get_placeholder_text(), CHALLENGE_PLACEHOLDER);

  // Enter submits; while the answer is awaited the button says so and is disabled.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 1200}}));
  // The two trailing spaces test trimming: the title and the request body below are both expected
  // to hold the goal without them.
  type(dialog.goalField(), std::string(GOAL) + "  ");
  EXPECT_TRUE(dialog.generateButton().is_sensitive());
  pressReturn();
  // Read without waiting for the answer; the 1200 ms delay keeps the request pending while the
  // label and the disabled state are checked.
  EXPECT_EQ(dialog.generateButton().get_label(), GENERATING_TEXT);
  EXPECT_FALSE(dialog.generateButton().is_sensitive());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.card().get_visible(); }));
  EXPECT_EQ(dialog.generateButton().get_label(), GENERATE_TEXT);
  EXPECT_TRUE(dialog.generateButton().is_sensitive());
  EXPECT_EQ(dialog.cardTitle().get_text(), std::string("Sample challenge: ") + GOAL);
  EXPECT_TRUE(contains(dialog.cardGoal().get_text(), GOAL));
  EXPECT_EQ(dialog.checkListTexts(), (Lines{"\u2022 " + HELD, "\u2022 " + RELEASED}));
  const Json sent = service->requests().at("/api/ai/generate-challenge");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("goal"), GOAL);
  EXPECT_EQ(sent[0].at("circuitSummary"), EMPTY_CIRCUIT_SUMMARY);

  // The empty canvas: nothing to press, nothing to measure.
  click(dialog.verifyButton());
  ASSERT_TRUE(dialog.resultArea().get_visible());
  EXPECT_EQ(dialog.resultHeading().get_text(), CHALLENGE_NOT_YET_TEXT);
  // Each inner list is one check: its marked description, a message if there is one, then a line
  // per expectation with its measured value.
  EXPECT_EQ(dialog.resultBoxTexts().at(0), (Lines{"\u2717 " + HELD, MISSING_COMPONENT_TEXT,
                                                  "LED current with the button held: n/a \u2717"}));

  // Built as asked: both checks hold, and the learner's button stays open.
  const std::string button = buildButtonLoop(fixture.store);
  click(dialog.verifyButton());
  EXPECT_EQ(dialog.resultHeading().get_text(), CHALLENGE_PASSED_TEXT);
  // With the button held, 13.91 mA through 220 ohm drops about 3.06 V of the 5 V, leaving about
  // 1.94 V for the LED. With it released the loop is open and the solver reports a singular
  // matrix, yet the reading counts as 0 and the check still passes, with the solver's note kept in
  // the line.
  EXPECT_EQ(
      dialog.resultBoxTexts(),
      (std::vector<Lines>{
          {"\u2713 " + HELD, "LED current with the button held: 13.91 mA \u2713"},
          {"\u2713 " + RELEASED,
           "LED current with the button released: 0 \u00b5A (this part's circuit did not "
           "solve: Singular matrix \u2014 check for floating nodes or short circuits.) \u2713"}}));
  // Verifying has to measure with the button held, so this makes sure that the press didn't leak
  // into the learner's own circuit.
  for (const auto& component : *fixture.store.getState().components) {
    if (component->id == button) {
      EXPECT_EQ(component->properties.at("closed"), false);
    }
  }
  // The verdict matches the headless tool's, which judges with the same library call.
  EXPECT_TRUE(verifyChallenge(fixture.store.getCircuit(), *dialog.challenge()).passed);

  // A failed generation keeps the challenge under its message and clears the verdict.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 0}}));
  // With "times" at 1 only the next generation fails. The goal is still in the field, so the click
  // below needs no typing.
  ASSERT_TRUE(service->control("/dev/failures", {{"path", "/api/ai/generate-challenge"},
                                                 {"status", 429},
                                                 {"error", "rate_limited"},
                                                 {"times", 1}}));
  click(dialog.generateButton());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(), RATE_LIMITED_MESSAGE);
  EXPECT_TRUE(dialog.card().get_visible());
  EXPECT_EQ(dialog.cardTitle().get_text(), std::string("Sample challenge: ") + GOAL);
  EXPECT_FALSE(dialog.resultArea().get_visible());
  // The summary sent with it described the circuit built meanwhile.
  EXPECT_EQ(service->requests().at("/api/ai/generate-challenge").back().at("circuitSummary"),
            buildCircuitSummary(fixture.store.getCircuit()));
}

TEST_F(ChallengeWindowTest, FailuresAndMalformedChallengesKeepWhatIsShown) {
  open();
  auto* dialog = &openDialog<ChallengeDialog>(ToolbarDialog::Challenge, "Challenge");
  type(dialog->goalField(), "an LED that is lit");
  pressReturn();
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->card().get_visible(); }));
  const std::string title = dialog->cardTitle().get_text();

  // Exactly one of answer and failure is non-null in each case, and the loop picks the control
  // endpoint by testing answer for null.
  struct Case {
    const char* name;
    Json answer;  // a 200 answer, or null for a failure below
    Json failure;
    std::string message;
  };
  // Starting from the valid challenge on screen, written out and parsed again, leaves the altered
  // field as the only thing that can be refused.
  Json badThreshold = Json::parse(writeJson(challengeToJson(*dialog->challenge())));
  badThreshold["checks"][0]["expectations"][0]["thresholdAbs"] = "NaN";
  Json manyChecks = Json::parse(writeJson(challengeToJson(*dialog->challenge())));
  // Copies of a valid check take the list past 50 entries, so its length alone is at fault.
  for (int i = 0; i < 60; ++i) manyChecks["checks"].push_back(manyChecks["checks"][0]);
  // Answers with status 200 that can't be read give a message naming the place and the problem,
  // while HTTP failures give one general message whether their body is JSON or HTML.
  const Case cases[] = {
      {"threshold as text",
       {{"challenge", badThreshold}},
       nullptr,
       unreadableChallengeMessage("challenge.checks[0].expectations[0].thresholdAbs: expected a "
                                  "finite number, found a string")},
      {"huge list",
       {{"challenge", manyChecks}},
       nullptr,
       unreadableChallengeMessage("challenge.checks: more than 50 entries")},
      {"no challenge",
       {{"reply", "hello"}},
       nullptr,
       unreadableChallengeMessage("the answer holds no challenge")},
      {"challenge not an object",
       {{"challenge", "build a thing"}},
       nullptr,
       unreadableChallengeMessage("challenge: expected an object, found a string")},
      {"service unavailable",
       nullptr,
       {{"status", 503}, {"error", "ai_unavailable"}},
       CHALLENGE_FAILED_MESSAGE},
      {"HTML failure", nullptr, {{"status", 502}, {"body", "html"}}, CHALLENGE_FAILED_MESSAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.answer.is_null()) {
      ASSERT_TRUE(service->control(
          "/dev/answers",
          {{"path", "/api/ai/generate-challenge"}, {"answer", c.answer}, {"times", 1}}));
    } else {
      // The case is const, so the path and count are added to a copy.
      Json failure = c.failure;
      failure["path"] = "/api/ai/generate-challenge";
      failure["times"] = 1;
      ASSERT_TRUE(service->control("/dev/failures", failure));
    }
    // The previous case's message would end the wait below at once, and the last two cases expect
    // the same text, so the label is emptied first and the wait looks at its text instead of its
    // visibility.
    dialog->errorText().set_text("");
    click(dialog->generateButton());
    ASSERT_TRUE(testing::pumpUntil([&] { return dialog->errorText().get_text() != ""; }));
    EXPECT_EQ(dialog->errorText().get_text(), c.message);
    EXPECT_EQ(dialog->cardTitle().get_text(), title);
    // The next case clicks this button again, so it must be enabled after every failure.
    EXPECT_TRUE(dialog->generateButton().is_sensitive());
  }

  // Closing forgets goal, challenge and error; an answer arriving after it is dropped.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 500}}));
  click(dialog->generateButton());
  closeDialog<ChallengeDialog>(dialog->closeButton());
  // Pumping for 800 ms outlasts the 500 ms delay, so the answer arrives while the dialog is closed
  // and before it is opened again.
  testing::pumpFor(800);
  dialog = &openDialog<ChallengeDialog>(ToolbarDialog::Challenge, "Challenge");
  EXPECT_EQ(dialog->goalField().get_text(), "");
  EXPECT_FALSE(dialog->card().get_visible());
  EXPECT_FALSE(dialog->errorText().get_visible());
}

TEST_F(ChallengeWindowTest, NoServiceMeansNoConnection) {
  open("http://127.0.0.1:9");  // not on the allow-list: refused without an answer
  auto& dialog = openDialog<ChallengeDialog>(ToolbarDialog::Challenge, "Challenge");
  type(dialog.goalField(), "anything");
  click(dialog.generateButton());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(), AI_UNREACHABLE_MESSAGE);
  // No challenge was generated before the failure, so there is no earlier card to keep, unlike in
  // the tests above.
  EXPECT_FALSE(dialog.card().get_visible());
}

}  // namespace
}  // namespace sparkbench
