// The age of a project as the projects dialog shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/relativeTime.hpp"

namespace sparkbench {
namespace {

TEST(FormatRelativeTime, RoundsHalvesUpAtEachStep) {
  // A fixed present keeps the test off the clock. It and the ages are whole milliseconds well
  // below 2^53, so the subtraction is exact and a half step lands right on its boundary.
  constexpr double NOW = 1'700'000'000'000;
  constexpr double SECOND = 1000;
  constexpr double MINUTE = 60 * SECOND;
  constexpr double HOUR = 60 * MINUTE;
  struct Case {
    const char* name;
    double age;
    const char* expected;
  };
  // The unit changes on the rounded count: 59.5 minutes round to 60 and read as 1h, while 59
  // minutes 29 seconds, about 59.48, stay at 59m.
  const Case cases[] = {
      {"the same moment", 0, "just now"},
      {"29 seconds", 29 * SECOND, "just now"},
      {"30 seconds round up to a minute", 30 * SECOND, "1m ago"},
      {"five minutes", 5 * MINUTE, "5m ago"},
      {"59 minutes 29 seconds", 59 * MINUTE + 29 * SECOND, "59m ago"},
      {"59.5 minutes are an hour", 59.5 * MINUTE, "1h ago"},
      {"90 minutes round up to two hours", 90 * MINUTE, "2h ago"},
      {"23 hours 29 minutes", 23 * HOUR + 29 * MINUTE, "23h ago"},
      {"23.5 hours are a day", 23.5 * HOUR, "1d ago"},
      {"36 hours round up to two days", 36 * HOUR, "2d ago"},
      {"a year", 365 * 24 * HOUR, "365d ago"},
      {"a time in the future", -5 * MINUTE, "just now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A negative age puts the first argument after NOW.
    EXPECT_EQ(formatRelativeTime(NOW - c.age, NOW), c.expected);
  }
}

TEST(FormatRelativeTime, TimesAStoredFileMayHoldStillGiveText) {
  EXPECT_EQ(formatRelativeTime(std::nan(""), 1000), "just now");
  // Far beyond any integer type: printed, not converted.
  const std::string ancient = formatRelativeTime(-1e300, 0);
  // 1e300 ms over 86,400,000 ms a day is about 1.157e292 days, hence the leading 115; the many
  // digits between are left unchecked.
  EXPECT_EQ(ancient.substr(0, 3), "115");
  EXPECT_EQ(ancient.substr(ancient.size() - 5), "d ago");
}

}  // namespace
}  // namespace sparkbench
