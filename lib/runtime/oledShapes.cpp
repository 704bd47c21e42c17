// The graphics library's filled and rounded figures, drawn onto a framebuffer.
#include <algorithm>
#include <array>
#include <cmath>

#include "lib/base/rounding.hpp"
#include "lib/runtime/oledFramebuffer.hpp"

namespace sparkbench {

namespace {

// Radii beyond this draw like this one: every visible point of a larger arc lies this far out.
constexpr double RADIUS_LIMIT = 4096;

// Lights the columns from `left` to `right` (both included, in any order) of one row.
std::uint64_t span(OledFramebuffer& fb, double row, double left, double right, bool on) {
  if (left > right) std::swap(left, right);
  return fillOledRect(fb, left, row, right - left + 1, 1, on);
}

bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The rows of the display between `top` and `bottom`, both included.
double firstRow(double top) {
  return std::max(top, 0.0);
}
double lastRow(double bottom) {
  return std::min(bottom, static_cast<double>(OLED_HEIGHT - 1));
}

}  // namespace

std::uint64_t fillOledCircle(OledFramebuffer& fb, double x0, double y0, double r, bool on) {
  const double cx = roundHalfUp(x0);
  const double cy = roundHalfUp(y0);
  if (!finite({cx, cy, r}) || r < 0) return 1;
  r = std::min(std::floor(r), RADIUS_LIMIT * 64);
  std::uint64_t work = 1;
  for (double row = firstRow(cy - r); row <= lastRow(cy + r); row += 1) {
    const double dy = row - cy;
    const double half = std::floor(std::sqrt(std::max(0.0, r * r - dy * dy)) + 0.5);
    work += span(fb, row, cx - half, cx + half, on);
  }
  return work;
}

std::uint64_t drawOledTriangle(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                               double x2, double y2, bool on) {
  return drawOledLine(fb, x0, y0, x1, y1, on) + drawOledLine(fb, x1, y1, x2, y2, on) +
         drawOledLine(fb, x2, y2, x0, y0, on);
}

std::uint64_t fillOledTriangle(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                               double x2, double y2, bool on) {
  std::array<std::array<double, 2>, 3> p = {{{roundHalfUp(x0), roundHalfUp(y0)},
                                             {roundHalfUp(x1), roundHalfUp(y1)},
                                             {roundHalfUp(x2), roundHalfUp(y2)}}};
  for (const auto& point : p) {
    if (!finite({point[0], point[1]}) || std::abs(point[0]) > 1e15 || std::abs(point[1]) > 1e15) {
      return 1;
    }
  }
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  const double top = p[0][1], bottom = p[2][1];
  std::uint64_t work = 1;
  // The x where the edge from a to b crosses `row`, for a row within the edge's height.
  auto crossing = [](const std::array<double, 2>& a, const std::array<double, 2>& b, double row) {
    if (b[1] == a[1]) return a[0];
    return a[0] + (b[0] - a[0]) * (row - a[1]) / (b[1] - a[1]);
  };
  for (double row = firstRow(top); row <= lastRow(bottom); row += 1) {
    const double longEdge = crossing(p[0], p[2], row);
    const double shortEdge = row < p[1][1] ? crossing(p[0], p[1], row) : crossing(p[1], p[2], row);
    work += span(fb, row, std::round(longEdge), std::round(shortEdge), on);
  }
  return work + drawOledTriangle(fb, x0, y0, x1, y1, x2, y2, on);
}

std::uint64_t drawOledRoundRect(OledFramebuffer& fb, double x, double y, double w, double h,
                                double r, bool on) {
  x = roundHalfUp(x);
  y = roundHalfUp(y);
  if (!finite({x, y, w, h, r}) || w <= 0 || h <= 0) return 1;
  r = std::clamp(std::floor(r), 0.0,
                 std::min({std::floor(w / 2), std::floor(h / 2), RADIUS_LIMIT}));
  const double right = x + w - 1, bottom = y + h - 1;
  std::uint64_t work = drawOledLine(fb, x + r, y, right - r, y, on) +
                       drawOledLine(fb, x + r, bottom, right - r, bottom, on) +
                       drawOledLine(fb, x, y + r, x, bottom - r, on) +
                       drawOledLine(fb, right, y + r, right, bottom - r, on);
  // The four quarter circles of the corners, by the midpoint walk.
  double px = r, py = 0, d = 1 - r;
  while (px >= py) {
    const double xs[2][2] = {{px, py}, {py, px}};
    for (const auto& o : xs) {
      setOledPixel(fb, right - r + o[0], bottom - r + o[1], on);
      setOledPixel(fb, x + r - o[0], bottom - r + o[1], on);
      setOledPixel(fb, right - r + o[0], y + r - o[1], on);
      setOledPixel(fb, x + r - o[0], y + r - o[1], on);
    }
    work += 8;
    py += 1;
    if (d < 0) {
      d += 2 * py + 1;
    } else {
      px -= 1;
      d += 2 * (py - px) + 1;
    }
  }
  return work;
}

std::uint64_t fillOledRoundRect(OledFramebuffer& fb, double x, double y, double w, double h,
                                double r, bool on) {
  x = roundHalfUp(x);
  y = roundHalfUp(y);
  if (!finite({x, y, w, h, r}) || w <= 0 || h <= 0) return 1;
  r = std::clamp(std::floor(r), 0.0,
                 std::min({std::floor(w / 2), std::floor(h / 2), RADIUS_LIMIT}));
  const double right = x + w - 1, bottom = y + h - 1;
  std::uint64_t work = 1;
  for (double row = firstRow(y); row <= lastRow(bottom); row += 1) {
    // Rows within a corner's height are cut in by the corner's circle.
    double inset = 0;
    const double dy = row < y + r ? y + r - row : row > bottom - r ? row - (bottom - r) : 0;
    if (dy > 0) inset = r - std::floor(std::sqrt(std::max(0.0, r * r - dy * dy)) + 0.5);
    work += span(fb, row, x + inset, right - inset, on);
  }
  return work;
}

}  // namespace sparkbench
