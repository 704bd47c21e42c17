// How brightly each colour channel of an RGB LED is lit, as the simulation tick computes it.
#pragma once

namespace sparkbench {

struct RgbLevel {
  double r = 0;  // 0 to 1 each
  double g = 0;
  double b = 0;

  bool operator==(const RgbLevel&) const = default;
};

}  // namespace sparkbench
