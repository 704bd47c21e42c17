// Pixel tests of what a learner reads off a symbol: which end is "+", whether a switch is open,
// how bright a bulb is, and that the dark themes' colours reach the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "tests/uidraw/drawingFixture.hpp"
#include "ui/symbols.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::describe;
using testing::hexPixel;
using testing::makePart;
using testing::Pixel;

const Pixel RED_PIN = hexPixel(0xdc2626);
const Pixel GREEN_PIN = hexPixel(0x059669);
const Pixel SYMBOL = hexPixel(0x1f2937);

Pixel toPixel(const Rgba& c) {
  return Pixel{int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5)};
}

Rgba colourOf(std::string_view hex) {
  Rgba c;
  parseColour(std::string(hex), c);
  return c;
}

// The canvas colours of a theme, as the canvas reads them from its named colours.
CanvasInks inksOf(std::string_view theme) {
  const ThemeInks& named = themeInks(theme);
  CanvasInks inks;
  inks.symbol = colourOf(named.symbolInk);
  inks.selected = colourOf(named.selectedInk);
  inks.minusPin = colourOf(named.minusPin);
  inks.plusPin = colourOf(named.plusPin);
  inks.broken = colourOf(named.brokenInk);
  inks.label = colourOf(named.valueLabel);
  inks.wire = colourOf(named.wireInk);
  inks.background = colourOf(themeVariables(theme).canvasBg);
  updateCacheKey(inks);
  return inks;
}

void paintBackground(Canvas& canvas, const Rgba& background) {
  setColour(canvas.cr, background);
  canvas.cr->paint();
}

