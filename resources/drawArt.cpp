// Build-time generator of the program's pictures: the application icon (32, 192 and 512 pixels,
// plus a scalable SVG for the desktop) and the 64 x 64 brand mark. Both show a yellow lightning
// bolt among circuit-board traces on black; the icon sits on a rounded tile with a margin, as
// desktop icons do, while the mark fills its square (the toolbar rounds its corners).
//
// Usage: drawArt OUTPUT_DIR
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <string>

namespace {

constexpr double ART_UNITS = 64.0;  // the artwork is drawn on a 64-unit grid

struct Point {
  double x;
  double y;
};

// A trace runs from a pad at the board's edge towards the bolt, with one 45-degree bend.
struct Trace {
  Point pad;
  Point bend;
  Point end;
};

constexpr Point BOLT[] = {{38, 5}, {17, 36}, {30, 36}, {25, 59}, {47, 26}, {34, 26}, {38, 5}};

constexpr Trace TRACES[] = {
    {{6, 14}, {15, 14}, {24, 23}},  {{58, 12}, {50, 12}, {42, 20}}, {{6, 48}, {13, 48}, {20, 41}},
    {{58, 46}, {51, 46}, {41, 36}}, {{6, 31}, {14, 31}, {17, 31}},  {{58, 29}, {52, 29}, {47, 29}},
    {{44, 58}, {44, 52}, {38, 46}}, {{18, 6}, {18, 10}, {27, 19}},
};

void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -1.5708, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5708);
  cairo_arc(cr, x + r, y + h - r, r, 1.5708, 3.14159);
  cairo_arc(cr, x + r, y + r, r, 3.14159, 4.71239);
  cairo_close_path(cr);
}

void drawBoard(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // Copper traces in a dim amber, so the bolt stays the brightest thing.
  cairo_set_source_rgb(cr, 0.79, 0.54, 0.02);
  cairo_set_line_width(cr, 2.2);
  for (const Trace& t : TRACES) {
    cairo_move_to(cr, t.pad.x, t.pad.y);
    cairo_line_to(cr, t.bend.x, t.bend.y);
    cairo_line_to(cr, t.end.x, t.end.y);
    cairo_stroke(cr);
  }
  for (const Trace& t : TRACES) {
    cairo_arc(cr, t.pad.x, t.pad.y, 2.6, 0, 6.28319);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.79, 0.54, 0.02);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
  }

  // The bolt: a black keep-out around it, then the yellow shape with a lighter edge.
  cairo_move_to(cr, BOLT[0].x, BOLT[0].y);
  for (const Point& p : BOLT) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 5);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.98, 0.80, 0.08);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1.0, 0.93, 0.55);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

enum class Framing { Tile, FullSquare };

void drawArt(cairo_t* cr, double size, Framing framing) {
  cairo_scale(cr, size / ART_UNITS, size / ART_UNITS);
  if (framing == Framing::FullSquare) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    drawBoard(cr);
    return;
  }
  // Icon tile: 3 units of margin, rounded like other desktop icons.
  roundedRectangle(cr, 3, 3, 58, 58, 11);
  cairo_set_source_rgb(cr, 0.04, 0.04, 0.04);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  cairo_translate(cr, 32, 32);
  cairo_scale(cr, 0.86, 0.86);
  cairo_translate(cr, -32, -32);
  drawBoard(cr);
}

bool writePng(const std::string& path, int size, Framing framing) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  drawArt(cr, size, framing);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "drawArt: cannot write %s\n", path.c_str());
  return ok;
}

bool writeSvg(const std::string& path) {
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), ART_UNITS, ART_UNITS);
  cairo_t* cr = cairo_create(surface);
  drawArt(cr, ART_UNITS, Framing::Tile);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "drawArt: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawArt OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (int size : {32, 192, 512}) {
    ok = writePng(dir + "/sparkbench-icon-" + std::to_string(size) + ".png", size, Framing::Tile) &&
         ok;
  }
  ok = writePng(dir + "/sparkbench-mark.png", 64, Framing::FullSquare) && ok;
  ok = writeSvg(dir + "/sparkbench-icon.svg") && ok;
  return ok ? 0 : 1;
}
