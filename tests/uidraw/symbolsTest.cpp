#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "lib/records/catalogue.hpp"
#include "tests/uidraw/drawingFixture.hpp"
#include "ui/canvasText.hpp"
#include "ui/symbolSprites.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::describe;
using testing::hexPixel;
using testing::makePart;
using testing::Pixel;

const Pixel RED_PIN = hexPixel(0xdc2626);
const Pixel GREEN_PIN = hexPixel(0x059669);
const Pixel SELECTED = hexPixel(0x3b82f6);
const Pixel SYMBOL = hexPixel(0x1f2937);
const Pixel LABEL = hexPixel(0x6b7280);
const Pixel ORANGE = hexPixel(0xf97316);
const Pixel OLED_DARK = hexPixel(0x0b1220);
const Pixel OLED_LIT = hexPixel(0x7dd3fc);

TEST(DrawComponent, BatteryMarkersAndSignsTurnWithThePartButTheLabelStaysUpright) {
  Canvas upright;
  drawComponent(upright.cr, makePart("battery", 120, 100), {});
  Canvas turned;
  drawComponent(turned.cr, makePart("battery", 120, 100, 180), {});

  EXPECT_TRUE(testing::near(upright.at(80, 100), RED_PIN)) << describe(upright.at(80, 100));
  EXPECT_TRUE(testing::near(upright.at(160, 100), GREEN_PIN)) << describe(upright.at(160, 100));
  EXPECT_TRUE(testing::near(turned.at(80, 100), GREEN_PIN)) << describe(turned.at(80, 100));
  EXPECT_TRUE(testing::near(turned.at(160, 100), RED_PIN)) << describe(turned.at(160, 100));

  // "−" and "+" sit above their markers in the part's frame: above at rotation 0, below at 180.
  EXPECT_GT(upright.countNear(74, 84, 87, 95, RED_PIN), 2);
  EXPECT_GT(upright.countNear(154, 84, 167, 95, GREEN_PIN), 4);
  EXPECT_GT(turned.countNear(74, 105, 87, 117, GREEN_PIN), 4);
  EXPECT_GT(turned.countNear(154, 105, 167, 117, RED_PIN), 2);

  // "5 V" under the bounds (bottom 120, baseline at 134), the same pixels at both rotations.
  EXPECT_GT(upright.countNear(105, 124, 135, 137, LABEL, 60), 10);
  for (int y = 122; y < 138; ++y) {
    for (int x = 100; x < 140; ++x) {
      ASSERT_TRUE(testing::near(upright.at(x, y), turned.at(x, y), 0)) << x << ", " << y;
    }
  }
}

TEST(DrawComponent, SelectionTurnsStrokesBlueAndAddsADashedOutlineFourPixelsOutside) {
  Canvas plain;
  drawComponent(plain.cr, makePart("resistor", 120, 100), {});
  Canvas selected;
  drawComponent(selected.cr, makePart("resistor", 120, 100), DrawOptions{.selected = true});

  // A lead stroke (y = 100 between x = 80 and 96).
  EXPECT_TRUE(testing::near(plain.at(90, 100), SYMBOL, 20)) << describe(plain.at(90, 100));
  EXPECT_TRUE(testing::near(selected.at(90, 100), SELECTED, 20)) << describe(selected.at(90, 100));
  // Pin markers and the value label keep their colours.
  EXPECT_TRUE(testing::near(selected.at(80, 100), RED_PIN)) << describe(selected.at(80, 100));
  EXPECT_EQ(plain.countNear(100, 122, 140, 138, LABEL, 60),
            selected.countNear(100, 122, 140, 138, LABEL, 60));

  // Bounds 80..160 x 80..120, grown by 4: the outline runs along y = 76 and x = 76 (the line of
  // width 1 straddles the pixel edge). The first dash covers 4 pixels from the corner.
  auto bluish = [](const Pixel& p) { return p.b > p.r + 60 && p.b > 150; };
  EXPECT_TRUE(bluish(selected.at(78, 76))) << describe(selected.at(78, 76));
  EXPECT_TRUE(bluish(selected.at(76, 78))) << describe(selected.at(76, 78));
  EXPECT_TRUE(bluish(selected.at(163, 123))) << describe(selected.at(163, 123));
  EXPECT_TRUE(plain.isWhite(78, 76));
  // Dashes: 4 on, 3 off along the top edge from x = 76.
  EXPECT_TRUE(selected.isWhite(81, 76)) << describe(selected.at(81, 76));
  EXPECT_EQ(selected.count(70, 70, 170, 74, bluish), 0);
}

