// Soft glows around lit symbols. Cairo has no shadow blur, so each glowing shape is rendered
// once into an alpha mask, blurred with three box-blur passes (close to a Gaussian) and kept;
// a glow then costs one masked paint per frame.
#pragma once

#include <cairomm/context.h>

#include <functional>
#include <string>

#include "ui/paint.hpp"

namespace sparkbench {

struct GlowShape {
  std::string key;  // names the shape; one sprite is kept per key and blur
  double left = 0, top = 0, right = 0, bottom = 0;  // extents of the unblurred shape
  // Draws the shape (fills and strokes in any colour) in the shape's own coordinates.
  std::function<void(const Cairo::RefPtr<Cairo::Context>&)> draw;
};

// Paints the blurred silhouette of `shape` in `colour`, as a shadow of blur `blur` (in the sense
// of a canvas shadowBlur: a Gaussian of standard deviation blur / 2) centred under the shape.
void paintGlow(const Cairo::RefPtr<Cairo::Context>& cr, const GlowShape& shape, double blur,
               const Rgba& colour);

}  // namespace sparkbench
