#include <gtest/gtest.h>

#include <cmath>

#include "drawingFixture.hpp"
#include "ui/plotDrawing.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::Pixel;

constexpr int WIDTH = 660;
constexpr int HEIGHT = 180;
constexpr double LIT_AMPS = 1.5 / 230;

Pixel pixelOf(const Rgba& c) {
  return Pixel{int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
               int(std::lround(c.b * 255))};
}

// 300 ticks 100 ms apart of a blink: dark on the first tick, then lit and dark for ten ticks
// each, the current with the LED's voltage and a board's D13 that drives it.
PlotModel squareWave() {
  PlotModel model;
  PlotPart led{"LED", false, {}, {}, {}};
  for (int k = 0; k < 300; ++k) {
    model.tMs.push_back(100.0 * k);
    const bool lit = k > 0 && ((k - 1) / 10) % 2 == 0;
    led.current.push_back(lit ? LIT_AMPS : 0);
    led.voltage.push_back(lit ? 1.865 : 0);
  }
  model.parts.push_back(std::move(led));
  model.spanMs = 30000;
  return model;
}

// The rows of column x, inside the lane's trace box, that carry the colour.
int colouredRows(const Canvas& canvas, int x, int top, int bottom, const Pixel& colour) {
  return canvas.countNear(x, top, x + 1, bottom, colour, 60);
}

TEST(PlotDrawing, SquareWaveDrawsItsEdgesAtTheirTicks) {
  const PlotModel model = squareWave();
  Canvas canvas(WIDTH, HEIGHT);
  drawPlot(canvas.cr, model, WIDTH, HEIGHT);
  const PlotArea area = plotArea(WIDTH, HEIGHT);
  const Pixel blue = pixelOf(plotPartColour(0));
  // The one lane's trace box: under its 15 px title, 4 px above its end.
  const int top = int(area.top) + 15;
  const int bottom = int(area.bottom) - 4;
  const int height = bottom - top;

  for (int k = 1; k < 300; k += 10) {
    SCOPED_TRACE(k);
    const double x = plotXOfTime(area, model.spanMs, model.tMs.back(), model.tMs[k]);
    // At an edge the line runs from the bottom (0 A) to near the top (the highest current, with
    // a tenth of room above it): most of the box's height in one column.
    const int edge = std::max(colouredRows(canvas, int(std::floor(x)), top, bottom, blue),
                              colouredRows(canvas, int(std::ceil(x)), top, bottom, blue));
    EXPECT_GT(edge, height * 3 / 4);
    // Halfway to the next edge the level is held: a short run of rows at the top or bottom.
    const double middle = plotXOfTime(area, model.spanMs, model.tMs.back(), model.tMs[k] + 500);
    if (middle > area.right - 2) continue;
    const int held = colouredRows(canvas, int(std::lround(middle)), top, bottom, blue);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 6);
    const bool lit = ((k - 1) / 10) % 2 == 0;
    const int y = lit ? top + height / 11 : bottom;
    EXPECT_GT(canvas.countNear(int(std::lround(middle)), y - 3, int(std::lround(middle)) + 1, y + 3,
                               blue, 60),
              0)
        << (lit ? "lit" : "dark");
  }
  // No edge between two ticks of one level.
  const double between = plotXOfTime(area, model.spanMs, model.tMs.back(), 1500);
  EXPECT_LT(colouredRows(canvas, int(std::lround(between)), top, bottom, blue), 6);
}

TEST(PlotDrawing, ScrubMarkerAndBoardPinsInTheirPlaces) {
  PlotModel model = squareWave();
  PlotPart board{"ESP32", true, {}, {}, {}};
  PlotPin d13{"D13", {}};
  for (std::size_t k = 0; k < model.tMs.size(); ++k) {
    d13.volts.push_back(model.parts[0].current[k].value() > 0 ? 3.3 : 0);
  }
  board.pins.push_back(std::move(d13));
  model.parts.push_back(std::move(board));
  model.scrubTMs = 15000;
  Canvas canvas(WIDTH, HEIGHT);
  drawPlot(canvas.cr, model, WIDTH, HEIGHT);
  const PlotArea area = plotArea(WIDTH, HEIGHT);

  // The marker: a dark line over the whole height at the moment on view.
  const int x = int(std::lround(plotXOfTime(area, model.spanMs, model.tMs.back(), 15000)));
  const Pixel marker = pixelOf(PlotInks{}.marker);
  const int markerRows = std::max(canvas.countNear(x - 1, 0, x, HEIGHT, marker, 30),
                                  canvas.countNear(x, 0, x + 1, HEIGHT, marker, 30));
  EXPECT_GT(markerRows, int(area.bottom - area.top) * 9 / 10);

  // The board's lane, the second half of the plot, carries the same edges in its own colour.
  const Pixel amber = pixelOf(plotPartColour(1));
  const double laneTop = area.top + (area.bottom - area.top) / 2;
  const double edge = plotXOfTime(area, model.spanMs, model.tMs.back(), model.tMs[21]);
  const int rows = std::max(canvas.countNear(int(std::floor(edge)), int(laneTop),
                                             int(std::floor(edge)) + 1, HEIGHT, amber, 60),
                            canvas.countNear(int(std::ceil(edge)), int(laneTop),
                                             int(std::ceil(edge)) + 1, HEIGHT, amber, 60));
  EXPECT_GT(rows, 15);
  EXPECT_EQ(canvas.countNear(0, 0, WIDTH, int(laneTop) - 2, amber, 30), 0);
}

TEST(PlotDrawing, AxisTextsAndTimeMapping) {
  struct Case {
    double value;
    std::string amps;
    std::string volts;
  };
  const Case cases[] = {
      {0.0065, "6.5 mA", "0.01 V"}, {-0.0065, "-6.5 mA", "-0.01 V"},
      {-0.000001, "-1 µA", "0 V"},  {1.5, "1.5 A", "1.5 V"},
      {0, "0 µA", "0 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(plotAmpsText(c.value), c.amps);
    EXPECT_EQ(plotVoltsText(c.value), c.volts);
  }
  const PlotArea area = plotArea(WIDTH, HEIGHT);
  EXPECT_DOUBLE_EQ(plotXOfTime(area, 30000, 50000, 50000), area.right);
  EXPECT_DOUBLE_EQ(plotXOfTime(area, 30000, 50000, 20000), area.left);
  EXPECT_DOUBLE_EQ(plotTimeOfX(area, 30000, 50000, plotXOfTime(area, 30000, 50000, 31234)), 31234);
}

}  // namespace
}  // namespace sparkbench
