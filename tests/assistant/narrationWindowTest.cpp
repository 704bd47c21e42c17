// Live narration in the main window against the development service: the running simulation's
// changes reach the service only while the switch is on, batches keep their spacing on the
// window's clock, and failures show their own messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "assistant/client/serviceText.hpp"
#include "assistant/narrationDialog.hpp"
#include "assistantWindowFixture.hpp"
#include "lib/simulation/circuitSummary.hpp"

namespace sparkbench {
namespace {

using testing::contains;

using NarrationWindowTest = testing::AssistantWindowFixture;

// A 5 V battery, 220 ohm, a red LED and an open switch in one loop; returns the LED and switch.
std::pair<std::string, std::string> buildSwitchedLed(CircuitStore& store) {
  const std::string battery = store.addComponent("battery", 200, 200);
  const std::string resistor = store.addComponent("resistor", 360, 120);
  const std::string led = store.addComponent("led", 520, 200);
  const std::string toggle = store.addComponent("switch", 360, 320);
  store.toggleClosed(toggle);  // a new switch is closed
  const auto terminal = [&](const std::string& id, std::size_t index) {
    for (const auto& component : *store.getState().components) {
      if (component->id == id) return component->terminals.at(index).id;
    }
    return std::string();
  };
  store.addWire(terminal(battery, 1), terminal(resistor, 0));
  store.addWire(terminal(resistor, 1), terminal(led, 0));
  store.addWire(terminal(led, 1), terminal(toggle, 1));
  store.addWire(terminal(toggle, 0), terminal(battery, 0));
  return {led, toggle};
}

std::size_t narrationRequests(test::DevService& service) {
  const Json requests = service.requests();
  return requests.contains("/api/ai/narrate") ? requests.at("/api/ai/narrate").size() : 0;
}

TEST_F(NarrationWindowTest, AnLedTurningOnIsNarrated) {
  open();
  const auto [led, toggle] = buildSwitchedLed(fixture.store);
  auto* dialog = &openDialog<NarrationDialog>(ToolbarDialog::Narration, "Live Narration");
  // It stands beside the canvas, which stays usable.
  EXPECT_EQ(dialog->get_parent(), &window->workbench().sidePanels());
  EXPECT_EQ(window->workbench().openCount(), 0u);
  EXPECT_EQ(window->workbench().sidePanels().get_allocated_width(), NARRATION_DIALOG_WIDTH + 1);
  EXPECT_EQ(dialog->get_allocated_width(), NARRATION_DIALOG_WIDTH);
  EXPECT_FALSE(dialog->narrateSwitch().get_active());
  EXPECT_EQ(dialog->narrateSwitch().get_label(), NARRATION_SWITCH_TEXT);
  EXPECT_FALSE(dialog->waitingText().get_visible());

  // Nothing is narrated while the switch is off: the first request must be the one below.
  fixture.store.toggleClosed(toggle);
  fixture.store.toggleClosed(toggle);

  // On: the dark LED is the starting point; closing the switch lights it and that is told.
  click(dialog->narrateSwitch());
  EXPECT_TRUE(dialog->narrateSwitch().get_active());
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->waitingText()));
  EXPECT_EQ(dialog->waitingText().get_text(), NARRATION_WAITING_TEXT);

  // The panel stands beside the canvas: the inspector's own "Toggle" is clicked with it open.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 800}}));
  fixture.store.selectComponent(toggle);
  testing::pumpFor(50);
  Gtk::Button* toggleButton = testing::findButton(window->workbench().inspector(), "Toggle");
  ASSERT_NE(toggleButton, nullptr);
  click(*toggleButton);
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->narratingText().get_visible(); }));
  EXPECT_EQ(dialog->narratingText().get_text(), NARRATING_TEXT);
  EXPECT_FALSE(dialog->waitingText().get_visible());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->narrationText().is_visible(); }));
  EXPECT_FALSE(dialog->narratingText().get_visible());
  const std::string lit = "LED (" + led + ") turned on.";
  EXPECT_TRUE(contains(withoutLayoutMarks(dialog->narrationText().get_text().raw()), lit))
      << dialog->narrationText().get_text();
  // One request, and only the change made with the switch on: neither the changes made while
  // it was off nor the starting state went out, then or with this batch.
  const Json sent = service->requests().at("/api/ai/narrate");
  ASSERT_EQ(sent.size(), 1u);
  const Json& events = sent[0].at("events");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], lit);
  EXPECT_EQ(std::count(events.begin(), events.end(), Json(lit)), 1) << writeJson(events);
  EXPECT_FALSE(contains(writeJson(events), "turned off")) << writeJson(events);
  EXPECT_TRUE(contains(writeJson(events), "Circuit is solving again."));
  EXPECT_EQ(sent[0].at("circuitSummary"), buildCircuitSummary(fixture.store.getCircuit()));

  // Closing ends narration; opening again starts with the switch off and nothing shown.
  closeDialog<NarrationDialog>(dialog->closeButton());
  fixture.store.toggleClosed(toggle);
  testing::pumpFor(400);
  EXPECT_EQ(narrationRequests(*service), 1u);
  dialog = &openDialog<NarrationDialog>(ToolbarDialog::Narration, "Live Narration");
  EXPECT_FALSE(dialog->narrateSwitch().get_active());
  EXPECT_FALSE(dialog->narrationText().is_visible());
}

