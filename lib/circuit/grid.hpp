// Placing parts on the canvas grid.
#pragma once

namespace sparkbench {

// The nearest multiple of GRID_SIZE; halves round up (towards positive infinity), so 20 gives
// 40 and -20 gives 0.
double snapToGrid(double value);

}  // namespace sparkbench
