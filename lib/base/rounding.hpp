// Rounding as the workbench and the sketches see it.
#pragma once

#include <cmath>

namespace sparkbench {

// Nearest integer, halves towards positive infinity (2.5 -> 3, -0.5 -> 0, -2.5 -> -2).
// Written with floor and a comparison because floor(x + 0.5) rounds 0.49999999999999994 up.
inline double roundHalfUp(double v) {
  const double f = std::floor(v);
  return v - f >= 0.5 ? f + 1 : f;
}

}  // namespace sparkbench
