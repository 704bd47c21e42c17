/*
 * Chooses the notices that lie over the canvas, measures them and paints them with Cairo.
 * canvasBanners derives text, colours and top from the view state and the displayed solve;
 * drawBanners gets each box from bannerBox and paints shadow, box and text in that order.
 * pendingWireBanner builds a banner of the same type, placed from the bottom edge instead.
 */
#include "ui/canvasBanners.hpp"

#include <cmath>
#include <numbers>

#include "ui/canvasText.hpp"

namespace sparkbench {

namespace {

constexpr double BANNER_TOP = 12;         // 0.75rem
constexpr double SECOND_BANNER_TOP = 36;  // 2.25rem, below the first
constexpr double PADDING_X = 12;          // 0.75rem
constexpr double PADDING_Y = 4;           // 0.25rem
constexpr double CORNER_RADIUS = 4;       // 0.25rem
const TextStyle BANNER_TEXT{12, FontWeight::Medium, "sans-serif", TextAlign::Left,
                            TextBaseline::Top};

// Only lays the path; the caller fills it. The arcs run clockwise from the top right corner, and
// Cairo joins each to the next with a straight edge. The new sub-path keeps a line from an earlier
// point out of the outline.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                      double h, double r) {
  constexpr double quarter = std::numbers::pi / 2;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -quarter, 0);
  cr->arc(x + w - r, y + h - r, r, 0, quarter);
  cr->arc(x + r, y + h - r, r, quarter, 2 * quarter);
  cr->arc(x + r, y + r, r, 2 * quarter, 3 * quarter);
  cr->close_path();
}

}  // namespace

std::vector<CanvasBanner> canvasBanners(bool viewingPast, const SolveResult& displayed) {
  std::vector<CanvasBanner> banners;
  if (viewingPast) {
    banners.push_back({"\u23f1 Viewing past state \u2014 simulation paused", rgbHex(0xfef3c6),
                       rgbHex(0x953d00), BANNER_TOP});
  }
  if (!displayed.converged) {
    const std::string error = displayed.error.value_or("");
    // An empty error gets the general text. Alone, this banner takes the top place at 12; it moves
    // to 36 only below the past-state banner.
    banners.push_back(
        {"\u26a0 " + (error.empty() ? std::string("Circuit could not be solved.") : error),
         rgbHex(0xffe2e2), rgbHex(0xbf000f), viewingPast ? SECOND_BANNER_TOP : BANNER_TOP});
  }
  return banners;
}

BannerBox bannerBox(const CanvasBanner& banner, double canvasWidth) {
  const TextExtents extents = measureText(banner.text, BANNER_TEXT);
  BannerBox box;
  box.width = extents.logicalWidth + 2 * PADDING_X;
  box.height = extents.logicalHeight + 2 * PADDING_Y;
  // Rounded to a whole unit: a box 201 wide on a canvas of 800 starts at 300, not 299.5.
  box.left = std::round((canvasWidth - box.width) / 2);
  box.top = banner.top;
  return box;
}

CanvasBanner pendingWireBanner(double canvasHeight) {
  const double height = measureText(PENDING_WIRE_TEXT, BANNER_TEXT).logicalHeight + 2 * PADDING_Y;
  // Leaves the top margin's 12 units below the box: a canvas 600 high and a box of 23 give a top
  // of 565.
  return {PENDING_WIRE_TEXT, rgbHex(0xdbeafe), rgbHex(0x1c398e),
          std::round(canvasHeight - BANNER_TOP - height)};
}

void drawBanners(const Cairo::RefPtr<Cairo::Context>& cr, double canvasWidth,
                 const std::vector<CanvasBanner>& banners) {
  for (const CanvasBanner& banner : banners) {
    const BannerBox box = bannerBox(banner, canvasWidth);
    const double width = box.width;
    const double height = box.height;
    const double left = box.left;
    cr->save();
    // A soft shadow: two faint offset layers under the box.
    cr->set_source_rgba(0, 0, 0, 0.06);
    // This layer reaches 3 units below the box and the next one 2, so the shadow darkens towards
    // the edge. Both come before the box, which covers their middle.
    roundedRectangle(cr, left - 1, banner.top, width + 2, height + 3, CORNER_RADIUS + 1);
    cr->fill();
    cr->set_source_rgba(0, 0, 0, 0.08);
    roundedRectangle(cr, left, banner.top + 1, width, height + 1, CORNER_RADIUS);
    cr->fill();
    setColour(cr, banner.background);
    roundedRectangle(cr, left, banner.top, width, height, CORNER_RADIUS);
    cr->fill();
    drawText(cr, banner.text, left + PADDING_X, banner.top + PADDING_Y, BANNER_TEXT,
             banner.foreground);
    cr->restore();
  }
}

}  // namespace sparkbench
