#include <gtest/gtest.h>

#include "tests/uidraw/drawingFixture.hpp"
#include "ui/sceneDrawing.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::describe;
using testing::hexPixel;
using testing::Pixel;

struct Fixture {
  ComponentPtr battery = createComponent("battery", "battery", 200, 200);
  ComponentPtr resistor = createComponent("resistor", "resistor", 400, 200);
  ComponentPtr board = createComponent("board", "esp32", 600, 300);
  ComponentPtr led = createComponent("led", "led", 400, 400);
  std::vector<ComponentPtr> components{battery, resistor, board, led};
  SolveResult result;

  Fixture() { result.branchCurrents = {{"battery", 0.0139}, {"resistor", 0.0139}, {"led", 0.012}}; }
  const std::string& pin(const ComponentPtr& c, std::size_t i) const { return c->terminals[i].id; }
};

TEST(WireCurrent, TakesTheCurrentOfThePartAtOneEnd) {
  Fixture f;
  struct Case {
    const char* name;
    Wire wire;
    double expected;
  };
  const Case cases[] = {
      {"leaves the battery at its plus end",
       {"w", f.pin(f.battery, 1), f.pin(f.resistor, 0)},
       0.0139},
      // Drawn the other way round: the resistor's end gives the same motion.
      {"drawn from the resistor back to the battery",
       {"w", f.pin(f.resistor, 0), f.pin(f.battery, 1)},
       -0.0139},
      {"enters the battery at its minus end",
       {"w", f.pin(f.battery, 0), f.pin(f.resistor, 1)},
       -0.0139},
      // The board has no branch current, so the LED's end decides.
      {"board pin to LED", {"w", f.pin(f.board, 13), f.pin(f.led, 0)}, 0.012},
      {"LED to board pin", {"w", f.pin(f.led, 0), f.pin(f.board, 13)}, -0.012},
      {"board to board", {"w", f.pin(f.board, 0), f.pin(f.board, 1)}, 0},
      {"a missing terminal", {"w", "nowhere", f.pin(f.resistor, 0)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(wireCurrent(c.wire, f.components, f.result), c.expected);
  }
}

TEST(DrawScene, BackgroundAndGridFollowTheThemeAndTheGridSetting) {
  SceneState scene;
  scene.canvasBackground = rgbHex(0x111111);
  scene.gridLine = rgbHex(0x262626);
  for (bool grid : {true, false}) {
    SCOPED_TRACE(grid);
    scene.gridVisible = grid;
    Canvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    drawScene(canvas.cr, scene);
    // Lines at x + 0.5 fill the pixel column x exactly.
    EXPECT_TRUE(
        testing::near(canvas.at(40, 300), grid ? hexPixel(0x262626) : hexPixel(0x111111), 1));
    EXPECT_TRUE(
        testing::near(canvas.at(300, 600), grid ? hexPixel(0x262626) : hexPixel(0x111111), 1));
    EXPECT_TRUE(testing::near(canvas.at(959, 639), hexPixel(0x111111), 1));
    EXPECT_TRUE(testing::near(canvas.at(41, 301), hexPixel(0x111111), 1));
  }
}

TEST(DrawScene, WiresPartsAndThePendingWire) {
  Fixture f;
  SceneState scene;
  scene.gridVisible = false;
  scene.components = makeComponentList(f.components);
  scene.wires = makeWireList({
      std::make_shared<const Wire>(Wire{"a", f.pin(f.battery, 1), f.pin(f.resistor, 0)}),
      std::make_shared<const Wire>(Wire{"gone", "missing", f.pin(f.led, 1)}),
  });
  scene.selectedId = "resistor";
  auto result = std::make_shared<SolveResult>(f.result);
  result->brokenComponentIds = {"led"};
  scene.solveResult = result;
  scene.pendingWire = PendingWire{f.led->terminals[0], 300, 500};
  scene.time = 0.1;

  Canvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
  drawScene(canvas.cr, scene);
  const Pixel wire = hexPixel(0x374151);
  const Pixel orange = hexPixel(0xf97316);
  // The wire from (240, 200) to (360, 200) carries dots: 13.9 mA moves them at 75.6 px/s.
  EXPECT_GT(canvas.countNear(250, 199, 350, 202, wire, 10), 20);
  EXPECT_GT(canvas.countNear(240, 197, 360, 203, orange, 40), 10);
  // The wire to a missing terminal is skipped: nothing between the LED and the canvas corner.
  EXPECT_EQ(canvas.countNear(0, 0, 150, 150, wire, 30), 0);
  // The pending wire runs dashed from the LED's terminal 0 (360, 400) to (300, 500).
  const int dashed = canvas.countNear(300, 410, 360, 500, wire, 30);
  EXPECT_GT(dashed, 20);
  // The selected resistor is outlined and the broken LED gets its warning outline.
  auto bluish = [](const Pixel& p) { return p.b > p.r + 60 && p.b > 150; };
  EXPECT_TRUE(bluish(canvas.at(358, 176))) << describe(canvas.at(358, 176));
  auto reddish = [](const Pixel& p) { return p.r > p.g + 80 && p.r > p.b + 80; };
  EXPECT_TRUE(reddish(canvas.at(358, 376))) << describe(canvas.at(358, 376));
  // The LED's 12 mA lights it (activity 0.6).
  const Pixel triangle = canvas.at(394, 400);
  EXPECT_GT(triangle.r, triangle.g + 60) << describe(triangle);
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// A hand-edited file may put a part anywhere; the frame must still show the rest of the circuit.
TEST(DrawScene, FarOffPartsDoNotSpoilTheFrame) {
  std::vector<ComponentPtr> parts;
  for (double far : {1e300, -1e15, 123456789.25}) {
    Component part = *createComponent("far" + std::to_string(far), "led", far, far);
    parts.push_back(std::make_shared<const Component>(part));
  }
  parts.push_back(createComponent("near", "resistor", 200, 200));
  SceneState scene;
  scene.components = makeComponentList(parts);
  scene.wires = makeWireList({std::make_shared<const Wire>(
      Wire{"w", parts[0]->terminals[0].id, parts[3]->terminals[0].id})});
  scene.selectedId = parts[0]->id;
  auto result = std::make_shared<SolveResult>();
  result->branchCurrents = {{parts[0]->id, 0.02}, {parts[3]->id, 0.02}};
  result->brokenComponentIds = {parts[1]->id};
  scene.solveResult = result;
  Canvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
  ASSERT_NO_THROW(drawScene(canvas.cr, scene));
  EXPECT_EQ(cairo_status(canvas.cr->cobj()), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(testing::near(canvas.at(160, 200), hexPixel(0xdc2626)));
}

// The pixels of the label row under a part at (120, 100): 14 below its 40-high box.
std::vector<Pixel> labelRow(const Canvas& canvas) {
  std::vector<Pixel> pixels;
  for (int y = 122; y < 138; ++y) {
    for (int x = 60; x < 180; ++x) pixels.push_back(canvas.at(x, y));
  }
  return pixels;
}

TEST(DrawScene, MetersShowTheirReadingUnderTheSymbol) {
  struct Case {
    const char* type;
    double amps;
    const char* label;
  };
  // 13.9 mA through the voltmeter's 1 Mohm is 13.9 kV across it: only the formatting matters.
  for (const Case& c : {Case{"ammeter", 0.0139, "13.9 mA"}, Case{"voltmeter", 3.2e-6, "3.2 V"}}) {
    SCOPED_TRACE(c.type);
    ComponentPtr meter = createComponent("meter", c.type, 120, 100);
    SceneState scene;
    scene.gridVisible = false;
    scene.components = makeComponentList({meter});
    SolveResult result;
    result.branchCurrents = {{"meter", c.amps}};
    scene.solveResult = std::make_shared<const SolveResult>(result);
    Canvas drawn;
    drawScene(drawn.cr, scene);

    Canvas expected;
    drawComponent(expected.cr, *meter, DrawOptions{.valueLabel = c.label});
    Canvas resistance;
    drawComponent(resistance.cr, *meter, {});
    EXPECT_EQ(labelRow(drawn), labelRow(expected));
    EXPECT_NE(labelRow(drawn), labelRow(resistance));

    // Without a solve of the meter it shows a dash.
    scene.solveResult = emptySolveResult();
    Canvas unsolved;
    drawScene(unsolved.cr, scene);
    Canvas dash;
    drawComponent(dash.cr, *meter, DrawOptions{.valueLabel = "\u2014"});
    EXPECT_EQ(labelRow(unsolved), labelRow(dash));
  }
}

}  // namespace
}  // namespace sparkbench
