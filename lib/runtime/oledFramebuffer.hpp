// The image of the simulated 128 x 64 monochrome OLED: one byte per pixel plus the text the
// sketch printed, which the canvas renders itself. A committed frame is never changed again, so
// results and snapshots share it by pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
//
// The figures return the work they did in steps of about a nanosecond on a desktop machine,
// counted from their arguments alone, so the same on any machine: a few per point a line or
// circle visits, one per 8 pixels of a fill, at least 1. The sketch's work budget charges them.
OledFramebuffer createOledFramebuffer();
void clearOledFramebuffer(OledFramebuffer& fb);
// A new, independent framebuffer (pixels and text commands copied), ready to be committed.
OledFramebufferPtr cloneOledFramebuffer(const OledFramebuffer& fb);

void setOledPixel(OledFramebuffer& fb, double x, double y, bool on);
// Bresenham over all eight directions, both ends included. A line with an end that is not a
// finite number, or beyond +-2^60, draws nothing.
std::uint64_t drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                           bool on);
std::uint64_t drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on);
// Width and height count from the rounded corner: a width of 2.5 fills three columns. An
// infinite width or height fills to the display's edge.
std::uint64_t fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool on);
// Midpoint circle outline; the radius is used unrounded. A radius that is negative, NaN or
// infinite draws nothing.
std::uint64_t drawOledCircle(OledFramebuffer& fb, double x0, double y0, double r, bool on);

// Filled and outlined figures of the graphics library. Filled figures go row by row over the
// display's rows only, so huge ones cost no more than the screen; corner radii are limited to
// half the shorter side, as the library does.
std::uint64_t fillOledCircle(OledFramebuffer& fb, double x0, double y0, double r, bool on);
std::uint64_t drawOledTriangle(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                               double x2, double y2, bool on);
std::uint64_t fillOledTriangle(OledFramebuffer& fb, double x0, double y0, double x1, double y1,
                               double x2, double y2, bool on);
std::uint64_t drawOledRoundRect(OledFramebuffer& fb, double x, double y, double w, double h,
                                double r, bool on);
std::uint64_t fillOledRoundRect(OledFramebuffer& fb, double x, double y, double w, double h,
                                double r, bool on);

// Text a frame keeps: at most this many commands and this many bytes of text in all. Beyond
// either, the oldest commands are dropped (later text is drawn over earlier text).
inline constexpr std::size_t OLED_TEXT_COMMAND_LIMIT = 256;
inline constexpr std::size_t OLED_TEXT_BYTE_LIMIT = 4096;

// Cuts a text command to what can appear on the display: false when none of it can (it lies
// wholly outside the screen, or its position is not a finite number), else the characters that
// lie wholly beyond the right edge are dropped. The canvas draws a text of size s in a
// monospace face of 8 * s display pixels (at least 8, at most 512) whose characters advance by
// half an em to one em, so the cut keeps every character it could draw on the screen. A text
// that starts more than two screen widths left of the screen loses its leading characters in
// whole display cells (6 * s pixels), its position moving right by as much.
bool fitOledTextToScreen(OledTextCommand& command);

// Adds a text command to a draft frame: cut to the screen, dropped when nothing of it can
// show, and the oldest commands dropped beyond the limits above. Returns the bytes of text kept.
std::size_t appendOledText(OledFramebuffer& fb, double x, double y, double size, bool on,
                           std::string_view text);

// Number of lit pixels (tests and the canvas's blank check).
int countLitOledPixels(const OledFramebuffer& fb);

}  // namespace sparkbench
