// The notices laid over the canvas: at the top centre one while a past moment is shown and one
// while the shown result could not be solved; at the foot, what to do with a wire being drawn.
#pragma once

#include <cairomm/context.h>

#include <string>
#include <vector>

#include "lib/simulation/solveResult.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

struct CanvasBanner {
  std::string text;
  Rgba background;
  Rgba foreground;
  double top = 0;  // distance of the box from the top of the canvas
};

// The banners to show, top one first.
std::vector<CanvasBanner> canvasBanners(bool viewingPast, const SolveResult& displayed);

struct BannerBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// Where a banner's box stands on a canvas of that width.
BannerBox bannerBox(const CanvasBanner& banner, double canvasWidth);

inline constexpr const char* PENDING_WIRE_TEXT =
    "Click a terminal to finish the wire, Esc to cancel";

// The note at the foot of the canvas while a wire waits for its other end.
CanvasBanner pendingWireBanner(double canvasHeight);

// Each banner as a small rounded box with a soft shadow, centred on the canvas width.
void drawBanners(const Cairo::RefPtr<Cairo::Context>& cr, double canvasWidth,
                 const std::vector<CanvasBanner>& banners);

}  // namespace sparkbench
