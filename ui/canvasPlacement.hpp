// Where a part may stand on the canvas: on a grid point, with its whole body on the canvas, so a
// part dragged or dropped at the edge is never cut off or lost from sight.
#pragma once

#include "lib/records/catalogue.hpp"
#include "ui/sceneDrawing.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

// The grid point nearest (x, y) at which a part with this box (its size is what counts) lies
// wholly on the canvas.
CanvasPoint keepOnCanvas(const Bounds& box, double x, double y);

}  // namespace sparkbench
