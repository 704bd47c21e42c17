/*
 * Draws shapes into new framebuffers and compares the lit pixels, gathered as a set of
 * coordinates, with what is expected. Small shapes are checked against listed pixels, while random
 * lines and large circles are checked against plain step-by-step walks that set each point through
 * setOledPixel and let it drop those outside. Text is kept as commands beside the pixels, so the
 * later tests check separately how a command is cut to the screen and how the stored list stays
 * within its limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "lib/runtime/oledFramebuffer.hpp"

namespace sparkbench {
namespace {

using Points = std::set<std::pair<int, int>>;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Rows lie one after another, so (1, 1) is index 129 on the 128-pixel-wide display. Returning a
// set makes comparisons ignore drawing order and pixels lit twice.
Points litPixels(const OledFramebuffer& fb) {
  Points out;
  for (int y = 0; y < OLED_HEIGHT; ++y) {
    for (int x = 0; x < OLED_WIDTH; ++x) {
      if (fb.pixels[static_cast<std::size_t>(y * OLED_WIDTH + x)] != 0) out.insert({x, y});
    }
  }
  return out;
}

// Halves go up, towards positive infinity: 2.5 gives 3 and -0.5 gives 0, where std::round would
// give -1. The pixel cases below expect the same rounding.
double nearest(double v) {
  const double f = std::floor(v);
  return v - f >= 0.5 ? f + 1 : f;
}

// The point-by-point definitions, walked naively: the reference that the clipped versions must
// reproduce exactly inside the display.
void referenceLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1) {
  long long a = static_cast<long long>(nearest(x0)), b = static_cast<long long>(nearest(y0));
  const long long c = static_cast<long long>(nearest(x1)), d = static_cast<long long>(nearest(y1));
  const long long dx = std::llabs(c - a), dy = -std::llabs(d - b);
  const long long sx = a < c ? 1 : -1, sy = b < d ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    setOledPixel(fb, static_cast<double>(a), static_cast<double>(b), true);
    // Testing after the pixel is set lights the end point too, and lights one pixel when both ends
    // round to the same place.
    if (a == c && b == d) break;
    // Both tests must use the error from before either step, so it is saved first; when both hold,
    // the step is diagonal. From (0, 0) to (3, 1) err starts at 2, and the saved values 4, 2 and 6
    // give a step right, a diagonal step and a step right, lighting (0, 0), (1, 0), (2, 1) and (3,
    // 1).
    const long long e2 = 2 * err;
    if (e2 >= dy) err += dy, a += sx;
    if (e2 <= dx) err += dx, b += sy;
  }
}

void referenceCircle(OledFramebuffer& fb, double x0, double y0, double r) {
  const double cx = nearest(x0), cy = nearest(y0);
  // Only the centre is rounded here; x keeps the fraction of r, and setOledPixel rounds the sums.
  // A negative r fails the loop condition at once and draws nothing. With r = 2, d starts at -1
  // and becomes 2 after the first round, so two rounds light 4 and then 8 pixels before y passes
  // x.
  double x = r, y = 0, d = 1 - r;
  while (x >= y) {
    for (auto [px, py] : {std::pair{cx + x, cy + y},
                          {cx + y, cy + x},
                          {cx - y, cy + x},
                          {cx - x, cy + y},
                          {cx - x, cy - y},
                          {cx - y, cy - x},
                          {cx + y, cy - x},
                          {cx + x, cy - y}}) {
      setOledPixel(fb, px, py, true);
    }
    y += 1;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      // x shrinks first because the new term of d uses the new x.
      x -= 1;
      d += 2 * (y - x) + 1;
    }
  }
}

TEST(OledPrimitives, LightTheListedPixels) {
  struct Case {
    const char* name;
    void (*draw)(OledFramebuffer&);
    Points expected;
  };
  const Case cases[] = {
      {"circle r2",
       [](OledFramebuffer& fb) { drawOledCircle(fb, 10, 10, 2, true); },
       {{8, 9},
        {8, 10},
        {8, 11},
        {9, 8},
        {9, 12},
        {10, 8},
        {10, 12},
        {11, 8},
        {11, 12},
        {12, 9},
        {12, 10},
        {12, 11}}},
      {"circle r0 lights the centre",
       [](OledFramebuffer& fb) { drawOledCircle(fb, 5, 5, 0, true); },
       {{5, 5}}},
      {"circle r1 lights the neighbours",
       [](OledFramebuffer& fb) { drawOledCircle(fb, 5, 5, 1, true); },
       {{4, 5}, {6, 5}, {5, 4}, {5, 6}}},
      {"circle negative radius",
       [](OledFramebuffer& fb) { drawOledCircle(fb, 5, 5, -1, true); },
       {}},
      {"pixel bottom-right",
       [](OledFramebuffer& fb) { setOledPixel(fb, 127.4, 63.4, true); },
       {{127, 63}}},
      {"pixel rounds out", [](OledFramebuffer& fb) { setOledPixel(fb, 127.5, 0, true); }, {}},
      {"pixel rounds in", [](OledFramebuffer& fb) { setOledPixel(fb, -0.5, 0, true); }, {{0, 0}}},
      {"pixel NaN", [](OledFramebuffer& fb) { setOledPixel(fb, NaN, 0, true); }, {}},
      {"line shallow",
       [](OledFramebuffer& fb) { drawOledLine(fb, 0, 0, 3, 1, true); },
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"line steep",
       [](OledFramebuffer& fb) { drawOledLine(fb, 0, 0, 1, 3, true); },
       {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"line one point",
       [](OledFramebuffer& fb) { drawOledLine(fb, 4, 4, 4.2, 3.8, true); },
       {{4, 4}}},
      {"fill half-pixel offset",
       [](OledFramebuffer& fb) { fillOledRect(fb, 1.5, 0, 2, 1, true); },
       {{2, 0}, {3, 0}}},
      {"fill width 2.5",
       [](OledFramebuffer& fb) { fillOledRect(fb, 0, 0, 2.5, 1, true); },
       {{0, 0}, {1, 0}, {2, 0}}},
      {"fill zero width", [](OledFramebuffer& fb) { fillOledRect(fb, 0, 0, 0, 5, true); }, {}},
      {"rect 1x1", [](OledFramebuffer& fb) { drawOledRect(fb, 3, 3, 1, 1, true); }, {{3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OledFramebuffer fb = createOledFramebuffer();
    c.draw(fb);
    EXPECT_EQ(litPixels(fb), c.expected);
  }
}

TEST(OledPrimitives, HalfRadiusMovesTheFarSideOut) {
  OledFramebuffer fb = createOledFramebuffer();
  // The far side is at 12.5, which rounds up to 13, while the near side at 7.5 rounds to 8, so the
  // circle reaches further on one side of its centre.
  drawOledCircle(fb, 10, 10, 2.5, true);
  const Points lit = litPixels(fb);
  EXPECT_TRUE(lit.count({13, 10}));
  EXPECT_TRUE(lit.count({10, 13}));
  EXPECT_TRUE(lit.count({8, 10}));  // 7.5 rounds up to 8
  EXPECT_FALSE(lit.count({12, 10}));
}

TEST(OledPrimitives, BorderFillClearAndDarkDrawing) {
  OledFramebuffer fb = createOledFramebuffer();
  drawOledRect(fb, 0, 0, 128, 64, true);
  // Top and bottom rows hold 128 pixels each; the sides add 62 each, as their corners are already
  // counted: 380 in all.
  EXPECT_EQ(countLitOledPixels(fb), 2 * 128 + 2 * 62);
  EXPECT_EQ(fb.pixels[128 * 1 + 1], 0);

  fillOledRect(fb, 0, 0, 128, 64, true);
  EXPECT_EQ(countLitOledPixels(fb), 8192);
  drawOledLine(fb, 0, 0, 127, 0, false);
  EXPECT_EQ(countLitOledPixels(fb), 8192 - 128);

  fb.textCommands.push_back({1, 2, "hi", 1, true});
  clearOledFramebuffer(fb);
  EXPECT_EQ(countLitOledPixels(fb), 0);
  EXPECT_TRUE(fb.textCommands.empty());
}

TEST(OledPrimitives, CloneIsIndependent) {
  OledFramebuffer fb = createOledFramebuffer();
  setOledPixel(fb, 1, 1, true);
  fb.textCommands.push_back({0, 0, "a", 1, true});
  // Both the pixels and the text list are changed after the copy, so a clone that shared either
  // would fail.
  const OledFramebufferPtr copy = cloneOledFramebuffer(fb);
  setOledPixel(fb, 2, 2, true);
  fb.textCommands[0].text = "changed";
  EXPECT_EQ(countLitOledPixels(*copy), 1);
  EXPECT_EQ(copy->textCommands.at(0).text, "a");
}

TEST(OledPrimitives, FarFiguresReturnPromptlyAndClip) {
  OledFramebuffer fb = createOledFramebuffer();
  fillOledRect(fb, -500000, -500000, 1e6, 1e6, true);
  EXPECT_EQ(countLitOledPixels(fb), 8192);
  clearOledFramebuffer(fb);
  fillOledRect(fb, 120, 60, INF, INF, true);  // to the edge
  EXPECT_EQ(countLitOledPixels(fb), 8 * 4);
  clearOledFramebuffer(fb);
  for (double bad : {NaN, INF, -INF}) {
    fillOledRect(fb, bad, 0, 10, 10, true);
    // An infinite width is valid and fills to the edge, as checked above, so for INF the width
    // becomes NaN; negative infinity and NaN must draw nothing.
    fillOledRect(fb, 0, 0, bad == INF ? NaN : bad, 10, true);
    drawOledCircle(fb, 64, 32, bad, true);
    drawOledCircle(fb, bad, 32, 5, true);
    drawOledLine(fb, 0, 0, bad, 5, true);
    drawOledLine(fb, bad, 0, 5, 5, true);
  }
  EXPECT_EQ(countLitOledPixels(fb), 0);
  // Walking this line point by point would take 2e15 steps, so the test finishes only if the line
  // is clipped first; row 10 then has its 128 pixels.
  drawOledLine(fb, -1e15, 10, 1e15, 10, true);
  EXPECT_EQ(countLitOledPixels(fb), 128);
  clearOledFramebuffer(fb);
  // The top of this circle is at row 32, and 64 columns away it has dropped only 64 * 64 / 2e7,
  // about 0.0002 pixels, so it crosses the display as a nearly flat line.
  drawOledCircle(fb, 64, 1e7 + 32, 1e7, true);  // an arc through the display
  EXPECT_GT(countLitOledPixels(fb), 100);
}

// The clipped line must match the naive walk exactly, including lines that start and end far
// outside the display.
TEST(OledPrimitives, ClippedLineMatchesTheWalk) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-400, 500);
  for (int i = 0; i < 3000; ++i) {
    const double x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    OledFramebuffer fast = createOledFramebuffer(), slow = createOledFramebuffer();
    drawOledLine(fast, x0, y0, x1, y1, true);
    referenceLine(slow, x0, y0, x1, y1);
    ASSERT_EQ(litPixels(fast), litPixels(slow)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

TEST(OledPrimitives, LargeCirclesMatchTheWalk) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  for (double r : {1024.5, 1100.0, 1500.25, 2047.0, 5000.0, 33333.3, 100000.0}) {
    for (int i = 0; i < 12; ++i) {
      const double t = angle(rng);
      // The centre lies r - 3 + i from (64, 32), so the outline passes close to the middle of the
      // display: 3 pixels beyond it for i = 0 and 8 short of it for i = 11. Centres picked without
      // regard to r would often miss the display and compare two empty sets.
      const double cx = 64 + (r - 3 + i) * std::cos(t), cy = 32 + (r - 3 + i) * std::sin(t);
      OledFramebuffer fast = createOledFramebuffer(), slow = createOledFramebuffer();
      drawOledCircle(fast, cx, cy, r, true);
      referenceCircle(slow, cx, cy, r);
      ASSERT_EQ(litPixels(fast), litPixels(slow)) << "r=" << r << " centre " << cx << "," << cy;
    }
  }
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// Texts are cut to what the canvas can draw on the screen; nothing it draws there changes.
TEST(OledText, CutToTheScreen) {
  struct Case {
    const char* name;
    OledTextCommand command;
    bool shows;
    OledTextCommand kept;  // when it shows
  };
  const std::string hundred(100, 'a');
  // Starting at 100, 28 pixels remain and 7 characters are kept. Far to the left, whole characters
  // are dropped and x moves with them: 125 fewer characters at 6 pixels each take -1006 to -256,
  // so the rest stays where it would have been drawn.
  const Case cases[] = {
      {"on screen", {10, 20, "Hi", 2, true}, true, {10, 20, "Hi", 2, true}},
      {"starts left of the screen", {-10, 0, "Hello", 1, true}, true, {-10, 0, "Hello", 1, true}},
      {"runs past the right edge", {100, 0, hundred, 1, true}, true, {100, 0, "aaaaaaa", 1, true}},
      {"cut at a character",
       {124, 0, "\xC3\xA9\xC3\xA9\xC3\xA9", 1, true},
       true,
       {124, 0, "\xC3\xA9", 1, true}},
      {"right of the screen", {128, 0, "x", 1, true}, false, {}},
      {"below the screen", {0, 64, "x", 1, true}, false, {}},
      {"above the screen", {0, -16, "x", 1, true}, false, {}},
      {"reaching down into the screen", {0, -15, "x", 1, true}, true, {0, -15, "x", 1, true}},
      {"ends before the screen", {-1000, 0, "abc", 1, true}, false, {}},
      {"empty", {0, 0, "", 1, true}, false, {}},
      {"position not a number", {NaN, 0, "x", 1, true}, false, {}},
      {"infinite position", {0, -INF, "x", 1, true}, false, {}},
      {"far left loses whole cells",
       {-1006, 0, std::string(200, 'b') + "XYZ", 1, true},
       true,
       {-256, 0, std::string(75, 'b') + "XYZ", 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OledTextCommand command = c.command;
    EXPECT_EQ(fitOledTextToScreen(command), c.shows);
    if (c.shows) {
      EXPECT_EQ(command, c.kept);
    }
  }
}

TEST(OledText, DraftKeepsTheNewestTextWithinItsLimits) {
  OledFramebuffer fb = createOledFramebuffer();
  for (int i = 0; i < 10000; ++i) appendOledText(fb, 200, 0, 1, true, "off screen");
  EXPECT_TRUE(fb.textCommands.empty());
  for (int i = 0; i < 10000; ++i) appendOledText(fb, 0, 0, 1, true, std::to_string(i));
  ASSERT_FALSE(fb.textCommands.empty());
  EXPECT_LE(fb.textCommands.size(), OLED_TEXT_COMMAND_LIMIT);
  EXPECT_EQ(fb.textCommands.back().text, "9999");
  const std::string wide(40, 'w');
  // These start off screen, but 40 characters of 6 pixels reach from -200 to 40, so they do show
  // and count towards the byte limit.
  for (int i = 0; i < 1000; ++i) appendOledText(fb, -200, 0, 1, true, wide);
  std::size_t bytes = 0;
  for (const OledTextCommand& c : fb.textCommands) bytes += c.text.size();
  EXPECT_LE(bytes, OLED_TEXT_BYTE_LIMIT);
}

}  // namespace
}  // namespace sparkbench
