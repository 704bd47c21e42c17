// The plot of chosen parts over the time-travel history: one lane per part, its branch current
// as a strong line and the voltage across its first two terminals as a thin pale one, each on its
// own scale,
// or for a board a logic trace per pin it drives. The time axis counts seconds before the newest
// sample, and a marker shows the moment on view while the canvas is paused. Pure: it takes the
// samples and issues cairo calls.
#pragma once

#include <cairomm/context.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/paint.hpp"

namespace sparkbench {

// At most this many parts are plotted at once, each in its own colour.
inline constexpr std::size_t PLOT_PART_LIMIT = 3;

using PlotReadings = std::vector<std::optional<double>>;  // one per sample time, none for a gap

struct PlotPin {
  std::string label;  // "D13"
  PlotReadings volts;
};

struct PlotPart {
  std::string title;  // what the lane is headed with
  // A part: its current and voltage at each sample time. A board: the volts of its pins.
  bool board = false;
  PlotReadings current;
  PlotReadings voltage;
  std::vector<PlotPin> pins;
};

struct PlotModel {
  std::vector<double> tMs;         // the sample times, oldest first
  std::vector<PlotPart> parts;     // up to PLOT_PART_LIMIT
  double spanMs = 30000;           // how much time the width of the plot shows
  std::optional<double> scrubTMs;  // the time of the moment on view; none while live
};

struct PlotInks {
  Rgba background = rgbHex(0xffffff);
  Rgba text = rgbHex(0x4a5565);
  Rgba grid = rgbHex(0xe5e7eb);
  Rgba marker = rgbHex(0x1e2939);
  // The part colours of the lanes in order, those of the light theme unless the theme says.
  std::array<Rgba, PLOT_PART_LIMIT> parts = {rgbHex(0x2563eb), rgbHex(0xd97706), rgbHex(0x059669)};
};

// The colour of the part at that position of the model, in the light theme.
Rgba plotPartColour(std::size_t index);

// What a lane draws in its part's colour: the traces as they are, the voltage paler but still
// 3:1 against the plot, and the texts (title, legend, values) taken darker or lighter until
// they read at 4.5:1.
struct LaneInks {
  Rgba current;
  Rgba voltage;
  Rgba currentText;
  Rgba voltageText;
};
LaneInks laneInks(const Rgba& part, const Rgba& background);

// The box the samples are drawn in, inside a plot of that size: value labels to the left and
// right, time labels below.
struct PlotArea {
  double left = 0, top = 0, right = 0, bottom = 0;
};
PlotArea plotArea(double width, double height);

// Where a time lands across the plot, and back. `newestTMs` sits at the right edge.
double plotXOfTime(const PlotArea& area, double spanMs, double newestTMs, double tMs);
double plotTimeOfX(const PlotArea& area, double spanMs, double newestTMs, double x);

// The value text of an axis label, negative values with a sign before the unit's magnitude.
std::string plotAmpsText(double amps);
std::string plotVoltsText(double volts);

// Draws the whole plot into the box (0, 0, width, height) of `cr`.
void drawPlot(const Cairo::RefPtr<Cairo::Context>& cr, const PlotModel& model, double width,
              double height, const PlotInks& inks = {});

}  // namespace sparkbench
