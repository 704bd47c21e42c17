// A learner's first circuit, built with the mouse on the real window: parts from the palette,
// wires drawn by dragging and by clicking, a wrong wire picked out and deleted, undone, and a
// wire between one part's own leads.
#include <gtest/gtest.h>

#include "e2e/workbench.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench::testing {
namespace {

std::size_t count(const Json& circuit, const char* what) {
  return circuit.at(what).size();
}

bool joins(const Json& wire, const TerminalAt& a, const TerminalAt& b) {
  const std::string from = wire.at("fromTerminal"), to = wire.at("toTerminal");
  return (from == a.id && to == b.id) || (from == b.id && to == a.id);
}

bool dark(const Pixel& p) {
  return p.r + p.g + p.b < 3 * 160;
}

TEST(BuildingACircuit, PartsWiresAndAWrongWireFixedWithTheMouseAlone) {
  TempHome home;
  Workbench bench(home);
  ASSERT_TRUE(bench.ready()) << "the workbench did not show its canvas";

  // Two parts dragged from the palette; the store snaps them to the grid.
  ASSERT_TRUE(bench.drag(bench.paletteTile(0), bench.onScreen(200, 120)));
  ASSERT_TRUE(bench.waitForStored([](const Json& c) { return count(c, "components") == 1; }));
  ASSERT_TRUE(bench.drag(bench.paletteTile(3), bench.onScreen(480, 280)));
  ASSERT_TRUE(bench.waitForStored([](const Json& c) { return count(c, "components") == 2; }));
  const Json placed = bench.storedCircuit();
  const TerminalAt minus = storedTerminal(placed, "battery", 0);
  const TerminalAt plus = storedTerminal(placed, "battery", 1);
  const TerminalAt left = storedTerminal(placed, "resistor", 0);
  const TerminalAt right = storedTerminal(placed, "resistor", 1);
  EXPECT_EQ(placed.at("components")[0].at("x"), 200);
  EXPECT_EQ(placed.at("components")[1].at("y"), 280);

  // Dragged from the battery's + to the resistor: one wire, made when the button is let go.
  ASSERT_TRUE(bench.drag(bench.onScreen(plus.x, plus.y), bench.onScreen(left.x, left.y)));
  ASSERT_TRUE(bench.waitForStored([&](const Json& c) {
    return count(c, "wires") == 1 && joins(c.at("wires")[0], plus, left);
  }));
  // Dragged from a terminal and let go on empty canvas: nothing.
  ASSERT_TRUE(bench.drag(bench.onScreen(minus.x, minus.y), bench.onScreen(320, 440)));
  // The wrong wire, clicked terminal to terminal.
  ASSERT_TRUE(bench.click(bench.onScreen(minus.x, minus.y)));
  ASSERT_TRUE(bench.click(bench.onScreen(right.x, right.y)));
  ASSERT_TRUE(bench.waitForStored([](const Json& c) { return count(c, "wires") >= 2; }));
  EXPECT_EQ(count(bench.storedCircuit(), "wires"), 2u) << "letting go on nothing made a wire";

  // A click a quarter of the way along the wrong wire picks it; Delete removes it alone.
  ASSERT_TRUE(bench.click(
      bench.onScreen(minus.x + (right.x - minus.x) / 4, minus.y + (right.y - minus.y) / 4)));
  ASSERT_TRUE(bench.key("Delete"));
  ASSERT_TRUE(bench.waitForStored([&](const Json& c) {
    return count(c, "wires") == 1 && joins(c.at("wires")[0], plus, left) &&
           count(c, "components") == 2;
  }));
  // Ctrl+Z brings it back.
  ASSERT_TRUE(bench.key("ctrl+z"));
  ASSERT_TRUE(bench.waitForStored([](const Json& c) { return count(c, "wires") == 2; }));

  // A wire from the battery's − to its own + bows out above it, where nothing was drawn.
  Component battery = **componentFromJson(placed.at("components")[0]).value;
  const WirePath arc = wirePath(battery.terminals[0], battery.terminals[1], &battery);
  const CanvasPoint crest = arc[arc.size() / 2];
  ASSERT_LT(crest.y, componentBounds(battery).top);
  EXPECT_FALSE(dark(bench.canvasPixel(crest.x, crest.y)));
  ASSERT_TRUE(bench.drag(bench.onScreen(minus.x, minus.y), bench.onScreen(plus.x, plus.y)));
  ASSERT_TRUE(bench.waitForStored([](const Json& c) { return count(c, "wires") == 3; }));
  EXPECT_TRUE(waitUntil([&] { return dark(bench.canvasPixel(crest.x, crest.y)); }))
      << bench.canvasPixel(crest.x, crest.y).hex();

  // Closed at once, before the save it waits for is due: the last wire is kept.
  ASSERT_TRUE(bench.drag(bench.onScreen(plus.x, plus.y), bench.onScreen(right.x, right.y)));
  bench.screen().requestClose(bench.window());
  EXPECT_EQ(bench.program().waitForExit(std::chrono::seconds(30)), 0);
  EXPECT_EQ(count(bench.storedCircuit(), "wires"), 4u);
}

}  // namespace
}  // namespace sparkbench::testing
