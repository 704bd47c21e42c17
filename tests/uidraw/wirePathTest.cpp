// Where wires run: straight between parts, an arc beside the part when both ends are on one part,
// which wire a click picks, and where a part may stand on the canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/uidraw/drawingFixture.hpp"
#include "ui/canvasPlacement.hpp"
#include "ui/sceneDrawing.hpp"
#include "ui/wirePath.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::Pixel;

// Canvas y grows downward, so the crest of a path is its smallest y. Only the path's own points
// are compared, and front() needs at least one of them.
double highest(const WirePath& path) {
  double top = path.front().y;
  for (const CanvasPoint& p : path) top = std::min(top, p.y);
  return top;
}

TEST(WirePath, StraightBetweenPartsAndAnArcClearOfTheBoxOnOnePart) {
  const ComponentPtr battery = createComponent("b", "battery", 200, 200);  // ends 160, 240
  const ComponentPtr resistor = createComponent("r", "resistor", 400, 200);
  // A null third argument stands for ends on two different parts, which gives just the two end
  // points; passing the shared part, as below, gives the arc.
  const WirePath straight = wirePath(battery->terminals[1], resistor->terminals[0], nullptr);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight.front().x, 240);
  EXPECT_EQ(straight.back().x, 360);

  // Its own + to its own -: ends on the terminals, crest above the 40 px high box.
  const WirePath arc = wirePath(battery->terminals[1], battery->terminals[0], battery.get());
  EXPECT_GT(arc.size(), 2u);
  EXPECT_EQ(arc.front().x, 240);
  EXPECT_EQ(arc.back().x, 160);
  // The box is centred on y = 200 and 40 high, so its top is at 180. The tolerance of 1 leaves
  // room for a crest that falls between two points of the path.
  EXPECT_NEAR(highest(arc), 180 - WIRE_ARC_CLEARANCE, 1);
  // The same wire drawn the other way bows out on the same side.
  EXPECT_NEAR(highest(wirePath(battery->terminals[0], battery->terminals[1], battery.get())),
              highest(arc), 1e-9);

  // Two pins of a board's left column: out to the left of the board, not across its pins.
  const ComponentPtr board = createComponent("e", "esp32", 400, 300);
  const WirePath side = wirePath(board->terminals[2], board->terminals[13], board.get());
  double leftmost = side.front().x;
  for (const CanvasPoint& p : side) leftmost = std::min(leftmost, p.x);
  // 330 is the left edge of the board's box: its centre at x = 400 less half its width, 70.
  EXPECT_NEAR(leftmost, 330 - WIRE_ARC_CLEARANCE, 1);
}

TEST(WirePath, AClickPicksTheNearestWireWithinAFewPixels) {
  const ComponentPtr battery = createComponent("b", "battery", 200, 200);
  const ComponentPtr resistor = createComponent("r", "resistor", 400, 200);
  const std::vector<ComponentPtr> parts{battery, resistor};
  // Wires hold only terminal ids, so their positions have to come from the parts. The id "missing"
  // belongs to no terminal here, which leaves the third wire without a second end.
  const std::vector<WirePtr> wires{
      std::make_shared<const Wire>(
          Wire{"across", battery->terminals[1].id, resistor->terminals[0].id}),
      std::make_shared<const Wire>(
          Wire{"self", battery->terminals[1].id, battery->terminals[0].id}),
      std::make_shared<const Wire>(Wire{"dangling", battery->terminals[0].id, "missing"}),
  };
  struct Case {
    const char* name;
    double x, y;
    // The id of the wire the click should pick, or nullopt when it should pick none.
    std::optional<std::string> wire;
  };
  // The straight wire runs along y = 200 from x = 240 to 360, so the y of the first three clicks
  // gives their distance from it: the reach ends between 5 and 6 px. The crest lies over 20 px
  // above the line joining the battery's terminals, so "self" is found there only by following the
  // arc.
  const Case cases[] = {
      {"on the straight wire", 300, 200, "across"},
      {"5 px off it", 300, 205, "across"},
      {"6 px off it", 300, 206, std::nullopt},
      {"on the arc's crest", 200, 180 - WIRE_ARC_CLEARANCE, "self"},
      {"inside the arc, on the part", 200, 190, std::nullopt},
      {"where a dangling wire would run", 100, 200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findWireAt(parts, wires, c.x, c.y), c.wire);
  }
}

