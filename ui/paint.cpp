#include "ui/paint.hpp"

#include <cmath>

namespace sparkbench {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isPixelAligned(const Cairo::RefPtr<Cairo::Context>& cr) {
  Cairo::Matrix m;
  cr->get_matrix(m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  if (m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0)) return false;
  double scaleX = 1, scaleY = 1;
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
      channels[i] = shortForm ? hi * 17 : hi * 16 + lo;
    }
    out = Rgba{channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1};
    return true;
  }
  return false;
}

}  // namespace sparkbench
