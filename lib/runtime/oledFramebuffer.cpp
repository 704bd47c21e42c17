#include "lib/runtime/oledFramebuffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/base/rounding.hpp"

namespace sparkbench {

namespace {

__extension__ typedef __int128 Wide;

void putPixel(OledFramebuffer& fb, std::int64_t x, std::int64_t y, bool on) {
  if (x < 0 || x >= OLED_WIDTH || y < 0 || y >= OLED_HEIGHT) return;
  fb.pixels[static_cast<std::size_t>(y * OLED_WIDTH + x)] = on ? 1 : 0;
}

constexpr double LINE_COORDINATE_LIMIT = 1152921504606846976.0;  // 2^60

// Steps of one turn of the circle walk (eight points through rounding), and of finding the
// walk's state at a row of a large circle.
constexpr std::uint64_t CIRCLE_TURN_STEPS = 32;
constexpr std::uint64_t CIRCLE_ROW_SEARCH_STEPS = 512;

// The circle of the plain midpoint walk, for radii whose walk is short.
std::uint64_t circleByWalk(OledFramebuffer& fb, double cx, double cy, double r, bool on) {
  std::uint64_t points = 0;
  double x = r;
  double y = 0;
  double d = 1 - r;
  // Rows and columns that can hold a visible point: every one of the eight points has one
  // coordinate at a distance y from the centre, so y must reach the display from there.
  const double yLimit = std::max({std::abs(cx), std::abs(cx - (OLED_WIDTH - 1)), std::abs(cy),
                                  std::abs(cy - (OLED_HEIGHT - 1))}) +
                        1;
  while (x >= y) {
    points += CIRCLE_TURN_STEPS;
    if (y <= yLimit) {
      setOledPixel(fb, cx + x, cy + y, on);
      setOledPixel(fb, cx + y, cy + x, on);
      setOledPixel(fb, cx - y, cy + x, on);
      setOledPixel(fb, cx - x, cy + y, on);
      setOledPixel(fb, cx - x, cy - y, on);
      setOledPixel(fb, cx - y, cy - x, on);
      setOledPixel(fb, cx + y, cy - x, on);
      setOledPixel(fb, cx + x, cy - y, on);
    }
    y += 1;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      x -= 1;
      d += 2 * (y - x) + 1;
    }
  }
  return points;
}

// The same circle for large radii: only the rows y whose points can reach the display are
// visited. The walk's state at a row is a function of the row: x has stepped down once for each
// j with (r - j - 1/2)^2 >= r^2 + 1/4 - y^2, and d is (y+1)^2 + (x - 1/2)^2 - r^2 - 1/4.
std::uint64_t circleBySkipping(OledFramebuffer& fb, double cx, double cy, double r, bool on) {
  using L = long double;
  std::uint64_t points = 0;
  const L rr = r;
  auto decrementsBefore = [&](L y) -> L {
    const L t = rr * rr + 0.25L - y * y;
    auto holds = [&](L j) {
      const L v = rr - j - 0.5L;
      return v >= 0 && v * v >= t;
    };
    L count = t <= 0 ? std::floor(rr - 0.5L) + 1 : std::floor(rr - 0.5L - std::sqrt(t)) + 1;
    if (count < 0) count = 0;
    while (count > 0 && !holds(count - 1)) count -= 1;
    while (holds(count)) count += 1;
    return count;
  };
  // Candidate rows: the four ranges of y that put cx +- y or cy +- y on the display.
  struct Range {
    double from, to;
  };
  const Range ranges[4] = {{-cx - 1, OLED_WIDTH - cx},
                           {cx - OLED_WIDTH, cx + 1},
                           {-cy - 1, OLED_HEIGHT - cy},
                           {cy - OLED_HEIGHT, cy + 1}};
  double lastDone = -1;  // rows up to here have been drawn
  double starts[4];
  int order[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) starts[i] = std::max(0.0, std::floor(ranges[i].from));
  std::sort(order, order + 4, [&](int a, int b) { return starts[a] < starts[b]; });
  for (int i : order) {
    double y = std::max(starts[i], lastDone + 1);
    const double end = std::ceil(ranges[i].to);
    if (y > end) continue;
    points += CIRCLE_ROW_SEARCH_STEPS;
    L x = rr - decrementsBefore(y);
    L d = (static_cast<L>(y) + 1) * (static_cast<L>(y) + 1) + (x - 0.5L) * (x - 0.5L) - rr * rr -
          0.25L;
    while (x >= y && y <= end) {
      points += CIRCLE_TURN_STEPS;
      const double xd = static_cast<double>(x);
      setOledPixel(fb, cx + xd, cy + y, on);
      setOledPixel(fb, cx + y, cy + xd, on);
      setOledPixel(fb, cx - y, cy + xd, on);
      setOledPixel(fb, cx - xd, cy + y, on);
      setOledPixel(fb, cx - xd, cy - y, on);
      setOledPixel(fb, cx - y, cy - xd, on);
      setOledPixel(fb, cx + y, cy - xd, on);
      setOledPixel(fb, cx + xd, cy - y, on);
      lastDone = y;
      y += 1;
      if (d < 0) {
        d += 2 * static_cast<L>(y) + 1;
      } else {
        x -= 1;
        d += 2 * (static_cast<L>(y) - x) + 1;
      }
    }
    lastDone = std::max(lastDone, std::min(end, y - 1));
  }
  return points;
}

constexpr double CIRCLE_WALK_RADIUS_LIMIT = 1024;

// The em of a text's face in display pixels, as the canvas sizes it.
double textEm(double size) {
  const double em = 8 * size;
  if (!(em >= 8)) return 8;  // also NaN
  return std::min(em, 512.0);
}

// Texts starting further left than this lose their leading characters in whole cells.
constexpr double FAR_LEFT = -2.0 * OLED_WIDTH;

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of character `index` of the text, or its size when it has fewer.
std::size_t offsetOfCharacter(std::string_view text, double index) {
  std::size_t i = 0;
  for (double n = 0; n < index && i < text.size(); n += 1) {
    ++i;
    while (i < text.size() && isContinuationByte(text[i])) ++i;
  }
  return i;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += isContinuationByte(c) ? 0 : 1;
  return count;
}

// The part of a text that can appear on the display, with its new left edge.
struct VisibleText {
  bool shows = false;
  double x = 0;
  std::string_view text;
};

VisibleText visibleText(double x, double y, double size, std::string_view text) {
  VisibleText out;
  if (!std::isfinite(x) || !std::isfinite(y) || text.empty()) return out;
  const double em = textEm(size);
  if (y >= OLED_HEIGHT || y + 2 * em <= 0 || x >= OLED_WIDTH) return out;
  const double cell = 6 * size;
  if (x < FAR_LEFT && std::isfinite(cell) && cell > 0) {
    const double skip = std::floor((FAR_LEFT - x) / cell);
    const std::size_t from = offsetOfCharacter(text, skip);
    if (from >= text.size()) return out;
    text.remove_prefix(from);
    x += skip * cell;
  }
  // Even at one em per character, the text ends before the screen begins.
  if (x + static_cast<double>(characterCount(text)) * em <= 0) return out;
  // Characters that start at or beyond the right edge even at half an em each.
  const double keep = std::ceil((OLED_WIDTH - x) / (em / 2));
  text = text.substr(0, offsetOfCharacter(text, keep));
  out.shows = true;
  out.x = x;
  out.text = text;
  return out;
}

}  // namespace

