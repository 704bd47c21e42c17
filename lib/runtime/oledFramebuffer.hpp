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

}  // namespace sparkbench
