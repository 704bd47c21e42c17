#include "ui/canvasPlacement.hpp"

#include <algorithm>
#include <cmath>

#include "lib/circuit/grid.hpp"

namespace sparkbench {

namespace {

// The grid coordinate nearest `value` between the first and the last grid points at which a
// body `size` long stays within [0, length]; the middle of the canvas when none does.
double keepOnAxis(double value, double size, double length) {
  const double first = std::ceil(size / 2 / GRID_SIZE) * GRID_SIZE;
  const double last = std::floor((length - size / 2) / GRID_SIZE) * GRID_SIZE;
  if (first > last || !std::isfinite(value)) return snapToGrid(length / 2);
  return std::clamp(snapToGrid(std::clamp(value, first, last)), first, last);
}

}  // namespace

CanvasPoint keepOnCanvas(const Bounds& box, double x, double y) {
  return {keepOnAxis(x, box.width, CANVAS_WIDTH), keepOnAxis(y, box.height, CANVAS_HEIGHT)};
}

}  // namespace sparkbench