bool fitOledTextToScreen(OledTextCommand& command) {
  const VisibleText visible = visibleText(command.x, command.y, command.size, command.text);
  if (!visible.shows) return false;
  command.x = visible.x;
  command.text = std::string(visible.text);
  return true;
}

std::size_t appendOledText(OledFramebuffer& fb, double x, double y, double size, bool on,
                           std::string_view text) {
  const VisibleText visible = visibleText(x, y, size, text);
  if (!visible.shows) return 0;
  std::string_view kept = visible.text;
  if (kept.size() > OLED_TEXT_BYTE_LIMIT) {
    std::size_t cut = OLED_TEXT_BYTE_LIMIT;
    while (cut > 0 && isContinuationByte(kept[cut])) --cut;
    kept = kept.substr(0, cut);
  }
  auto& commands = fb.textCommands;
  commands.push_back({visible.x, y, std::string(kept), size, on});
  std::size_t bytes = 0;
  for (const OledTextCommand& c : commands) bytes += c.text.size();
  if (commands.size() > OLED_TEXT_COMMAND_LIMIT || bytes > OLED_TEXT_BYTE_LIMIT) {
    // Drop the oldest down to three quarters of both limits, so this happens rarely.
    std::size_t drop = 0;
    std::size_t count = commands.size();
    while (count - drop > 1 && (count - drop > OLED_TEXT_COMMAND_LIMIT * 3 / 4 ||
                                bytes > OLED_TEXT_BYTE_LIMIT * 3 / 4)) {
      bytes -= commands[drop].text.size();
      ++drop;
    }
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  return kept.size();
}

OledFramebuffer createOledFramebuffer() {
  return OledFramebuffer{};
}

void clearOledFramebuffer(OledFramebuffer& fb) {
  fb.pixels.fill(0);
  fb.textCommands.clear();
}

OledFramebufferPtr cloneOledFramebuffer(const OledFramebuffer& fb) {
  return std::make_shared<const OledFramebuffer>(fb);
}

void setOledPixel(OledFramebuffer& fb, double x, double y, bool on) {
  const double px = roundHalfUp(x);
  const double py = roundHalfUp(y);
  // NaN fails both comparisons and so changes nothing.
  if (!(px >= 0 && px < OLED_WIDTH && py >= 0 && py < OLED_HEIGHT)) return;
  putPixel(fb, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py), on);
}

