/*
 * Converts canvas colours between hex text, channels from 0 to 1, luminance and cache keys, and
 * tests whether a cairo context maps user units onto whole pixels. A cache key is a snapshot, so
 * updateCacheKey has to run again after an ink changes. It compares against the single light set
 * that lightCanvasInks builds on first use.
 */
#include "ui/paint.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sparkbench {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

double linearChannel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool sameColour(const Rgba& a, const Rgba& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void appendHex(std::string& out, const Rgba& c) {
  static constexpr char digits[] = "0123456789abcdef";
  for (double channel : {c.r, c.g, c.b, c.a}) {
    // Clamped first so the value fits two digits; 0.5 gives 127.5, rounds to 128 and is written as
    // "80".
    const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    out += digits[v >> 4];
    out += digits[v & 15];
  }
}

}  // namespace

double relativeLuminance(const Rgba& c) {
  return 0.2126 * linearChannel(c.r) + 0.7152 * linearChannel(c.g) + 0.0722 * linearChannel(c.b);
}

// The lighter colour goes on top, so argument order does not matter: black and white give 1.05 /
// 0.05 = 21.
double contrastRatio(const Rgba& a, const Rgba& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const CanvasInks& lightCanvasInks() {
  static const CanvasInks inks;
  return inks;
}

void updateCacheKey(CanvasInks& inks) {
  const CanvasInks& light = lightCanvasInks();
  const Rgba* colours[] = {&inks.symbol, &inks.selected, &inks.minusPin, &inks.plusPin,
                           &inks.broken, &inks.label,    &inks.wire,     &inks.background};
  // Must keep the order of `colours`, since the two are compared by index.
  const Rgba* lightColours[] = {&light.symbol, &light.selected, &light.minusPin, &light.plusPin,
                                &light.broken, &light.label,    &light.wire,     &light.background};
  bool allLight = true;
  for (std::size_t i = 0; i < std::size(colours); ++i) {
    allLight = allLight && sameColour(*colours[i], *lightColours[i]);
  }
  inks.cacheKey.clear();
  if (allLight) return;
  // Eight digits per colour in a fixed order, so no separators are needed.
  for (const Rgba* c : colours) appendHex(inks.cacheKey, *c);
}

bool isPixelAligned(const Cairo::RefPtr<Cairo::Context>& cr) {
  Cairo::Matrix m;
  cr->get_matrix(m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  if (m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0)) return false;
  double scaleX = 1, scaleY = 1;
  // The device scale is not part of the matrix: at scale 2 the checks above can pass while one
  // unit covers two pixels.
  cairo_surface_get_device_scale(cairo_get_target(cr->cobj()), &scaleX, &scaleY);
  return scaleX == 1 && scaleY == 1;
}

bool parseColour(const std::string& text, Rgba& out) {
  if (text.size() == 4 || text.size() == 7) {
    if (text[0] != '#') return false;
    const bool shortForm = text.size() == 4;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
      int hi = hexDigit(text[1 + (shortForm ? i : 2 * i)]);
      int lo = hexDigit(text[shortForm ? 1 + i : 2 + 2 * i]);
      if (hi < 0 || lo < 0) return false;
      // Times 17 doubles a digit: "#f80" gives 255, 136, 0, the same as "#ff8800".
      channels[i] = shortForm ? hi * 17 : hi * 16 + lo;
    }
    out = Rgba{channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1};
    return true;
  }
  return false;
}

}  // namespace sparkbench
