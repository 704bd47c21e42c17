#include "ui/plotDrawing.hpp"

#include <algorithm>
#include <cmath>

#include "lib/records/valueLabels.hpp"
#include "ui/canvasText.hpp"

namespace sparkbench {
namespace {

constexpr double LEFT_MARGIN = 64;    // current labels
constexpr double RIGHT_MARGIN = 48;   // voltage labels
constexpr double TOP_MARGIN = 20;     // a strip for the panel's "Hide" button at the top right
constexpr double BOTTOM_MARGIN = 18;  // time labels
constexpr double LANE_TITLE = 15;     // the part's name above its traces
constexpr double LANE_GAP = 4;
constexpr double PIN_ROW_MIN = 10;  // a logic trace thinner than this is not drawn
// How far the voltage line is faded toward the background from the part's colour, at most.
constexpr double VOLTAGE_TINT = 0.5;
// A little above 4.5:1 for text and 3:1 for lines, so that rounding to whole 8-bit channels
// keeps them there.
constexpr double TEXT_CONTRAST = 4.6;
constexpr double STROKE_CONTRAST = 3.1;
// A board pin at this many volts above GND fills its row: the level of a HIGH pin.
constexpr double LOGIC_FULL_VOLTS = 3.3;

const TextStyle LABEL_STYLE{10, FontWeight::Normal, "sans-serif", TextAlign::Right,
                            TextBaseline::Middle};
const TextStyle TITLE_STYLE{11, FontWeight::Bold, "sans-serif", TextAlign::Left, TextBaseline::Top};
const TextStyle TIME_STYLE{10, FontWeight::Normal, "sans-serif", TextAlign::Center,
                           TextBaseline::Top};

Rgba mix(const Rgba& a, const Rgba& b, double share) {
  return Rgba{a.r + (b.r - a.r) * share, a.g + (b.g - a.g) * share, a.b + (b.b - a.b) * share, 1};
}

// A value range that always holds 0, never empty, with a little room above the highest value.
struct Range {
  double lo = 0;
  double hi = 0;
};

Range rangeOf(const PlotReadings& readings, double emptySpan) {
  Range range;
  for (const std::optional<double>& value : readings) {
    if (!value || !std::isfinite(*value)) continue;
    range.lo = std::min(range.lo, *value);
    range.hi = std::max(range.hi, *value);
  }
  if (range.hi - range.lo < emptySpan * 1e-6) range.hi = range.lo + emptySpan;
  const double room = (range.hi - range.lo) * 0.1;
  if (range.hi > 0) range.hi += room;
  if (range.lo < 0) range.lo -= room;
  return range;
}

// The readings as held levels: each value lasts until the next sample, so a square wave keeps
// its vertical edges at the ticks where the level changed. A gap ends the line. Corners sit on
// whole pixels plus `offset` (half a pixel for odd line widths), so every segment covers whole
// pixels and cairo strokes the path as boxes instead of antialiased polygons.
void appendSteps(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<double>& xs,
                 const PlotReadings& readings, double yTop, double yBottom, const Range& range,
                 double offset) {
  const double scale = (yBottom - yTop) / (range.hi - range.lo);
  bool drawing = false;
  double lastX = 0;
  double lastY = 0;
  const std::size_t count = std::min(xs.size(), readings.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<double>& value = readings[i];
    if (!value || !std::isfinite(*value)) {
      if (drawing) cr->line_to(lastX, lastY);
      drawing = false;
      continue;
    }
    const double y =
        std::round(yBottom - (std::clamp(*value, range.lo, range.hi) - range.lo) * scale) + offset;
    const double x = std::round(xs[i]) + offset;
    if (drawing) {
      if (y != lastY) {
        cr->line_to(x, lastY);
        cr->line_to(x, y);
      }
    } else {
      cr->move_to(x, y);
      drawing = true;
    }
    lastY = y;
    lastX = x;
  }
  // The newest level lasts up to the newest sample.
  if (drawing) cr->line_to(lastX, lastY);
}

// The time labels: a step of whole seconds that gives at most six labels over the span.
double timeStepMs(double spanMs) {
  static constexpr double STEPS_S[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300};
  for (const double step : STEPS_S) {
    if (spanMs / (step * 1000) <= 6) return step * 1000;
  }
  return std::ceil(spanMs / 6000) * 1000;
}

std::string secondsBeforeNowText(double ms) {
  if (ms < 50) return "now";
  const double seconds = ms / 1000;
  return "-" + formatRoundedNumber(seconds) + "s";
}

void drawTimeAxis(const Cairo::RefPtr<Cairo::Context>& cr, const PlotArea& area, double spanMs,
                  const PlotInks& inks) {
  const double step = timeStepMs(spanMs);
  cr->set_line_width(1);
  for (double before = 0; before <= spanMs + 1e-6; before += step) {
    const double x = std::round(area.right - before / spanMs * (area.right - area.left)) + 0.5;
    setColour(cr, inks.grid);
    strokeLine(cr, x, area.top, x, area.bottom);
    drawText(cr, secondsBeforeNowText(before), x, area.bottom + 3, TIME_STYLE, inks.text);
  }
  setColour(cr, inks.grid);
  strokeLine(cr, area.left, area.bottom + 0.5, area.right, area.bottom + 0.5);
}

void drawAnalogLane(const Cairo::RefPtr<Cairo::Context>& cr, const PlotPart& part,
                    const std::vector<double>& xs, double top, double bottom, const PlotArea& area,
                    const LaneInks& lane) {
  TextStyle legend = LABEL_STYLE;
  legend.baseline = TextBaseline::Top;
  drawText(cr, "voltage", area.right - 4, top - LANE_TITLE + 2, legend, lane.voltageText);
  drawText(cr, "current", area.right - 52, top - LANE_TITLE + 2, legend, lane.currentText);
  const Range amps = rangeOf(part.current, 0.001);
  const Range volts = rangeOf(part.voltage, 1);
  TextStyle left = LABEL_STYLE;
  drawText(cr, plotAmpsText(amps.hi), area.left - 4, top, left, lane.currentText);
  drawText(cr, plotAmpsText(amps.lo), area.left - 4, bottom, left, lane.currentText);
  TextStyle right = LABEL_STYLE;
  right.align = TextAlign::Left;
  drawText(cr, plotVoltsText(volts.hi), area.right + 4, top, right, lane.voltageText);
  drawText(cr, plotVoltsText(volts.lo), area.right + 4, bottom, right, lane.voltageText);

  cr->save();
  cr->rectangle(area.left, top - 1, area.right - area.left, bottom - top + 2);
  cr->clip();
  cr->set_line_join(Cairo::LINE_JOIN_MITER);
  // The voltage thin and pale under the current: a dashed line would look the same but costs
  // twice the whole plot to stroke.
  setColour(cr, lane.voltage);
  cr->set_line_width(1);
  appendSteps(cr, xs, part.voltage, top, bottom, volts, 0.5);
  cr->stroke();
  setColour(cr, lane.current);
  cr->set_line_width(2);
  appendSteps(cr, xs, part.current, top, bottom, amps, 0);
  cr->stroke();
  cr->restore();
}

void drawLogicLane(const Cairo::RefPtr<Cairo::Context>& cr, const PlotPart& part,
                   const std::vector<double>& xs, double top, double bottom, const PlotArea& area,
                   const LaneInks& lane) {
  if (part.pins.empty()) return;
  const std::size_t fit = static_cast<std::size_t>((bottom - top) / PIN_ROW_MIN);
  const std::size_t shown = std::min(part.pins.size(), std::max<std::size_t>(fit, 1));
  const double rowHeight = (bottom - top) / static_cast<double>(shown);
  const Range range{0, LOGIC_FULL_VOLTS};
  for (std::size_t row = 0; row < shown; ++row) {
    const PlotPin& pin = part.pins[row];
    const double rowTop = std::round(top + rowHeight * static_cast<double>(row) + 2);
    const double rowBottom = std::round(top + rowHeight * static_cast<double>(row + 1) - 2);
    drawText(cr, pin.label, area.left - 4, (rowTop + rowBottom) / 2, LABEL_STYLE, lane.currentText);
    cr->save();
    cr->rectangle(area.left, rowTop - 1, area.right - area.left, rowBottom - rowTop + 2);
    cr->clip();
    setColour(cr, lane.current);
    cr->set_line_width(2);
    appendSteps(cr, xs, pin.volts, rowTop, rowBottom, range, 0);
    cr->stroke();
    cr->restore();
  }
}

void drawScrubMarker(const Cairo::RefPtr<Cairo::Context>& cr, const PlotArea& area, double x,
                     const PlotInks& inks) {
  if (x < area.left - 0.5 || x > area.right + 0.5) return;
  setColour(cr, inks.marker);
  cr->set_line_width(2);
  strokeLine(cr, x, area.top, x, area.bottom);
  cr->move_to(x - 5, area.top);
  cr->line_to(x + 5, area.top);
  cr->line_to(x, area.top + 6);
  cr->close_path();
  cr->fill();
}

std::string signedText(double value, std::string (*format)(double)) {
  return value < 0 && format(-value) != format(0) ? "-" + format(-value) : format(std::fabs(value));
}

}  // namespace

Rgba plotPartColour(std::size_t index) {
  static const PlotInks LIGHT;
  return LIGHT.parts[index % PLOT_PART_LIMIT];
}

LaneInks laneInks(const Rgba& part, const Rgba& background) {
  LaneInks lane{part, part, part, part};
  // The voltage as pale as it can be while it still stands out as a line.
  for (double share = VOLTAGE_TINT; share > 0; share -= 0.05) {
    const Rgba tint = mix(part, background, share);
    if (contrastRatio(tint, background) >= STROKE_CONTRAST) {
      lane.voltage = tint;
      break;
    }
  }
  // Texts move away from the background, toward black on a light plot and white on a dark one.
  const Rgba far = relativeLuminance(background) > 0.18 ? rgbHex(0x000000) : rgbHex(0xffffff);
  auto readable = [&](const Rgba& colour) {
    for (double share = 0; share < 1; share += 0.05) {
      const Rgba text = mix(colour, far, share);
      if (contrastRatio(text, background) >= TEXT_CONTRAST) return text;
    }
    return far;
  };
  lane.currentText = readable(lane.current);
  lane.voltageText = readable(lane.voltage);
  return lane;
}

PlotArea plotArea(double width, double height) {
  return PlotArea{LEFT_MARGIN, TOP_MARGIN, std::max(LEFT_MARGIN + 1, width - RIGHT_MARGIN),
                  std::max(TOP_MARGIN + 1, height - BOTTOM_MARGIN)};
}

double plotXOfTime(const PlotArea& area, double spanMs, double newestTMs, double tMs) {
  return area.right - (newestTMs - tMs) / spanMs * (area.right - area.left);
}

double plotTimeOfX(const PlotArea& area, double spanMs, double newestTMs, double x) {
  return newestTMs - (area.right - x) / (area.right - area.left) * spanMs;
}

std::string plotAmpsText(double amps) {
  return signedText(amps, formatAmps);
}

std::string plotVoltsText(double volts) {
  return signedText(volts, formatVolts);
}

void drawPlot(const Cairo::RefPtr<Cairo::Context>& cr, const PlotModel& model, double width,
              double height, const PlotInks& inks) {
  cr->save();
  setColour(cr, inks.background);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  const PlotArea area = plotArea(width, height);
  const double spanMs = model.spanMs > 0 ? model.spanMs : 1;
  drawTimeAxis(cr, area, spanMs, inks);

  const double newest = model.tMs.empty() ? 0 : model.tMs.back();
  std::vector<double> xs;
  xs.reserve(model.tMs.size());
  for (const double t : model.tMs) xs.push_back(plotXOfTime(area, spanMs, newest, t));

  const std::size_t lanes = std::min(model.parts.size(), PLOT_PART_LIMIT);
  const double laneHeight =
      (area.bottom - area.top) / static_cast<double>(std::max<std::size_t>(lanes, 1));
  for (std::size_t i = 0; i < lanes; ++i) {
    const PlotPart& part = model.parts[i];
    const LaneInks lane = laneInks(inks.parts[i], inks.background);
    // Whole pixels, so the clip of each lane stays a plain box.
    const double laneTop = std::round(area.top + laneHeight * static_cast<double>(i));
    drawText(cr, part.title, area.left + 4, laneTop + 1, TITLE_STYLE, lane.currentText);
    const double top = laneTop + LANE_TITLE;
    const double bottom = std::round(laneTop + laneHeight - LANE_GAP);
    if (bottom <= top) continue;
    if (part.board) {
      drawLogicLane(cr, part, xs, top, bottom, area, lane);
    } else {
      drawAnalogLane(cr, part, xs, top, bottom, area, lane);
    }
  }
  if (model.scrubTMs) {
    drawScrubMarker(cr, area, plotXOfTime(area, spanMs, newest, *model.scrubTMs), inks);
  }
  cr->restore();
}

}  // namespace sparkbench
