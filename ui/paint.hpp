// Colours of the canvas drawing and a few cairo helpers shared by the symbol routines.
#pragma once

#include <cairomm/context.h>

#include <cstdint>
#include <string>

namespace sparkbench {

struct Rgba {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
};

constexpr Rgba rgbHex(std::uint32_t hex) {
  return Rgba{((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, 1};
}

// The canvas colours of the light theme. The dark themes bring their own symbol, marker, label
// and wire colours (CanvasInks below), so strokes and text stay readable on a dark canvas.
inline constexpr Rgba SYMBOL_COLOR = rgbHex(0x1f2937);
inline constexpr Rgba SELECTED_COLOR = rgbHex(0x3b82f6);
inline constexpr Rgba MINUS_PIN_COLOR = rgbHex(0xdc2626);
inline constexpr Rgba PLUS_PIN_COLOR = rgbHex(0x059669);
inline constexpr Rgba BROKEN_COLOR = rgbHex(0xdc2626);
inline constexpr Rgba LABEL_COLOR = rgbHex(0x6b7280);
inline constexpr Rgba WIRE_COLOR = rgbHex(0x374151);
inline constexpr Rgba FLOW_COLOR = rgbHex(0xf97316);
inline constexpr Rgba BUZZER_GLOW_COLOR = rgbHex(0xf59e0b);
inline constexpr Rgba OLED_SCREEN_COLOR = rgbHex(0x0b1220);
inline constexpr Rgba OLED_LIT_COLOR = rgbHex(0x7dd3fc);
inline constexpr Rgba RGB_GLOW_COLOR = rgbHex(0xa855f7);

// WCAG relative luminance and contrast ratio (1 to 21) of two opaque colours.
double relativeLuminance(const Rgba& c);
double contrastRatio(const Rgba& a, const Rgba& b);

// The theme-dependent colours of the canvas drawing.
struct CanvasInks {
  Rgba symbol = SYMBOL_COLOR;
  Rgba selected = SELECTED_COLOR;
  Rgba minusPin = MINUS_PIN_COLOR;
  Rgba plusPin = PLUS_PIN_COLOR;
  Rgba broken = BROKEN_COLOR;
  Rgba label = LABEL_COLOR;
  Rgba wire = WIRE_COLOR;
  Rgba background = rgbHex(0xffffff);  // the canvas background the parts are drawn on
  // Names these colours in the symbol cache: empty for the light colours.
  std::string cacheKey;
};

// The light colours, for drawing without a theme.
const CanvasInks& lightCanvasInks();

// Sets the cache key of `inks` from its colours.
void updateCacheKey(CanvasInks& inks);

inline void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

inline void strokeLine(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1,
                       double y1) {
  cr->move_to(x0, y0);
  cr->line_to(x1, y1);
  cr->stroke();
}

inline void circlePath(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double r) {
  cr->begin_new_sub_path();
  cr->arc(cx, cy, r, 0, 2 * 3.14159265358979323846);
  cr->close_path();
}

// Whether user space is device space moved by whole pixels, so an image copied at a whole
// user coordinate lands exactly on device pixels.
bool isPixelAligned(const Cairo::RefPtr<Cairo::Context>& cr);

// Parses "#rgb" or "#rrggbb"; false for anything else.
bool parseColour(const std::string& text, Rgba& out);

}  // namespace sparkbench
