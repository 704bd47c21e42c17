/*
 * Checks the two id generators and the rounding of coordinates to the 40-unit grid. Ids are
 * matched against their textual form and against each other, and snapping against a table of
 * values.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "lib/circuit/grid.hpp"
#include "lib/circuit/idGenerator.hpp"

namespace sparkbench {
namespace {

TEST(GenerateId, IsAVersion4UuidInLowerCase) {
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = generateId();
    ASSERT_TRUE(std::regex_match(id, uuid)) << id;
    // The set drops repeats, so a size of 1000 proves that no id came twice.
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(GenerateId, FallbackHasTimeAndBase36Digits) {
  const std::regex fallback("id-[0-9]{13,}-[0-9a-z]+");
  std::string a = generateFallbackId();
  std::string b = generateFallbackId();
  EXPECT_TRUE(std::regex_match(a, fallback)) << a;
  EXPECT_NE(a, b);
}

// Halves go towards the larger value on both sides of zero: 20 gives 40, -20 gives 0 and -60 gives
// -40. std::round would give -40 and -80 for the negative ones.
TEST(SnapToGrid, RoundsToNearestWithHalvesUp) {
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {{20, 40},
                        {-20, 0},
                        {59, 40},
                        {60, 80},
                        {0, 0},
                        {19.99, 0},
                        {-21, -40},
                        {-60, -40},
                        {95, 80},
                        {61, 80},
                        {1e6 + 20, 1e6 + 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(snapToGrid(c.value), c.expected);
  }
}

}  // namespace
}  // namespace sparkbench
