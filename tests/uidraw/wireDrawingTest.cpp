#include <gtest/gtest.h>

#include <cstring>

#include "tests/uidraw/drawingFixture.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::describe;
using testing::hexPixel;
using testing::Pixel;

const Pixel ORANGE = hexPixel(0xf97316);

// Centres of the dots drawn along y = 50 between x = 0 and x = 200.
std::vector<int> dotCentres(const Canvas& canvas) {
  std::vector<int> centres;
  int runStart = -1;
  for (int x = 0; x <= 200; ++x) {
    const bool dot = x < 200 && testing::near(canvas.at(x, 50), ORANGE, 60);
    if (dot && runStart < 0) runStart = x;
    if (!dot && runStart >= 0) {
      centres.push_back((runStart + x) / 2);
      runStart = -1;
    }
  }
  return centres;
}

TEST(DrawCurrentFlow, DotsMoveWithTheCurrent) {
  struct Case {
    const char* name;
    double current;
    double time;
    double firstDot;  // offset from the wire's first point
  };
  const Case cases[] = {
      {"10 mA moves at 60 px/s", 0.01, 0.1, 6},
      {"negative current runs backwards", -0.01, 0.1, 18},
      {"1 A is capped at 220 px/s", 1, 0.1, 22},
      {"50 mA reaches the cap", 0.05, 0.05, 11},
      {"wraps every 24 px", 0.01, 0.5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(flowOffset(c.current, c.time), c.firstDot, 1e-9);
    Canvas canvas;
    drawCurrentFlow(canvas.cr, {0, 50}, {200, 50}, c.current, c.time);
    auto centres = dotCentres(canvas);
    ASSERT_FALSE(centres.empty());
    EXPECT_NEAR(centres.front(), c.firstDot, 1.5);
    for (std::size_t i = 1; i < centres.size(); ++i)
      EXPECT_NEAR(centres[i] - centres[i - 1], 24, 1.5);
    EXPECT_GT(centres.back(), 200 - 24 - 2);
  }
}

TEST(DrawCurrentFlow, DrawsNothingForTinyCurrentsOrShortWires) {
  struct Case {
    const char* name;
    CanvasPoint to;
    double current;
  };
  const Case cases[] = {
      {"half a microampere", {200, 50}, 5e-7},
      {"no current", {200, 50}, 0},
      {"not a number", {200, 50}, std::nan("")},
      {"wire shorter than 1", {0.5, 50}, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    drawCurrentFlow(canvas.cr, {0, 50}, c.to, c.current, 1);
    EXPECT_EQ(canvas.countNear(0, 0, 240, 200, ORANGE, 100), 0);
  }
}

TEST(DrawCurrentFlow, AFarOffEndOnlyCostsTheVisibleStretch) {
  // A wire to a part at an absurd position (a hand-edited file) must not loop over billions of
  // dots; the visible part still shows dots 24 px apart.
  Canvas canvas;
  drawCurrentFlow(canvas.cr, {-1e12, 50}, {200, 50}, 0.01, 0.1);
  auto centres = dotCentres(canvas);
  ASSERT_GT(centres.size(), 5u);
  for (std::size_t i = 1; i < centres.size(); ++i)
    EXPECT_NEAR(centres[i] - centres[i - 1], 24, 1.5);
}

// Dots on a plain image are written with pixman directly; under a clip of two rectangles they
// go through cairo. Both must give the same pixels, over a transparent layer, over white, and
// shifted by a whole-pixel translation, with a clip that cuts dots in half.
TEST(DrawCurrentFlow, DirectStampsMatchCairoPixelForPixel) {
  struct Case {
    const char* name;
    bool transparent;
    double shiftX;
    bool clipped;
  };
  const Case cases[] = {
      {"on white", false, 0, false},
      {"on a transparent layer", true, 0, false},
      {"translated", false, 7, false},
      {"clipped through a dot", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool throughCairo) {
      Canvas canvas;
      if (c.transparent) {
        canvas.cr->set_operator(Cairo::OPERATOR_CLEAR);
        canvas.cr->paint();
        canvas.cr->set_operator(Cairo::OPERATOR_OVER);
      }
      canvas.cr->translate(c.shiftX, 0);
      const double right = c.clipped ? 117 : 240;
      if (throughCairo) {
        // Two rectangles side by side make no single clip rectangle.
        canvas.cr->rectangle(-c.shiftX, 0, 50, 200);
        canvas.cr->rectangle(50 - c.shiftX, 0, right - 50, 200);
        canvas.cr->clip();
      } else {
        canvas.cr->rectangle(-c.shiftX, 0, right, 200);
        canvas.cr->clip();
      }
      for (int i = 0; i < 5; ++i) {
        drawCurrentFlow(canvas.cr, {3.3, 20.0 + 30 * i}, {230, 60.0 + 25 * i}, 0.01 * (i + 1),
                        0.137 * i);
      }
      canvas.surface->flush();
      return canvas;
    };
    const Canvas direct = draw(false);
    const Canvas cairo = draw(true);
    const int bytes = direct.surface->get_stride() * direct.surface->get_height();
    EXPECT_EQ(std::memcmp(direct.surface->get_data(), cairo.surface->get_data(), bytes), 0);
    EXPECT_GT(direct.count(0, 0, 240, 200, [](const Pixel& p) { return near(p, ORANGE, 60); }),
              100);
  }
}

TEST(DrawWire, SolidAndDashed) {
  Canvas canvas;
  drawWire(canvas.cr, {0, 20}, {200, 20});
  drawWire(canvas.cr, {0, 60}, {200, 60}, WireStyle::Dashed);
  const Pixel wire = hexPixel(0x374151);
  EXPECT_EQ(canvas.countNear(0, 20, 200, 21, wire, 10), 200);
  // 5 on and 4 off, the round caps adding a pixel at each end of a dash.
  EXPECT_TRUE(testing::near(canvas.at(3, 60), wire, 10)) << describe(canvas.at(3, 60));
  EXPECT_TRUE(canvas.isWhite(7, 60)) << describe(canvas.at(7, 60));
  EXPECT_TRUE(testing::near(canvas.at(12, 60), wire, 10));
  const int dashed = canvas.countNear(0, 60, 200, 61, wire, 10);
  EXPECT_GT(dashed, 90);
  EXPECT_LT(dashed, 160);
}

}  // namespace
}  // namespace sparkbench