TEST(DrawComponent, BrokenPartGetsARedOutlineAndAWarningSignAbove) {
  Canvas canvas;
  drawComponent(canvas.cr, makePart("resistor", 120, 100),
                DrawOptions{.selected = true, .broken = true});
  auto reddish = [](const Pixel& p) { return p.r > p.g + 80 && p.r > p.b + 80; };
  // The broken outline lies on top of the selection outline.
  EXPECT_TRUE(reddish(canvas.at(78, 76))) << describe(canvas.at(78, 76));
  EXPECT_TRUE(reddish(canvas.at(76, 78))) << describe(canvas.at(76, 78));
  // "⚠" centred at x = 120 with its baseline 8 above the top of the bounds (y = 72).
  EXPECT_GT(canvas.count(112, 58, 129, 73, reddish), 15);
  EXPECT_EQ(canvas.count(90, 40, 105, 73, reddish), 0);
}

TEST(DrawComponent, LedIsOutlinedWhenDarkAndFilledWithAGlowWhenLit) {
  struct Case {
    const char* name;
    const char* colour;
    double activity;
    Pixel centre;  // inside the triangle, left of the bar
    Pixel edge;    // on its left side
    bool glowOutside;
  };
  const Case cases[] = {
      {"dark red", "red", 0, Pixel{255, 255, 255}, hexPixel(0xef4444), false},
      {"fully lit red", "red", 1, hexPixel(0xef4444), hexPixel(0xef4444), true},
      {"fully lit green", "green", 1, hexPixel(0x22c55e), hexPixel(0x22c55e), true},
      {"dark blue", "blue", 0, Pixel{255, 255, 255}, hexPixel(0x3b82f6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Component led = makePart("led", 120, 100);
    led.properties["color"] = c.colour;
    Canvas canvas;
    drawComponent(canvas.cr, led, DrawOptions{.activity = c.activity});
    EXPECT_TRUE(testing::near(canvas.at(114, 100), c.centre, 6)) << describe(canvas.at(114, 100));
    EXPECT_TRUE(testing::near(canvas.at(108, 104), c.edge, 40)) << describe(canvas.at(108, 104));
    // Glow: the blurred silhouette tints the paper around the triangle, beyond the strokes.
    EXPECT_EQ(!canvas.isWhite(120, 82), c.glowOutside) << describe(canvas.at(120, 82));
    // The leads keep the symbol colour.
    EXPECT_TRUE(testing::near(canvas.at(92, 100), SYMBOL, 40)) << describe(canvas.at(92, 100));
  }
}

TEST(DrawComponent, RgbLedTriangleGlowsPurpleAndIsGradientFilled) {
  Component led = makePart("led", 120, 100);
  led.properties["color"] = "rgb";
  Canvas canvas;
  drawComponent(canvas.cr, led, DrawOptions{.activity = 1});
  const Pixel glow = canvas.at(120, 84);
  EXPECT_TRUE(glow.r > glow.g + 5 && glow.b > glow.g + 5) << describe(glow);
  const Pixel left = canvas.at(110, 100);
  const Pixel middle = canvas.at(120, 100);
  EXPECT_GT(left.r, left.g + 60) << describe(left);
  EXPECT_GT(middle.g, middle.r + 30) << describe(middle);
}

TEST(DrawComponent, MotorRotorTurnsWithTimeAndActivity) {
  auto rotorPixels = [](double activity, double time, int x0, int y0, int x1, int y1) {
    Canvas canvas;
    drawComponent(canvas.cr, makePart("motor", 120, 100),
                  DrawOptions{.activity = activity, .time = time});
    return canvas.countNear(x0, y0, x1, y1, ORANGE, 50);
  };
  // At time 0 the rotor points right, from the centre out to (134, 100).
  EXPECT_GT(rotorPixels(1, 0, 127, 98, 134, 103), 4);
  // 6 rad/s at full activity: after pi/12 s it points down, towards (120, 114).
  const double quarterTurn = std::numbers::pi / 12;
  EXPECT_GT(rotorPixels(1, quarterTurn, 118, 107, 123, 114), 4);
  EXPECT_EQ(rotorPixels(1, quarterTurn, 127, 98, 134, 103), 0);
  // Half the activity turns half as fast.
  EXPECT_GT(rotorPixels(0.5, 2 * quarterTurn, 118, 107, 123, 114), 4);
  EXPECT_EQ(rotorPixels(0, 0, 0, 0, 240, 200), 0);
}

TEST(DrawComponent, BuzzerGlowsOnlyWhenActive) {
  auto amber = [](const Pixel& p) { return p.r > 250 && p.b < 245 && p.r > p.b + 8; };
  for (double activity : {0.0, 1.0}) {
    SCOPED_TRACE(activity);
    Canvas canvas;
    drawComponent(canvas.cr, makePart("buzzer", 120, 100), DrawOptions{.activity = activity});
    // Just outside the body circle (radius 18), between the circle and the value label.
    EXPECT_EQ(canvas.count(110, 78, 130, 81, amber) > 10, activity > 0);
  }
}

TEST(DrawComponent, OledScreenShowsThePixelsOfTheFrameAndItsText) {
  Component oled = makePart("oled96", 120, 100);
  Canvas blank;
  drawComponent(blank.cr, oled, {});
  // Screen from (77, 76) to (173, 124), right of the pin markers at x = 72.
  EXPECT_TRUE(testing::near(blank.at(120, 100), OLED_DARK, 2));
  EXPECT_EQ(blank.countNear(77, 76, 173, 124, OLED_LIT, 60), 0);
  // The pin markers (x = 72, y = 76, 92, 108, 124) leave the first screen columns clear.
  for (int y : {77, 92, 108, 123}) {
    EXPECT_TRUE(testing::near(blank.at(77, y), OLED_DARK, 2))
        << y << " " << describe(blank.at(77, y));
  }

  auto frame = std::make_shared<OledFramebuffer>();
  // A 4 x 4 block at columns 40..43, rows 20..23: the square (107, 91) to (110, 94).
  for (int y = 20; y < 24; ++y) {
    for (int x = 40; x < 44; ++x) frame->pixels[y * OLED_WIDTH + x] = 1;
  }
  // A single lit column at 1 must still show at 0.75 scale.
  for (int y = 40; y < 64; ++y) frame->pixels[y * OLED_WIDTH + 1] = 1;
  frame->textCommands.push_back(OledTextCommand{64, 0, "HHHH", 1, true});
  Canvas lit;
  drawComponent(lit.cr, oled, DrawOptions{.oledFramebuffer = frame});
  EXPECT_TRUE(testing::near(lit.at(108, 92), OLED_LIT, 4)) << describe(lit.at(108, 92));
  EXPECT_TRUE(testing::near(lit.at(112, 92), OLED_DARK, 4)) << describe(lit.at(112, 92));
  const Pixel column = lit.at(77, 115);
  EXPECT_GT(column.b, OLED_DARK.b + 40) << describe(column);

  // Size 1 text is a 6 px font: the capitals stand about 4.4 px tall from y = 76.
  int top = 1000, bottom = -1;
  for (int y = 76; y < 100; ++y) {
    for (int x = 125; x < 155; ++x) {
      if (lit.at(x, y).b > OLED_DARK.b + 60) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GE(bottom, 0);
  EXPECT_LE(top, 78);
  EXPECT_LE(bottom - top + 1, 6);
}

TEST(DrawComponent, OledTextOfAnySizeDrawsPromptly) {
  auto frame = std::make_shared<OledFramebuffer>();
  for (double size : {0.0, -3.0, 64.0, 1e9, std::nan("")}) {
    frame->textCommands.push_back(OledTextCommand{0, 0, "W", size, true});
  }
  Canvas canvas;
  drawComponent(canvas.cr, makePart("oled96", 120, 100), DrawOptions{.oledFramebuffer = frame});
  EXPECT_EQ(cairo_status(canvas.cr->cobj()), CAIRO_STATUS_SUCCESS);
  // The sizes below 1 (and NaN) still show as 6 px text in the top-left corner.
  EXPECT_GT(canvas.count(77, 76, 85, 84, [](const Pixel& p) { return p.b > OLED_DARK.b + 60; }), 2);
}

TEST(DrawComponent, RgbLedIsFilledWithTheRoundedChannelLevels) {
  Component rgb = makePart("rgbled", 120, 100);
  Canvas canvas;
  drawComponent(canvas.cr, rgb, DrawOptions{.rgbActivity = RgbLevel{1, 0, 0.5}});
  EXPECT_TRUE(testing::near(canvas.at(120, 100), Pixel{255, 0, 128}, 0))
      << describe(canvas.at(120, 100));
  Canvas off;
  drawComponent(off.cr, rgb, DrawOptions{.rgbActivity = RgbLevel{0, 0, 0}});
  EXPECT_TRUE(off.isWhite(120, 100));
}

TEST(DrawComponent, EveryTypeDrawsAndLeavesTheContextAsItFoundIt) {
  auto types = COMPONENT_TYPES;
  types.push_back("not-a-type");
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    for (double rotation : {0.0, 90.0}) {
      Canvas canvas(400, 400);
      canvas.cr->set_source_rgba(0.1, 0.2, 0.3, 0.4);
      canvas.cr->set_line_width(7);
      canvas.cr->set_line_cap(Cairo::LINE_CAP_SQUARE);
      canvas.cr->translate(3, 5);
      DrawOptions options{.selected = true, .broken = true, .activity = 1, .time = 2};
      options.oledFramebuffer = std::make_shared<OledFramebuffer>();
      options.rgbActivity = RgbLevel{0.2, 0.4, 0.6};
      drawComponent(canvas.cr, makePart(type, 200, 200, rotation), options);

      double r = 0, g = 0, b = 0, a = 0;
      auto source = Cairo::RefPtr<Cairo::SolidPattern>::cast_dynamic(canvas.cr->get_source());
      ASSERT_TRUE(source);
      source->get_rgba(r, g, b, a);
      EXPECT_DOUBLE_EQ(r, 0.1);
      EXPECT_DOUBLE_EQ(a, 0.4);
      EXPECT_EQ(canvas.cr->get_line_width(), 7);
      EXPECT_EQ(canvas.cr->get_line_cap(), Cairo::LINE_CAP_SQUARE);
      EXPECT_EQ(cairo_get_dash_count(canvas.cr->cobj()), 0);
      Cairo::Matrix m;
      canvas.cr->get_matrix(m);
      EXPECT_EQ(m.x0, 3);
      EXPECT_EQ(m.y0, 5);
      EXPECT_EQ(m.xy, 0);
      EXPECT_FALSE(canvas.cr->has_current_point());
      EXPECT_GT(canvas.count(0, 0, 400, 400, [](const Pixel& p) { return p.r < 200; }), 50);
    }
  }
}

TEST(CanvasText, SymbolSignsRenderAsGlyphs) {
  for (const char* text : {"\u2212", "\u26a0", "\u266a", "t\u00b0", "\u00b5A", "220 \u03a9"}) {
    SCOPED_TRACE(text);
    const TextExtents extents = measureText(text, TextStyle{12});
    EXPECT_EQ(extents.unknownGlyphs, 0);
    EXPECT_GT(extents.inkWidth, 1);
  }
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// Symbols copied from the cache must look exactly like symbols drawn stroke by stroke, in the
// still and the live states, turned or not.
TEST(SymbolCache, CopiesMatchDirectDrawing) {
  auto frame = std::make_shared<OledFramebuffer>();
  for (int i = 0; i < OLED_WIDTH * OLED_HEIGHT; i += 3) frame->pixels[i] = 1;
  frame->textCommands.push_back(OledTextCommand{4, 4, "Hi", 1, true});
  for (const std::string& type : COMPONENT_TYPES) {
    for (double rotation : {0.0, 90.0, 270.0}) {
      for (bool live : {false, true}) {
        SCOPED_TRACE(type + " at " + std::to_string(rotation) + (live ? " live" : " still"));
        DrawOptions options{.selected = rotation == 90, .activity = live ? 0.7 : 0, .time = 1.3};
        if (live) {
          options.oledFramebuffer = frame;
          options.rgbActivity = RgbLevel{0.3, 0.9, 0.1};
        }
        const Component part = makePart(type, 200, 200, rotation);
        Canvas direct(400, 400);
        setSymbolCacheEnabled(false);
        drawComponent(direct.cr, part, options);
        setSymbolCacheEnabled(true);
        Canvas first(400, 400);
        drawComponent(first.cr, part, options);  // fills the cache
        Canvas cached(400, 400);
        drawComponent(cached.cr, part, options);
        EXPECT_EQ(testing::differingPixels(direct, cached, 3), 0);
      }
    }
  }
}

}  // namespace
}  // namespace sparkbench