TEST(DrawScene, ASelfWireIsAVisibleArcAndASelectedWireIsHighlighted) {
  const ComponentPtr battery = createComponent("b", "battery", 120, 100);  // ends 80, 160
  const ComponentPtr resistor = createComponent("r", "resistor", 120, 180);
  SceneState scene;
  // A grid line could cross the pixel that must be white above the arc.
  scene.gridVisible = false;
  scene.components = makeComponentList({battery, resistor});
  scene.wires = makeWireList({
      std::make_shared<const Wire>(
          Wire{"self", battery->terminals[1].id, battery->terminals[0].id}),
      std::make_shared<const Wire>(
          Wire{"down", battery->terminals[0].id, resistor->terminals[0].id}),
  });
  const Pixel wire = testing::hexPixel(0x374151);
  const Pixel selected = testing::hexPixel(0x3b82f6);
  Canvas canvas;
  drawScene(canvas.cr, scene);
  // The crest of the arc, well above the battery's box (top at 80) and its "+" and "-" signs.
  const int crest = static_cast<int>(80 - WIRE_ARC_CLEARANCE);
  EXPECT_TRUE(testing::near(canvas.at(120, crest), wire, 40))
      << testing::describe(canvas.at(120, crest));
  // White 6 px above the crest shows that the arc goes no higher.
  EXPECT_TRUE(canvas.isWhite(120, crest - 6));

  scene.selectedId = "down";
  // A fresh canvas keeps the first drawing's pixels out of the second check; the scene differs
  // only in its selection.
  Canvas chosen;
  drawScene(chosen.cr, scene);
  // "down" joins two terminals at x = 80, from y = 100 to 180, so this samples its middle.
  EXPECT_TRUE(testing::near(chosen.at(80, 140), selected, 40))
      << testing::describe(chosen.at(80, 140));
  // The wire that is not selected keeps the normal colour.
  EXPECT_TRUE(testing::near(chosen.at(120, crest), wire, 40));
}

TEST(CanvasPlacement, APartStaysWhollyOnTheCanvasOnTheGrid) {
  struct Case {
    const char* name;
    const char* type;
    double rotation;
    double x, y;
    double expectedX, expectedY;
  };
  // Positions are part centres on a 40 px grid: 213 snaps to 200 and 97 to 80. At an edge the snap
  // goes inward: a battery 40 high could stand at y = 20, but the first grid line that keeps it
  // whole is 40. Turning the board by 90 degrees swaps its sides, so its 160 limit moves from y to
  // x.
  const Case cases[] = {
      {"inside, snapped", "battery", 0, 213, 97, 200, 80},
      {"top-left corner", "battery", 0, -100, -100, 40, 40},
      {"bottom-right corner", "battery", 0, 5000, 5000, 920, 600},
      {"a board at the top", "esp32", 0, 400, 0, 400, 160},
      {"a board turned on its side, at the left", "esp32", 90, 0, 300, 160, 320},
      {"a board at the bottom right", "esp32", 0, 960, 640, 880, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is taken at the requested position, before any snapping, and has to match the x and
    // y passed along with it.
    const Bounds box = componentBounds(c.type, c.x, c.y, c.rotation);
    const CanvasPoint at = keepOnCanvas(box, c.x, c.y);
    EXPECT_EQ(at.x, c.expectedX);
    EXPECT_EQ(at.y, c.expectedY);
    // Measuring the box again at the returned position checks the fit on the canvas independently
    // of the expected numbers in the table.
    const Bounds placed = componentBounds(c.type, at.x, at.y, c.rotation);
    EXPECT_GE(placed.left, 0);
    EXPECT_GE(placed.top, 0);
    EXPECT_LE(placed.left + placed.width, CANVAS_WIDTH);
    EXPECT_LE(placed.top + placed.height, CANVAS_HEIGHT);
  }
}

}  // namespace
}  // namespace sparkbench
