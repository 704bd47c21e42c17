/*
 * Draws the circuit symbol of a part from its type name, in the part's own frame with terminals at
 * x -40 and 40. drawSymbol is the way in: a type with live layers has its three layers drawn in
 * order, and any other goes through a name table to one drawing function, with a question-mark box
 * for names not in it. The functions share small path helpers and the pieces of symbolPieces.hpp,
 * and switch-like ones choose their shape with closed(). Strokes take the context's current
 * source, so the caller sets colour, line width and caps first.
 */
#include "ui/symbolShapes.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

#include "lib/records/catalogue.hpp"
#include "ui/canvasText.hpp"

namespace sparkbench {

namespace {

constexpr double PI = std::numbers::pi;

// The points form one path with a single stroke, so corners get the context's line join instead of
// two overlapping caps.
void polyline(const CairoContext& cr, std::initializer_list<std::pair<double, double>> points) {
  cr->begin_new_path();
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      cr->move_to(x, y);
    else
      cr->line_to(x, y);
    first = false;
  }
  cr->stroke();
}

void strokeRect(const CairoContext& cr, double x, double y, double w, double h) {
  cr->begin_new_path();
  cr->rectangle(x, y, w, h);
  cr->stroke();
}

void fillCircle(const CairoContext& cr, double x, double y, double r) {
  cr->begin_new_path();
  circlePath(cr, x, y, r);
  cr->fill();
}

// Angles are in radians and, with y pointing down, grow clockwise on the screen, so a range around
// 1.5 * PI bulges upwards. The new path matters because arc() would otherwise draw a line from the
// current point to the arc's start.
void strokeArc(const CairoContext& cr, double cx, double cy, double r, double from, double to) {
  cr->begin_new_path();
  cr->arc(cx, cy, r, from, to);
  cr->stroke();
}

// Drawn as the simulation sees it: closed when `closed` is true or absent.
bool closed(const SymbolContext& s) {
  return isClosed(s.component);
}

void battery(const SymbolContext& s) {
  drawCell(s.cr, s.ink, s.component.rotation);
}

void resistor(const SymbolContext& s) {
  drawZigzag(s.cr);
}

void potentiometer(const SymbolContext& s) {
  drawZigzag(s.cr);
  strokeLine(s.cr, -20, 20, 20, -20);
  s.cr->begin_new_path();
  // Both barbs start again at the tip (20, -20). Their offsets (-7, 2) and (-2, 7) mirror each
  // other about the diagonal shaft, so the head sits straight on it.
  s.cr->move_to(20, -20);
  s.cr->line_to(13, -18);
  s.cr->move_to(20, -20);
  s.cr->line_to(18, -13);
  s.cr->stroke();
}

void rheostat(const SymbolContext& s) {
  drawZigzag(s.cr);
  strokeLine(s.cr, 0, 22, 0, 6);
  s.cr->begin_new_path();
  s.cr->move_to(0, 6);
  s.cr->line_to(-4, 12);
  s.cr->move_to(0, 6);
  s.cr->line_to(4, 12);
  s.cr->stroke();
}

void photoresistor(const SymbolContext& s) {
  drawZigzag(s.cr);
  // The arc passes over the top of the zigzag, from 207 to 333 degrees, and peaks at y -22.
  strokeArc(s.cr, 0, 0, 22, 1.15 * PI, 1.85 * PI);
  drawLightArrows(s.cr);
}

void thermistor(const SymbolContext& s) {
  drawZigzag(s.cr);
  drawText(s.cr, "t\u00b0", 0, -20, TextStyle{11}, s.ink);
}

void forcesensor(const SymbolContext& s) {
  drawZigzag(s.cr);
  polyline(s.cr, {{-10, -20}, {0, -12}, {10, -20}});
}

void varistor(const SymbolContext& s) {
  drawLeads(s.cr, 16);
  s.cr->begin_new_path();
  // The unit circle becomes an ellipse 32 wide and 24 high. Cairo stores path points already
  // transformed and restore() leaves the path alone, so the shape outlives the scaling.
  s.cr->save();
  s.cr->scale(16, 12);
  s.cr->arc(0, 0, 1, 0, 2 * PI);
  s.cr->close_path();
  s.cr->restore();  // stroke in unscaled space so the line keeps its width
  s.cr->stroke();
  strokeLine(s.cr, -8, 8, 8, -8);
}

void soundsensor(const SymbolContext& s) {
  drawZigzag(s.cr);
  // The arcs share the centre (0, -18), so their tops lie at y -24, -29 and -34, like waves
  // spreading upwards.
  for (double r : {6.0, 11.0, 16.0}) strokeArc(s.cr, 0, -18, r, 1.2 * PI, 1.8 * PI);
}

void gassensor(const SymbolContext& s) {
  drawZigzag(s.cr);
  drawText(s.cr, "gas", 0, -18, TextStyle{9}, s.ink);
}

// The triangle helper only builds a path, so the stroke here is what makes it visible. The zener,
// schottky and photodiode symbols start from this one and change with it.
void diode(const SymbolContext& s) {
  drawDiodeLeads(s.cr);
  diodeTrianglePath(s.cr);
  s.cr->stroke();
}

void zener(const SymbolContext& s) {
  diode(s);
  strokeLine(s.cr, 12, -12, 16, -16);
  strokeLine(s.cr, 12, 12, 8, 16);
}

void schottky(const SymbolContext& s) {
  diode(s);
  polyline(s.cr, {{12, -12}, {16, -12}, {16, -8}});
  polyline(s.cr, {{12, 12}, {8, 12}, {8, 16}});
}

void photodiode(const SymbolContext& s) {
  diode(s);
  drawLightArrows(s.cr);
}

void switchSymbol(const SymbolContext& s) {
  drawContactPair(s.cr);
  if (closed(s))
    strokeLine(s.cr, -16, 0, 16, 0);
  else
    strokeLine(s.cr, -16, 0, 12, -14);
}

// The lever with a knob on a short handle standing up from the lever's middle, so a toggle
// never looks like a plain switch; closed, the lever lies on both contacts.
void toggle(const SymbolContext& s) {
  drawContactPair(s.cr);
  const bool on = closed(s);
  const double kx = on ? 16 : 10;
  const double ky = on ? 0 : -16;
  strokeLine(s.cr, -16, 0, kx, ky);
  // The lever runs from (-16, 0) to (kx, ky), so this is its midpoint, where the handle stands.
  const double mx = (kx - 16) / 2;
  const double my = ky / 2;
  const double length = std::hypot(kx + 16, ky);
  // The handle is the lever's direction turned a quarter and scaled to 10 units. Open, the lever
  // is (26, -16), about 30.5 long, which puts the knob near (-8.2, -16.5); closed, it is (32, 0)
  // and the knob sits at (0, -10). The length is at least 26, so the division is never by zero.
  const double hx = mx + 10 * ky / length;
  const double hy = my - 10 * (kx + 16) / length;
  strokeLine(s.cr, mx, my, hx, hy);
  fillCircle(s.cr, hx, hy, 3);
}

// A rocker's paddle: closed, it lies level and joins the two sides of the housing; open, it is
// tipped and touches neither.
void rocker(const SymbolContext& s) {
  drawLeads(s.cr, 16);
  strokeRect(s.cr, -16, -10, 32, 20);
  if (closed(s)) {
    strokeLine(s.cr, -16, 0, 16, 0);
    // The wider pen is for the paddle alone; the restore brings back the normal width for whatever
    // is drawn next.
    s.cr->save();
    s.cr->set_line_width(4);
    strokeLine(s.cr, -9, 0, 9, 0);
    s.cr->restore();
    return;
  }
  s.cr->save();
  s.cr->set_line_width(4);
  strokeLine(s.cr, -9, 5, 9, -5);
  s.cr->restore();
}

// The cap and stem carry a bridge: pressed, it rests on both contacts; released, it is lifted
// clear of them.
void pushbutton(const SymbolContext& s) {
  drawContactPair(s.cr);
  // Only the bridge moves while the cap stays at y -14, so the stem is 11 units long when pressed
  // and 5 when released.
  const double bridge = closed(s) ? -3 : -9;
  s.cr->begin_new_path();
  s.cr->move_to(-6, -14);
  s.cr->line_to(6, -14);
  s.cr->move_to(0, -14);
  s.cr->line_to(0, bridge);
  s.cr->move_to(-16, bridge);
  s.cr->line_to(16, bridge);
  s.cr->stroke();
}

void limitswitch(const SymbolContext& s) {
  drawContactPair(s.cr);
  const bool on = closed(s);
  // Height of the lever's left end, which carries the roller. Open, the lever slopes from (-16,
  // -14) down to the right contact; closed, it lies level at y -2 across both.
  const double g = on ? -2 : -14;
  strokeLine(s.cr, -16, g, 16, on ? -2 : 0);
  s.cr->begin_new_path();
  circlePath(s.cr, -16, g, 3);
  s.cr->stroke();
}

void fuse(const SymbolContext& s) {
  drawLeads(s.cr, 16);
  strokeRect(s.cr, -16, -8, 32, 16);
  if (closed(s)) {
    strokeLine(s.cr, -16, 0, 16, 0);
    return;
  }
  // A blown fuse shows a gap from x -4 to 4, with the right-hand stub bent down to (4, 6) so the
  // break is plain.
  strokeLine(s.cr, -16, 0, -4, 0);
  strokeLine(s.cr, 4, 6, 16, 0);
}

void breaker(const SymbolContext& s) {
  drawLeads(s.cr, 16);
  strokeRect(s.cr, -16, -10, 32, 20);
  if (closed(s))
    strokeLine(s.cr, -16, 0, 16, 0);
  else
    strokeLine(s.cr, -16, 0, 6, -8);
}

void reedswitch(const SymbolContext& s) {
  drawContactPair(s.cr);
  const bool on = closed(s);
  if (on)
    strokeLine(s.cr, -16, 0, 16, 0);
  else
    strokeLine(s.cr, -16, 0, 12, -10);
  // The open blade rises to y -10, so the label moves up by 8 to stay clear of it.
  drawText(s.cr, "N S", 0, on ? -14 : -22, TextStyle{9}, s.ink);
}

// Two contact strips inside the housing: the ball lying between them closes the circuit; tipped
// up into the corner it leaves the gap open.
void tiltswitch(const SymbolContext& s) {
  drawContactPair(s.cr);
  strokeRect(s.cr, -14, -12, 28, 24);
  // The strips end at x -5 and 5. With round caps on a line of width 2 they reach to -4 and 4,
  // just where a ball of radius 4 in the middle touches them.
  strokeLine(s.cr, -14, 0, -5, 0);
  strokeLine(s.cr, 5, 0, 14, 0);
  if (closed(s))
    fillCircle(s.cr, 0, 0, 4);
  else
    fillCircle(s.cr, 8, -7, 4);
}

void jumper(const SymbolContext& s) {
  // The quadratic arch through control point (0, -14), as the equivalent cubic.
  s.cr->begin_new_path();
  s.cr->move_to(-40, 0);
  s.cr->line_to(-10, 0);
  // Each cubic control point lies two thirds of the way from its end towards the quadratic one,
  // here about (-3.3, -9.3) and (3.3, -9.3). The arch therefore peaks at y -7.
  s.cr->curve_to(-10 + 20.0 / 3, -28.0 / 3, 10 - 20.0 / 3, -28.0 / 3, 10, 0);
  s.cr->line_to(40, 0);
  s.cr->stroke();
}

void ammeter(const SymbolContext& s) {
  drawRoundBody(s.cr, "A", s.ink);
}

void voltmeter(const SymbolContext& s) {
  drawRoundBody(s.cr, "V", s.ink);
}

void currentsource(const SymbolContext& s) {
  drawLeads(s.cr, 18);
  s.cr->begin_new_path();
  circlePath(s.cr, 0, 0, 18);
  s.cr->stroke();
  s.cr->begin_new_path();
  s.cr->move_to(-10, 0);
  s.cr->line_to(10, 0);
  s.cr->line_to(4, -6);
  s.cr->move_to(10, 0);
  s.cr->line_to(4, 6);
  s.cr->stroke();
  drawPolaritySigns(s.cr, s.ink, s.component.rotation);
}

void solarcell(const SymbolContext& s) {
  drawCell(s.cr, s.ink, s.component.rotation);
  s.cr->begin_new_path();
  circlePath(s.cr, 0, -16, 4);
  s.cr->stroke();
  // Six rays, 60 degrees apart, run from radius 7 to 10 around the sun's centre, leaving a gap
  // outside its circle of radius 4. The first goes from (7, -16) to (10, -16).
  for (int k = 0; k < 6; ++k) {
    const double a = k * PI / 3;
    strokeLine(s.cr, 7 * std::cos(a), -16 + 7 * std::sin(a), 10 * std::cos(a),
               -16 + 10 * std::sin(a));
  }
}

void ground(const SymbolContext& s) {
  // One stroke joins both terminals, and the ground bars hang from its middle.
  strokeLine(s.cr, -40, 0, 40, 0);
  strokeLine(s.cr, 0, 0, 0, 12);
  strokeLine(s.cr, -16, 12, 16, 12);
  strokeLine(s.cr, -11, 18, 11, 18);
  strokeLine(s.cr, -6, 24, 6, 24);
}

// A type from a hand-edited file that the catalogue does not know: plain leads and a box with a
// question mark, so the part can still be seen, selected and deleted.
void unknown(const SymbolContext& s) {
  drawLeads(s.cr, 16);
  strokeRect(s.cr, -16, -10, 32, 20);
  drawText(s.cr, "?", 0, 0,
           TextStyle{12, FontWeight::Bold, "sans-serif", TextAlign::Center, TextBaseline::Middle},
           s.ink);
}

// Built on the first call and kept for the program's life. A type for which liveSymbol returns
// layers never reaches this table, so an entry for it here would have no effect.
const std::unordered_map<std::string, SymbolFn>& symbolTable() {
  static const std::unordered_map<std::string, SymbolFn> table = {
      {"battery", battery},
      {"solarcell", solarcell},
      {"currentsource", currentsource},
      {"resistor", resistor},
      {"potentiometer", potentiometer},
      {"rheostat", rheostat},
      {"photoresistor", photoresistor},
      {"thermistor", thermistor},
      {"forcesensor", forcesensor},
      {"varistor", varistor},
      {"soundsensor", soundsensor},
      {"gassensor", gassensor},
      {"diode", diode},
      {"zener", zener},
      {"schottky", schottky},
      {"photodiode", photodiode},
      {"switch", switchSymbol},
      {"toggle", toggle},
      {"rocker", rocker},
      {"pushbutton", pushbutton},
      {"limitswitch", limitswitch},
      {"fuse", fuse},
      {"breaker", breaker},
      {"jumper", jumper},
      {"reedswitch", reedswitch},
      {"tiltswitch", tiltswitch},
      {"ammeter", ammeter},
      {"voltmeter", voltmeter},
      {"esp32", drawEsp32Symbol},
      {"ultrasonic", drawUltrasonicSymbol},
      {"ground", ground},
  };
  return table;
}

}  // namespace

void drawSymbol(const SymbolContext& s) {
  if (const LiveSymbol* layers = liveSymbol(s.component.type)) {
    // Later layers paint over earlier ones, so the order is part of the symbol. drawComponent
    // calls the layers one by one instead when the part shows live state.
    layers->under(s);
    layers->live(s);
    layers->over(s);
    return;
  }
  const auto& table = symbolTable();
  auto it = table.find(s.component.type);
  (it == table.end() ? unknown : it->second)(s);
}

}  // namespace sparkbench
