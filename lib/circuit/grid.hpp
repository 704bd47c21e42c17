// Placing parts on the canvas grid.
#pragma once

#include "lib/base/rounding.hpp"
#include "lib/records/catalogue.hpp"

namespace sparkbench {

// The nearest multiple of GRID_SIZE; halves round up (towards positive infinity), so 20 gives
// 40 and -20 gives 0.
inline double snapToGrid(double value) {
  return roundHalfUp(value / GRID_SIZE) * GRID_SIZE;
}

}  // namespace sparkbench
