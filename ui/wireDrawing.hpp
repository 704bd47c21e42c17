// Wires on the canvas and the dots that show the current flowing along them.
#pragma once

#include <cairomm/context.h>

#include <vector>

#include "ui/paint.hpp"

namespace sparkbench {

struct CanvasPoint {
  double x = 0;
  double y = 0;
};

enum class WireStyle { Solid, Dashed };

void drawWire(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint from, CanvasPoint to,
              WireStyle style = WireStyle::Solid, const Rgba& colour = WIRE_COLOR);
// The same along a path of straight pieces, `width` pixels wide.
void drawWire(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<CanvasPoint>& path,
              WireStyle style, const Rgba& colour, double width = 2);

// Dots 24 px apart that move from `from` towards `to` for a positive current (the other way for
// a negative one), faster with more current up to 220 px/s at 50 mA.
void drawCurrentFlow(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint from, CanvasPoint to,
                     double current, double time);

// The same along a path of straight pieces, the dots evenly spaced over its whole length.
void drawCurrentFlow(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<CanvasPoint>& path,
                     double current, double time);

// Distance of the first dot from `from` at `time`: in [0, 24).
double flowOffset(double current, double time);

// Whether drawCurrentFlow draws dots on this wire, which then move from frame to frame.
bool currentFlowShows(CanvasPoint from, CanvasPoint to, double current);

}  // namespace sparkbench
