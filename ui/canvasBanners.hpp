// The notices laid over the top centre of the canvas: one while a past moment is shown, one while
// the shown result could not be solved.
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

// Each banner as a small rounded box with a soft shadow, centred on the canvas width.
void drawBanners(const Cairo::RefPtr<Cairo::Context>& cr, double canvasWidth,
                 const std::vector<CanvasBanner>& banners);

}  // namespace sparkbench