std::uint64_t drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                           bool on) {
  const double ends[4] = {roundHalfUp(x0), roundHalfUp(y0), roundHalfUp(x1), roundHalfUp(y1)};
  for (double e : ends) {
    if (!(std::abs(e) <= LINE_COORDINATE_LIMIT)) return 1;
  }
  const auto a = static_cast<std::int64_t>(ends[0]);
  const auto b = static_cast<std::int64_t>(ends[1]);
  const auto c = static_cast<std::int64_t>(ends[2]);
  const auto d = static_cast<std::int64_t>(ends[3]);
  // The error-term walk (err = dx + dy, steps on 2err >= dy and 2err <= dx) visits, at step k
  // along the longer axis, the minor offset floor((2 * minor * k + major) / (2 * major)). That
  // closed form lets the loop run over the on-screen steps only.
  const std::int64_t dx = c >= a ? c - a : a - c;
  const std::int64_t dy = d >= b ? d - b : b - d;
  const std::int64_t sx = a < c ? 1 : -1;
  const std::int64_t sy = b < d ? 1 : -1;
  const bool xMajor = dx >= dy;
  const std::int64_t major = xMajor ? dx : dy;
  const std::int64_t minor = xMajor ? dy : dx;
  if (major == 0) {
    putPixel(fb, a, b, on);
    return 1;
  }
  // Steps k in [0, major] whose major coordinate lies on the display.
  const std::int64_t origin = xMajor ? a : b;
  const std::int64_t step = xMajor ? sx : sy;
  const std::int64_t extent = xMajor ? OLED_WIDTH : OLED_HEIGHT;
  std::int64_t kFrom = step > 0 ? -origin : origin - (extent - 1);
  std::int64_t kTo = step > 0 ? extent - 1 - origin : origin;
  kFrom = std::max<std::int64_t>(kFrom, 0);
  kTo = std::min(kTo, major);
  if (kFrom > kTo) return 1;
  // The offset at the first visible step by division, then stepped: quotient and remainder of
  // (2 * minor * k + major) / (2 * major), where the remainder grows by 2 * minor per step.
  const auto twoMajor = static_cast<std::uint64_t>(major) * 2;
  const auto twoMinor = static_cast<std::uint64_t>(minor) * 2;
  const Wide first = static_cast<Wide>(2) * minor * kFrom + major;
  auto off = static_cast<std::int64_t>(first / static_cast<Wide>(twoMajor));
  auto rest = static_cast<std::uint64_t>(first % static_cast<Wide>(twoMajor));
  for (std::int64_t k = kFrom; k <= kTo; ++k) {
    if (xMajor) {
      putPixel(fb, a + sx * k, b + sy * off, on);
    } else {
      putPixel(fb, a + sx * off, b + sy * k, on);
    }
    rest += twoMinor;
    if (rest >= twoMajor) {
      rest -= twoMajor;
      ++off;
    }
  }
  return 2 * static_cast<std::uint64_t>(kTo - kFrom + 1) + 1;
}

