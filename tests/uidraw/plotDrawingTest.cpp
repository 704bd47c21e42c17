#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "drawingFixture.hpp"
#include "lib/simulation/boardCoupling.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "ui/plotDrawing.hpp"
#include "ui/plotModel.hpp"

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

namespace sparkbench {
namespace {

// A blink's graph, and snapshots whose solves put D13 at 3.3 V or 0 V with the LED lit or dark.
struct PlotHistory {
  testing::BlinkCircuit blink;
  Graph graph = buildGraph(blink.builder.circuit());
  std::vector<SnapshotPtr> snapshots;

  const Component& copy(const ComponentPtr& part) const {
    for (const ComponentPtr& c : graph.components) {
      if (c->id == part->id) return *c;
    }
    throw std::logic_error("no such part");
  }

  void add(double tMs, std::optional<bool> lit) {
    auto solve = std::make_shared<SolveResult>();
    if (!lit) {
      solve->converged = false;
      solve->error = "Singular matrix";
    } else {
      const Component& board = copy(blink.board);
      const Component& led = copy(blink.led);
      const double amps = *lit ? LIT_AMPS : 0;
      solve->nodeVoltages[*terminalLabelled(board, "GND")->nodeId] = 0;
      solve->nodeVoltages[*terminalLabelled(board, "D13")->nodeId] = *lit ? 3.3 : 0;
      solve->nodeVoltages[*led.terminals[0].nodeId] = *lit ? 1.8 + 10 * amps : 0;
      solve->branchCurrents[blink.led->id] = amps;
      solve->branchCurrents[blink.resistor->id] = amps;
    }
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->tMs = tMs;
    snapshot->solveResult = solve;
    snapshots.push_back(snapshot);
  }
};

TEST(PlotModel, ReadsEverySnapshotAsTheToolReadsATick) {
  PlotHistory history;
  history.add(1000, std::nullopt);
  history.add(1100, true);
  history.add(1200, false);
  const PlotModel model =
      buildPlotModel(history.snapshots, 1, history.graph,
                     {history.blink.led->id, "gone", history.blink.board->id}, 30000);
  EXPECT_EQ(model.tMs, (std::vector<double>{1000, 1100, 1200}));
  EXPECT_EQ(model.scrubTMs, 1100);
  ASSERT_EQ(model.parts.size(), 2u);  // the missing part is left out
  const PlotPart& led = model.parts[0];
  EXPECT_EQ(led.title, "LED (red)");
  EXPECT_EQ(led.current, (PlotReadings{std::nullopt, LIT_AMPS, 0.0}));
  ASSERT_TRUE(led.voltage[1]);
  EXPECT_NEAR(*led.voltage[1], 1.8 + 10 * LIT_AMPS, 1e-12);
  EXPECT_FALSE(led.voltage[0]);
  const PlotPart& board = model.parts[1];
  EXPECT_TRUE(board.board);
  ASSERT_EQ(board.pins.size(), 1u);  // D13 alone: GND is the reference, other pins float
  EXPECT_EQ(board.pins[0].label, "D13");
  EXPECT_EQ(board.pins[0].volts, (PlotReadings{std::nullopt, 3.3, 0.0}));
  // Past the limit, later parts are left out; live has no marker.
  const std::string r = history.blink.resistor->id;
  const PlotModel full = buildPlotModel(history.snapshots, std::nullopt, history.graph,
                                        {r, r, r, history.blink.led->id}, 30000);
  EXPECT_EQ(full.parts.size(), PLOT_PART_LIMIT);
  EXPECT_FALSE(full.scrubTMs);
}

TEST(PlotModel, NearestSnapshotToAClickedTime) {
  PlotHistory history;
  EXPECT_EQ(nearestSnapshot(history.snapshots, 5), std::nullopt);
  for (const double t : {1000.0, 1100.0, 1200.0}) history.add(t, true);
  struct Case {
    double tMs;
    std::size_t index;
  };
  const Case cases[] = {{0, 0}, {1049, 0}, {1050, 0}, {1051, 1}, {1190, 2}, {99999, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tMs);
    EXPECT_EQ(nearestSnapshot(history.snapshots, c.tMs), c.index);
  }
}

TEST(PlotTitle, NamesThePartWithItsValueButAMeterByItsNameAlone) {
  EXPECT_EQ(plotTitle(*createComponent("r", "resistor", 0, 0)), "Resistor (220 \u03a9)");
  EXPECT_EQ(plotTitle(*createComponent("a", "ammeter", 0, 0)), "Ammeter");
  EXPECT_EQ(plotTitle(*createComponent("v", "voltmeter", 0, 0)), "Voltmeter");
}

}  // namespace
}  // namespace sparkbench
