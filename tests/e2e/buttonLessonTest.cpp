// The "Reading a button" lesson built as its hint says, run in the real window: a pushbutton
// from the board's 3V3 pin to D2, and the lesson's sketch lighting an LED on D13 only while the
// button is held. The learner closes and opens the button with the inspector's Toggle.
#include <gtest/gtest.h>

#include "e2e/workbench.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"

namespace sparkbench::testing {
namespace {

const Terminal& pin(const ComponentPtr& board, const std::string& label) {
  for (const Terminal& terminal : board->terminals) {
    if (terminal.label == label) return terminal;
  }
  throw std::runtime_error("no pin " + label);
}

// How much of the LED's surroundings glows red: the lit LED's halo.
int redGlow(const Workbench& bench, double x, double y) {
  const Picture picture = bench.picture();
  const ScreenPoint centre = bench.onScreen(x, y);
  int red = 0;
  for (int dy = -30; dy <= 30; dy += 2) {
    for (int dx = -30; dx <= 30; dx += 2) {
      const Pixel p = picture.at(centre.x + dx, centre.y + dy);
      if (p.r > p.g + 40 && p.r > p.b + 40) ++red;
    }
  }
  return red;
}

TEST(ButtonLesson, TheLedLightsOnlyWhileTheButtonFromThreeVoltsToD2IsClosed) {
  Component boardPart = *createComponent("board", "esp32", 760, 300);
  boardPart.properties["code"] = buttonSketch("INPUT");
  const auto board = std::make_shared<const Component>(boardPart);
  const ComponentPtr button = createComponent("button", "pushbutton", 300, 120);
  const ComponentPtr resistor = createComponent("resistor", "resistor", 300, 280);
  const ComponentPtr led = createComponent("led", "led", 300, 400);
  auto wire = [](const char* id, const Terminal& from, const Terminal& to) {
    return std::make_shared<const Wire>(Wire{id, from.id, to.id});
  };
  const Circuit circuit{makeComponentList({board, button, resistor, led}),
                        makeWireList({wire("w1", pin(board, "3V3"), button->terminals[0]),
                                      wire("w2", button->terminals[1], pin(board, "D2")),
                                      wire("w3", pin(board, "D13"), resistor->terminals[0]),
                                      wire("w4", resistor->terminals[1], led->terminals[0]),
                                      wire("w5", led->terminals[1], pin(board, "GND"))})};
  TempHome home;
  seedCircuit(home, circuitToJson(circuit));
  Workbench bench(home);
  ASSERT_TRUE(bench.ready()) << "the workbench did not show its canvas";

  // Released, D2 reads LOW and the LED is dark: only its red outline and pin signs are red.
  const int dark = redGlow(bench, led->x, led->y);
  ASSERT_TRUE(bench.click(bench.onScreen(button->x, button->y)));
  // Its inspector: the Plot toggle, then the button that opens and closes it.
  const std::vector<ScreenPoint> buttons = bench.inspectorButtons(2);
  ASSERT_EQ(buttons.size(), 2u);
  for (bool held : {true, false, true}) {
    SCOPED_TRACE(held ? "held" : "released");
    ASSERT_TRUE(bench.click(buttons.back()));
    ASSERT_TRUE(bench.waitForStored([&](const Json& c) {
      return c.at("components")[1].at("properties").value("closed", !held) == held;
    }));
    // Lit, its glow reddens the canvas around it.
    EXPECT_TRUE(waitUntil([&] { return (redGlow(bench, led->x, led->y) > dark + 20) == held; }))
        << redGlow(bench, led->x, led->y) << " red pixels, " << dark << " when dark";
  }
  bench.screen().requestClose(bench.window());
  EXPECT_EQ(bench.program().waitForExit(std::chrono::seconds(30)), 0);
}

}  // namespace
}  // namespace sparkbench::testing
