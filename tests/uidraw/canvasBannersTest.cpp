/*
 * Checks the canvas banners in two stages: a table compares the texts and heights chosen for a
 * solve result and a past-state flag, then a drawing test paints such a list on a white image and
 * samples its pixels.
 */
#include <gtest/gtest.h>

#include "tests/uidraw/drawingFixture.hpp"
#include "ui/canvasBanners.hpp"

namespace sparkbench {
namespace {

using testing::Canvas;
using testing::hexPixel;

// An absent error and an empty one are different inputs; the table expects the same general text
// for both.
SolveResult failed(std::optional<std::string> error) {
  SolveResult result;
  result.converged = false;
  result.error = std::move(error);
  return result;
}

TEST(CanvasBanners, TextsAndPlaces) {
  struct Case {
    const char* name;
    bool viewingPast;
    SolveResult result;
    // A lone banner stands at 12 whichever kind it is; with both, the past-state one keeps 12 and
    // the error moves down to 36.
    std::vector<std::pair<std::string, double>> expected;  // text and top
  };
  const std::string past = "\u23f1 Viewing past state \u2014 simulation paused";
  const Case cases[] = {
      {"solved", false, SolveResult{}, {}},
      {"solver message", false, failed("Short circuit"), {{"\u26a0 Short circuit", 12}}},
      {"no message", false, failed(std::nullopt), {{"\u26a0 Circuit could not be solved.", 12}}},
      {"empty message", false, failed(""), {{"\u26a0 Circuit could not be solved.", 12}}},
      {"past and solved", true, SolveResult{}, {{past, 12}}},
      {"past failure", true, failed("Short circuit"), {{past, 12}, {"\u26a0 Short circuit", 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto banners = canvasBanners(c.viewingPast, c.result);
    // Stops on a wrong count, so the loop cannot index past the expected list.
    ASSERT_EQ(banners.size(), c.expected.size());
    for (std::size_t i = 0; i < banners.size(); ++i) {
      EXPECT_EQ(banners[i].text, c.expected[i].first);
      EXPECT_EQ(banners[i].top, c.expected[i].second);
    }
  }
}

TEST(CanvasBanners, BothBoxesAreDrawnCentredInTheirColours) {
  Canvas canvas(960, 120);
  drawBanners(canvas.cr, 960, canvasBanners(true, failed("Short circuit")));
  // Past-state box from y = 12, error box from y = 36, both around the centre line.
  EXPECT_TRUE(testing::near(canvas.at(480 - 90, 14), hexPixel(0xfef3c6), 2));
  EXPECT_TRUE(testing::near(canvas.at(480 - 45, 38), hexPixel(0xffe2e2), 2));
  EXPECT_TRUE(canvas.isWhite(480 - 90, 8));
  EXPECT_TRUE(canvas.isWhite(200, 40));
  // Looks for text-coloured pixels within the box. The wide tolerance admits blended glyph edges,
  // and a minimum count avoids depending on exact letter shapes.
  EXPECT_GT(canvas.countNear(400, 36, 560, 58, hexPixel(0xbf000f), 60), 20);
  EXPECT_GT(canvas.countNear(330, 12, 630, 34, hexPixel(0x953d00), 60), 40);
}

}  // namespace
}  // namespace sparkbench
