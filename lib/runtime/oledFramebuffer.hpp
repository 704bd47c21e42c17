// The image of the simulated 128 x 64 monochrome OLED: one byte per pixel plus the text the
// sketch printed, which the canvas renders itself. A committed frame is never changed again, so
// results and snapshots share it by pointer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sparkbench {

constexpr int OLED_WIDTH = 128;
constexpr int OLED_HEIGHT = 64;

struct OledTextCommand {
  double x = 0;  // top-left corner of the text, in display pixels
  double y = 0;
  std::string text;
  double size = 1;  // a character cell is 6 x 8 pixels at size 1
  bool on = true;

  bool operator==(const OledTextCommand&) const = default;
};

struct OledFramebuffer {
  // Pixel (x, y) is byte 128 * y + x; 0 dark, 1 lit.
  std::array<std::uint8_t, OLED_WIDTH * OLED_HEIGHT> pixels{};
  std::vector<OledTextCommand> textCommands;

  bool operator==(const OledFramebuffer&) const = default;
};

using OledFramebufferPtr = std::shared_ptr<const OledFramebuffer>;

// Drawing on a framebuffer that has not been handed out yet. Coordinates and sizes are the
// sketch's numbers, unconverted; positions round to the nearest pixel with halves going up.
// Points outside the display are dropped, and a figure reaching far outside it (a million by a
// million fill, a huge radius) still returns at once. No function reports an error.
OledFramebuffer createOledFramebuffer();
void clearOledFramebuffer(OledFramebuffer& fb);
// A new, independent framebuffer (pixels and text commands copied), ready to be committed.
OledFramebufferPtr cloneOledFramebuffer(const OledFramebuffer& fb);

void setOledPixel(OledFramebuffer& fb, double x, double y, bool on);
// Bresenham over all eight directions, both ends included. A line with an end that is not a
// finite number, or beyond +-2^60, draws nothing.
void drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1, bool on);
void drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on);
// Width and height count from the rounded corner: a width of 2.5 fills three columns. An
// infinite width or height fills to the display's edge.
void fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on);
// Midpoint circle outline; the radius is used unrounded. A radius that is negative, NaN or
// infinite draws nothing.
void drawOledCircle(OledFramebuffer& fb, double x0, double y0, double r, bool on);

// Number of lit pixels (tests and the canvas's blank check).
int countLitOledPixels(const OledFramebuffer& fb);

}  // namespace sparkbench
