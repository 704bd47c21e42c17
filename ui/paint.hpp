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

// Symbol colours are fixed; the theme only changes the canvas background and the grid.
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