std::uint64_t drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on) {
  return drawOledLine(fb, x, y, x + w - 1, y, on) +
         drawOledLine(fb, x, y + h - 1, x + w - 1, y + h - 1, on) +
         drawOledLine(fb, x, y, x, y + h - 1, on) +
         drawOledLine(fb, x + w - 1, y, x + w - 1, y + h - 1, on);
}

std::uint64_t fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on) {
  const double a = roundHalfUp(x);
  const double b = roundHalfUp(y);
  if (!std::isfinite(a) || !std::isfinite(b)) return 1;
  const double colEnd = a + w;  // columns i with i < a + w
  const double rowEnd = b + h;
  // Rows and columns before the display are skipped; the sequence a, a + 1, ... reaches 0
  // exactly because a is a whole number.
  const double firstCol = std::max(a, 0.0);
  const double firstRow = std::max(b, 0.0);
  // Columns firstCol .. lastCol pass both tests `i < colEnd` and `i < OLED_WIDTH`.
  int cols = 0;
  for (double i = firstCol; i < colEnd && i < OLED_WIDTH; i += 1) ++cols;
  if (cols == 0) return 1 + static_cast<std::uint64_t>(OLED_WIDTH);  // the column count
  const auto col0 = static_cast<std::size_t>(firstCol);
  std::uint64_t rows = 0;
  for (double r = firstRow; r < rowEnd && r < OLED_HEIGHT; r += 1) {
    std::uint8_t* row = fb.pixels.data() + static_cast<std::size_t>(r) * OLED_WIDTH + col0;
    std::fill(row, row + cols, on ? 1 : 0);
    ++rows;
  }
  // Counting the columns costs a step each; a filled row is one run of bytes, 8 per step.
  return 1 + static_cast<std::uint64_t>(cols) + rows * (1 + static_cast<std::uint64_t>(cols) / 8);
}

std::uint64_t drawOledCircle(OledFramebuffer& fb, double x0, double y0, double r, bool on) {
  const double cx = roundHalfUp(x0);
  const double cy = roundHalfUp(y0);
  if (!std::isfinite(r) || r < 0) return 1;
  if (!std::isfinite(cx) || !std::isfinite(cy)) return 1;  // no pixel could be on the display
  if (r <= CIRCLE_WALK_RADIUS_LIMIT) return 1 + circleByWalk(fb, cx, cy, r, on);
  return 1 + circleBySkipping(fb, cx, cy, r, on);
}

int countLitOledPixels(const OledFramebuffer& fb) {
  return static_cast<int>(std::count(fb.pixels.begin(), fb.pixels.end(), std::uint8_t{1}));
}

}  // namespace sparkbench