// The extent of the pixels near `colour` in the square of half-size 5 around (cx, cy): a "+" is
// as tall as it is wide, a "−" wide and flat.
struct Extent {
  int width = 0, height = 0;
};
Extent extentNear(const Canvas& canvas, int cx, int cy, const Pixel& colour) {
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (int y = cy - 5; y <= cy + 5; ++y) {
    for (int x = cx - 5; x <= cx + 5; ++x) {
      if (!testing::near(canvas.at(x, y), colour, 60)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {right - left + 1, bottom - top + 1};
}

bool isPlus(const Extent& e) {
  return e.width >= 5 && e.height >= 5;
}
bool isMinus(const Extent& e) {
  return e.width >= 5 && e.height <= 3;
}

TEST(PolarityMarks, DiodesMarkTheAnodePlusAndTheCathodeMinus) {
  struct Case {
    const char* type;
    bool anodeFirst;  // terminal 0 is "+"
  };
  const Case cases[] = {{"led", true},       {"diode", true},      {"zener", true},
                        {"schottky", true},  {"photodiode", true}, {"battery", false},
                        {"solarcell", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Canvas canvas;
    drawComponent(canvas.cr, makePart(c.type, 120, 100), {});
    const Pixel& left = c.anodeFirst ? GREEN_PIN : RED_PIN;
    const Pixel& right = c.anodeFirst ? RED_PIN : GREEN_PIN;
    EXPECT_TRUE(testing::near(canvas.at(80, 100), left)) << describe(canvas.at(80, 100));
    EXPECT_TRUE(testing::near(canvas.at(160, 100), right)) << describe(canvas.at(160, 100));
    // The signs stand 7 above the markers, their middle about 10 above.
    const Extent leftSign = extentNear(canvas, 80, 90, left);
    const Extent rightSign = extentNear(canvas, 160, 90, right);
    EXPECT_EQ(isPlus(leftSign), c.anodeFirst) << leftSign.width << "x" << leftSign.height;
    EXPECT_EQ(isMinus(leftSign), !c.anodeFirst) << leftSign.width << "x" << leftSign.height;
    EXPECT_EQ(isPlus(rightSign), !c.anodeFirst) << rightSign.width << "x" << rightSign.height;
    EXPECT_EQ(isMinus(rightSign), c.anodeFirst) << rightSign.width << "x" << rightSign.height;
  }
}

TEST(PolarityMarks, SignsStayUprightOnATurnedBattery) {
  for (double rotation : {90.0, 270.0}) {
    SCOPED_TRACE(rotation);
    Canvas canvas;
    drawComponent(canvas.cr, makePart("battery", 120, 100, rotation), {});
    // Terminal 0 (minus) is above the centre at 90 degrees, below it at 270; its sign sits 7
    // beside the marker, on the side the part's "up" now points to.
    const int minusY = rotation == 90 ? 60 : 140;
    const int plusY = rotation == 90 ? 140 : 60;
    const int side = rotation == 90 ? 1 : -1;
    EXPECT_TRUE(testing::near(canvas.at(120, minusY), RED_PIN)) << describe(canvas.at(120, minusY));
    const Extent minus = extentNear(canvas, 120 + side * 10, minusY, RED_PIN);
    const Extent plus = extentNear(canvas, 120 + side * 10, plusY, GREEN_PIN);
    EXPECT_TRUE(isMinus(minus)) << minus.width << "x" << minus.height;
    EXPECT_TRUE(isPlus(plus)) << plus.width << "x" << plus.height;
    // The cell's own signs, in the symbol colour at (-32, -24) of the part's frame.
    const Extent cellMinus = extentNear(canvas, 120 + side * 28, 100 - side * 32, SYMBOL);
    EXPECT_TRUE(isMinus(cellMinus)) << cellMinus.width << "x" << cellMinus.height;
  }
}

// Whether the ink (anything darker than the paper) joins the left contact at (-16, 0) to the
// right one at (16, 0) of a part centred at (120, 100), within the part's inner region.
bool contactsJoined(const Canvas& canvas) {
  constexpr int X0 = 101, X1 = 140, Y0 = 70, Y1 = 112;
  auto ink = [&](int x, int y) {
    const Pixel p = canvas.at(x, y);
    return std::min({p.r, p.g, p.b}) < 190;
  };
  std::vector<char> seen((X1 - X0) * (Y1 - Y0), 0);
  std::vector<std::pair<int, int>> todo{{104, 100}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x < X0 || x >= X1 || y < Y0 || y >= Y1) continue;
    char& mark = seen[(y - Y0) * (X1 - X0) + (x - X0)];
    if (mark || !ink(x, y)) continue;
    mark = 1;
    if (x >= 136 && y >= 98 && y <= 102) return true;
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return false;
}

TEST(SwitchStates, OpenAndClosedDifferAtAGlance) {
  struct Case {
    const char* type;
    bool contactPair;  // the contacts are bare dots, so a closed part visibly joins them
  };
  const Case cases[] = {{"switch", true},     {"toggle", true},      {"rocker", false},
                        {"pushbutton", true}, {"limitswitch", true}, {"fuse", false},
                        {"breaker", false},   {"reedswitch", true},  {"tiltswitch", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Component part = makePart(c.type, 120, 100);
    part.properties["closed"] = true;
    Canvas closed;
    drawComponent(closed.cr, part, {});
    part.properties["closed"] = false;
    Canvas open;
    drawComponent(open.cr, part, {});
    EXPECT_GT(testing::differingPixels(closed, open, 60), 60);
    if (c.contactPair) {
      EXPECT_TRUE(contactsJoined(closed));
      EXPECT_FALSE(contactsJoined(open));
    }
  }
  // A closed toggle keeps its knob where it cannot be taken for a plain switch.
  Canvas toggle;
  drawComponent(toggle.cr, makePart("toggle", 120, 100), {});
  Canvas plain;
  drawComponent(plain.cr, makePart("switch", 120, 100), {});
  EXPECT_GT(testing::differingPixels(toggle, plain, 60), 30);
}

TEST(LightBulb, GlowsWithItsCurrent) {
  auto warmth = [](const Pixel& p) { return (p.r + p.g) / 2 - p.b; };
  int previousInside = -1;
  for (double current : {0.0, 0.03, 0.1}) {
    SCOPED_TRACE(current);
    Canvas canvas;
    drawComponent(canvas.cr, makePart("lightbulb", 120, 100),
                  DrawOptions{.activity = computeActivity("lightbulb", current)});
    const int inside = warmth(canvas.at(112, 96));  // in the glass, off the filament cross
    const int halo = warmth(canvas.at(120, 79));    // just outside the glass
    if (current == 0) {
      EXPECT_EQ(inside, 0) << describe(canvas.at(112, 96));
      EXPECT_EQ(halo, 0) << describe(canvas.at(120, 79));
    } else {
      EXPECT_GT(inside, previousInside + 20) << describe(canvas.at(112, 96));
      EXPECT_GT(halo, 5) << describe(canvas.at(120, 79));
    }
    previousInside = inside;
    // The filament and the glass stay drawn in the symbol colour over the light.
    EXPECT_TRUE(testing::near(canvas.at(120, 100), SYMBOL, 60)) << describe(canvas.at(120, 100));
  }
}

TEST(LedOutline, FaintLedsKeepAnOutlineInTheSymbolColour) {
  struct Case {
    const char* theme;
    const char* colour;
    double activity;
    bool outlined;
  };
  const Case cases[] = {
      {"light", "white", 0, true},   {"light", "white", 1, true},   {"light", "red", 0, false},
      {"light", "yellow", 0, false}, {"dark", "infrared", 0, true}, {"cyber", "infrared", 1, true},
      {"midnight", "red", 0, false}, {"dark", "blue", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + " " + c.colour + " at " + std::to_string(c.activity));
    const CanvasInks inks = inksOf(c.theme);
    Component led = makePart("led", 120, 100);
    led.properties["color"] = c.colour;
    Canvas canvas;
    paintBackground(canvas, inks.background);
    drawComponent(canvas.cr, led, DrawOptions{.activity = c.activity, .inks = &inks});
    // Around the triangle's left side (x = -12), away from the leads: pixels nearer the symbol
    // colour than the LED's own paint show the outline.
    Rgba paintColour;
    parseColour(*ledDisplayColor(c.colour), paintColour);
    const Pixel ink = toPixel(inks.symbol), paint = toPixel(paintColour);
    auto distance = [](const Pixel& a, const Pixel& b) {
      return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    const int outlinePixels = canvas.count(104, 90, 112, 98, [&](const Pixel& p) {
      return distance(p, ink) + 40 < distance(p, paint);
    });
    EXPECT_EQ(outlinePixels > 3, c.outlined) << outlinePixels;
  }
}

TEST(Outlines, SelectedAndBrokenBothShow) {
  auto reddish = [](const Pixel& p) { return p.r > p.g + 80 && p.r > p.b + 80; };
  auto bluish = [](const Pixel& p) { return p.b > p.r + 60 && p.b > 150; };
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    Canvas canvas;
    drawComponent(canvas.cr, makePart("resistor", 120, 100),
                  DrawOptions{.selected = selected, .broken = true});
    // Bounds 80..160 x 80..120, outlines 4 outside: along the top and bottom edges the red
    // dashes alternate with the blue ones of the selection.
    for (int y : {76, 124}) {
      SCOPED_TRACE(y);
      EXPECT_GT(canvas.count(77, y, 163, y + 1, reddish), 40);
      EXPECT_EQ(canvas.count(77, y, 163, y + 1, bluish) > 20, selected);
    }
  }
}

TEST(RgbLed, PinsAreLedInToTheBody) {
  Canvas canvas;
  drawComponent(canvas.cr, makePart("rgbled", 120, 100), {});
  // Halfway along each lead from the pins at x = 80 to the body of radius 16.
  for (double py : {-21.0, -7.0, 7.0, 21.0}) {
    SCOPED_TRACE(py);
    const double length = std::hypot(40.0, py);
    const double ex = -40 * 16 / length, ey = py * 16 / length;
    const int x = int(std::lround(120 + (-40 + ex) / 2));
    const int y = int(std::lround(100 + (py + ey) / 2));
    EXPECT_TRUE(testing::near(canvas.at(x, y), SYMBOL, 90)) << describe(canvas.at(x, y));
  }
}

TEST(DarkInks, ReachTheCanvasAndAreNotTakenFromTheLightCache) {
  const CanvasInks dark = inksOf("dark");
  const Component resistor = makePart("resistor", 120, 100);
  Canvas light;
  drawComponent(light.cr, resistor, {});  // fills the symbol cache with the light look
  Canvas canvas;
  paintBackground(canvas, dark.background);
  drawComponent(canvas.cr, resistor, DrawOptions{.inks = &dark});
  EXPECT_TRUE(testing::near(canvas.at(90, 100), toPixel(dark.symbol), 20))
      << describe(canvas.at(90, 100));
  EXPECT_TRUE(testing::near(canvas.at(80, 100), toPixel(dark.minusPin), 8))
      << describe(canvas.at(80, 100));
  EXPECT_TRUE(testing::near(canvas.at(160, 100), toPixel(dark.plusPin), 8))
      << describe(canvas.at(160, 100));
  // "220 Ω" in the dark value label colour.
  EXPECT_GT(canvas.countNear(100, 122, 140, 138, toPixel(dark.label), 20), 10);
}

}  // namespace
}  // namespace sparkbench
