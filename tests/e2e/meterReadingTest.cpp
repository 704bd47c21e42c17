// A meter on the real window reads what it measures: the ammeter of a lit loop is labelled
// with the loop's current, not with its own small resistance.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "e2e/workbench.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"
#include "ui/canvasText.hpp"

namespace sparkbench::testing {
namespace {

// The ink of the text under a part (its value label), in canvas pixels: what is clearly darker
// than the canvas and its grid.
struct Ink {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Ink labelInk(const Workbench& bench, const Bounds& part) {
  const Picture picture = bench.picture();
  const ScreenPoint origin = bench.onScreen(0, 0);
  Ink ink;
  const int top = static_cast<int>(part.top + part.height) + 2;
  for (int y = top; y < top + 18; ++y) {
    for (int x = static_cast<int>(part.left) - 30; x < part.left + part.width + 30; ++x) {
      const Pixel p = picture.at(origin.x + x, origin.y + y);
      if ((255 - p.r) + (255 - p.g) + (255 - p.b) < 120) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(MeterReading, TheAmmeterOfALitLoopIsLabelledWithItsCurrent) {
  TempHome home;
  const Json loop = meterLoop();
  seedCircuit(home, loop);
  Workbench bench(home);
  ASSERT_TRUE(bench.ready()) << "the workbench did not show its canvas";
  const Component ammeter = **componentFromJson(loop.at("components")[3]).value;
  const Bounds box = componentBounds(ammeter);

  // The label a person reads under the meter is as wide as "13.91 mA" in the canvas's label
  // style, centred under it; its resistance, "0.01 Ω", or a dash would be narrower.
  const TextExtents reading = measureText("13.91 mA", TextStyle{11});
  const TextExtents resistance = measureText("0.01 Ω", TextStyle{11});
  ASSERT_GT(reading.inkWidth - resistance.inkWidth, 6);
  Ink ink;
  EXPECT_TRUE(waitUntil([&] {
    ink = labelInk(bench, box);
    return std::abs(ink.width() - reading.inkWidth) <= 2;
  })) << "label ink "
      << ink.width() << " px wide, \"13.91 mA\" is " << reading.inkWidth;
  EXPECT_LE(std::abs((ink.left + ink.right) / 2.0 - ammeter.x), 2);

  bench.screen().requestClose(bench.window());
  EXPECT_EQ(bench.program().waitForExit(std::chrono::seconds(30)), 0);
}

}  // namespace
}  // namespace sparkbench::testing