TEST_F(NarrationWindowTest, BatchesAreSpacedAndFailuresHaveTheirOwnMessages) {
  open();
  const auto [led, toggle] = buildSwitchedLed(fixture.store);
  auto& dialog = openDialog<NarrationDialog>(ToolbarDialog::Narration, "Live Narration");
  monotonicClock.now = 10000;
  click(dialog.narrateSwitch());
  testing::pumpFor(300);

  // A rate-limited batch shows its message and is dropped.
  ASSERT_TRUE(service->control(
      "/dev/failures",
      {{"path", "/api/ai/narrate"}, {"status", 429}, {"error", "rate_limited"}, {"times", 1}}));
  fixture.store.toggleClosed(toggle);
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(), NARRATION_RATE_LIMITED_MESSAGE);
  EXPECT_FALSE(dialog.narratingText().get_visible());

  // Changes within 4000 ms of that request wait and go out together.
  fixture.store.toggleClosed(toggle);
  testing::pumpFor(300);
  fixture.store.toggleClosed(toggle);
  testing::pumpFor(300);
  monotonicClock.now = 13999;
  testing::pumpFor(300);
  EXPECT_EQ(narrationRequests(*service), 1u);
  EXPECT_EQ(dialog.errorText().get_text(), NARRATION_RATE_LIMITED_MESSAGE);
  monotonicClock.now = 14000;
  ASSERT_TRUE(testing::pumpUntil([&] { return narrationRequests(*service) == 2; }));
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.narrationText().is_visible(); }));
  EXPECT_FALSE(dialog.errorText().get_visible());
  const Json events = service->requests().at("/api/ai/narrate").at(1).at("events");
  const std::string off = "LED (" + led + ") turned off.";
  const std::string on = "LED (" + led + ") turned on.";
  EXPECT_EQ(events.front(), off);
  EXPECT_TRUE(contains(writeJson(events), on));
  // The dropped batch's sentence is not sent again: the LED turned on once before.
  std::size_t ons = 0;
  for (const Json& event : events) ons += event == on ? 1 : 0;
  EXPECT_EQ(ons, 1u);

  // An answer without a narration to show says so, and the last narration stays.
  ASSERT_TRUE(service->control(
      "/dev/answers",
      {{"path", "/api/ai/narrate"}, {"answer", {{"narration", nullptr}}}, {"times", 1}}));
  monotonicClock.now = 18000;
  fixture.store.toggleClosed(toggle);
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.errorText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(),
            "The AI assistant's answer could not be read. Please try again.");
  EXPECT_TRUE(dialog.narrationText().is_visible());

  // Any other failure; switching off keeps what is shown and sends nothing more.
  ASSERT_TRUE(service->control("/dev/failures",
                               {{"path", "/api/ai/narrate"}, {"status", 500}, {"times", 1}}));
  monotonicClock.now = 22000;
  fixture.store.toggleClosed(toggle);
  ASSERT_TRUE(testing::pumpUntil([&] { return narrationRequests(*service) == 4; }));
  ASSERT_TRUE(testing::pumpUntil([&] { return !dialog.narratingText().get_visible(); }));
  EXPECT_EQ(dialog.errorText().get_text(), NARRATION_FAILED_MESSAGE);
  EXPECT_TRUE(dialog.narrationText().is_visible());
  click(dialog.narrateSwitch());
  monotonicClock.now = 30000;
  fixture.store.toggleClosed(toggle);
  testing::pumpFor(400);
  EXPECT_EQ(narrationRequests(*service), 4u);
  EXPECT_TRUE(dialog.errorText().get_visible());
  EXPECT_FALSE(dialog.waitingText().get_visible());
}

}  // namespace
}  // namespace sparkbench
