/*
 * Strokes and fills the fragments from which whole symbols are assembled. Coordinates are fixed
 * numbers in the part's frame with y growing downwards, so negative y lies above the lead line.
 * Larger pieces build on smaller ones: the cell adds the polarity signs to its plates, and the
 * diode leads, contact pair and round body start from drawLeads() with the gap that fits their
 * body.
 */
#include "ui/symbolPieces.hpp"

#include <iterator>
#include <numbers>

#include "ui/canvasText.hpp"

namespace sparkbench {

void drawLeads(const CairoContext& cr, double gap) {
  cr->begin_new_path();
  cr->move_to(-40, 0);
  cr->line_to(-gap, 0);
  cr->move_to(gap, 0);
  cr->line_to(40, 0);
  cr->stroke();
}

void drawUprightSign(const CairoContext& cr, const char* text, double x, double y,
                     const TextStyle& style, const Rgba& colour, double rotation) {
  // At zero rotation the turn below would change nothing, so the text is drawn directly.
  if (rotation == 0) {
    drawText(cr, text, x, y, style, colour);
    return;
  }
  // The signs stand on an alphabetic baseline; their middle is about a third of the size above.
  const double middle = 0.35 * style.sizePx;
  cr->save();
  cr->translate(x, y - middle);
  cr->rotate(-rotation * std::numbers::pi / 180);
  drawText(cr, text, 0, middle, style, colour);
  cr->restore();
}

void drawPolaritySigns(const CairoContext& cr, const Rgba& ink, double rotation) {
  const TextStyle style{12, FontWeight::Bold};
  drawUprightSign(cr, "\u2212", -32, -24, style, ink, rotation);
  drawUprightSign(cr, "+", 32, -24, style, ink, rotation);
}

void drawCell(const CairoContext& cr, const Rgba& ink, double rotation) {
  cr->begin_new_path();
  cr->move_to(-40, 0);
  cr->line_to(-12, 0);
  cr->move_to(12, 0);
  cr->line_to(40, 0);
  cr->move_to(-12, -8);
  cr->line_to(-12, 8);
  cr->move_to(12, -16);
  cr->line_to(12, 16);
  cr->stroke();
  drawPolaritySigns(cr, ink, rotation);
}

// Flat leads reach x = -24 and 24; between them the line swings 12 either side of the axis in
// steps of 8.
void drawZigzag(const CairoContext& cr) {
  static constexpr double points[][2] = {{-40, 0},  {-24, 0}, {-24, -12}, {-16, 12},
                                         {-8, -12}, {0, 12},  {8, -12},   {16, 12},
                                         {24, -12}, {24, 0},  {40, 0}};
  cr->begin_new_path();
  cr->move_to(points[0][0], points[0][1]);
  for (std::size_t i = 1; i < std::size(points); ++i) cr->line_to(points[i][0], points[i][1]);
  cr->stroke();
}

void drawLightArrows(const CairoContext& cr) {
  // Two parallel arrows with their tips at (-6, -18) and (6, -18); both barbs of each end at the
  // tip.
  for (double t : {-6.0, 6.0}) {
    cr->begin_new_path();
    cr->move_to(t - 8, -26);
    cr->line_to(t, -18);
    cr->move_to(t - 3, -20);
    cr->line_to(t, -18);
    cr->move_to(t - 6, -21);
    cr->line_to(t, -18);
    cr->stroke();
  }
}

void drawDiodeLeads(const CairoContext& cr) {
  drawLeads(cr, 12);
  // The bar stands at x = 12, where the right lead begins and where the tip of diodeTrianglePath()
  // touches it.
  strokeLine(cr, 12, -12, 12, 12);
}

void diodeTrianglePath(const CairoContext& cr) {
  cr->begin_new_path();
  cr->move_to(-12, -12);
  cr->line_to(-12, 12);
  cr->line_to(12, 0);
  cr->close_path();
}

void drawContactPair(const CairoContext& cr) {
  // The leads run to the contact centres at x = -16 and 16, and the dots of radius 3 cover their
  // ends.
  drawLeads(cr, 16);
  cr->begin_new_path();
  circlePath(cr, -16, 0, 3);
  circlePath(cr, 16, 0, 3);
  cr->fill();
}

void drawRoundBody(const CairoContext& cr, const char* text, const Rgba& ink) {
  // The gap equals the circle's radius, so the leads stop at the rim and leave the inside free for
  // the text.
  drawLeads(cr, 18);
  cr->begin_new_path();
  circlePath(cr, 0, 0, 18);
  cr->stroke();
  drawText(cr, text, 0, 1,
           TextStyle{13, FontWeight::Bold, "sans-serif", TextAlign::Center, TextBaseline::Middle},
           ink);
}

}  // namespace sparkbench
