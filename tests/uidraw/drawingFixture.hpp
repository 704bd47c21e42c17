// A white image to draw on and the pixel checks the drawing tests share.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/records/catalogue.hpp"

namespace sparkbench::testing {

// Channels run from 0 to 255 and alpha is left out. The == is exact; near() is the comparison with
// room for rounding and blending.
struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};

// Takes 0xRRGGBB: 0x3366cc gives (51, 102, 204).
inline Pixel hexPixel(std::uint32_t hex) {
  return Pixel{int(hex >> 16 & 0xff), int(hex >> 8 & 0xff), int(hex & 0xff)};
}

// The tolerance holds for each channel by itself, not for their sum: at 8, (100, 100, 100) is near
// (108, 92, 100) but not (109, 100, 100).
inline bool near(const Pixel& p, const Pixel& q, int tolerance = 8) {
  return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
         std::abs(p.b - q.b) <= tolerance;
}

inline std::string describe(const Pixel& p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

struct Canvas {
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  Cairo::RefPtr<Cairo::Context> cr;

  explicit Canvas(int width = 240, int height = 200) {
    surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    cr = Cairo::Context::create(surface);
    // A new ARGB32 surface is transparent. Painting it opaque white also means that the
    // premultiplied channels at() reads are the plain colours.
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
  }

  Pixel at(int x, int y) const {
    // Cairo may hold back drawing until the flush. Rows are a stride apart in bytes, and each
    // pixel is one native-endian word with alpha on top, so the shifts work in either byte order.
    // The position is not checked and must lie inside the image.
    surface->flush();
    const unsigned char* row = surface->get_data() + y * surface->get_stride();
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
    return Pixel{int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
  }

  bool isWhite(int x, int y) const { return near(at(x, y), Pixel{255, 255, 255}, 3); }

  // Pixels in the box [x0, x1) x [y0, y1) that satisfy the test.
  int count(int x0, int y0, int x1, int y1, const std::function<bool(const Pixel&)>& test) const {
    int n = 0;
    // Clipping the box to the image keeps at() in range; a box wholly outside counts 0.
    for (int y = std::max(0, y0); y < std::min(y1, surface->get_height()); ++y) {
      for (int x = std::max(0, x0); x < std::min(x1, surface->get_width()); ++x) {
        if (test(at(x, y))) ++n;
      }
    }
    return n;
  }

  // The tolerance is wider than near()'s own, so that partly blended edge pixels count as well.
  int countNear(int x0, int y0, int x1, int y1, const Pixel& colour, int tolerance = 40) const {
    return count(x0, y0, x1, y1, [&](const Pixel& p) { return near(p, colour, tolerance); });
  }
};

// Pixels whose channels differ by more than `tolerance` between two canvases of one size.
inline int differingPixels(const Canvas& a, const Canvas& b, int tolerance) {
  a.surface->flush();
  b.surface->flush();
  int differing = 0;
  // The size is taken from `a` alone, so `b` must not be smaller.
  for (int y = 0; y < a.surface->get_height(); ++y) {
    const auto* rowA =
        reinterpret_cast<const std::uint32_t*>(a.surface->get_data() + y * a.surface->get_stride());
    const auto* rowB =
        reinterpret_cast<const std::uint32_t*>(b.surface->get_data() + y * b.surface->get_stride());
    for (int x = 0; x < a.surface->get_width(); ++x) {
      if (rowA[x] == rowB[x]) continue;
      // Shifts 0, 8 and 16 cover blue, green and red; alpha is not compared. The break counts a
      // pixel once however many channels differ.
      for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(rowA[x] >> shift & 0xff) - int(rowB[x] >> shift & 0xff)) > tolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

inline Component makePart(const std::string& type, double x, double y, double rotation = 0) {
  Component part = *createComponent("part", type, x, y);
  part.rotation = rotation;
  // The rotation is set after the part was created, so its terminals have to be worked out again
  // to match.
  return withRecomputedTerminals(part);
}

}  // namespace sparkbench::testing
