// Text on the canvas, laid out with Pango at absolute pixel sizes. Centred text is placed on its
// ink extents, so signs such as "−" and "♪" sit exactly where the symbol wants them whatever the
// font's side bearings are.
#pragma once

#include <cairomm/context.h>

#include <string>

#include "ui/paint.hpp"

namespace sparkbench {

enum class TextAlign { Left, Center, Right };
enum class TextBaseline { Alphabetic, Middle, Top };
enum class FontWeight { Normal, Medium, Bold };

struct TextStyle {
  double sizePx = 10;
  FontWeight weight = FontWeight::Normal;
  const char* family = "sans-serif";
  TextAlign align = TextAlign::Center;
  TextBaseline baseline = TextBaseline::Alphabetic;
};

// Fills `text` in `colour` anchored at (x, y) of the current user space. The source and the
// transform of `cr` stay as they were; the current path is cleared.
void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y,
              const TextStyle& style, const Rgba& colour);

// Adds the glyph outlines of `text` to the current path instead of filling them (for masks).
void appendTextPath(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x,
                    double y, const TextStyle& style);

// Ink and logical extents of a laid-out text, in pixels relative to its origin (top-left of the
// logical box). Exposed for tests of glyph coverage.
struct TextExtents {
  double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
  double logicalWidth = 0, logicalHeight = 0;
  double baseline = 0;
  int unknownGlyphs = 0;  // glyphs no installed font could render (drawn as boxes)
};
TextExtents measureText(const std::string& text, const TextStyle& style);

}  // namespace sparkbench
