// The strokes that several symbols share, in the part's own frame: origin at the centre,
// terminals at (-40, 0) and (40, 0), before rotation. Each piece starts its own path and uses the
// context's current source, line width, caps and joins.
#pragma once

#include <cairomm/context.h>

#include "ui/canvasText.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

using CairoContext = Cairo::RefPtr<Cairo::Context>;

// The two lead strokes from the terminals in to x = -gap and x = gap.
void drawLeads(const CairoContext& cr, double gap);
// A centred sign at (x, y) of the part's frame that stays upright on the screen: it turns about
// its own middle by -rotation (degrees), so a "−" never reads as "|".
void drawUprightSign(const CairoContext& cr, const char* text, double x, double y,
                     const TextStyle& style, const Rgba& colour, double rotation);
// Battery cell: short plate left (minus), long plate right (plus), then the signs.
void drawCell(const CairoContext& cr, const Rgba& ink, double rotation);
void drawPolaritySigns(const CairoContext& cr, const Rgba& ink, double rotation);
void drawZigzag(const CairoContext& cr);
void drawLightArrows(const CairoContext& cr);
// Leads and the cathode bar of a diode.
void drawDiodeLeads(const CairoContext& cr);
// The closed anode triangle as a path only; the caller strokes or fills it.
void diodeTrianglePath(const CairoContext& cr);
// Leads to the contacts and the two filled contact dots.
void drawContactPair(const CairoContext& cr);
// Leads, a circle of radius 18 and a bold letter in it (motor, meters, buzzer, bulb).
void drawRoundBody(const CairoContext& cr, const char* text, const Rgba& ink);

}  // namespace sparkbench
