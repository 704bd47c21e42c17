// What the inspector's number fields make of typed text.
#include <gtest/gtest.h>

#include "ui/numberText.hpp"

namespace sparkbench {
namespace {

TEST(NumberText, ReadsNumbersSuffixesAndDecimalCommas) {
  struct Case {
    const char* text;
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"", 0}, {"   ", 0},                       // an emptied field stands for 0
      {"220", 220}, {"+4", 4}, {"-3", -3}, {" 7 ", 7}, {"1.", 1}, {".5", 0.5},
      {"1e1", 10}, {"1E-3", 0.001},
      {"2.2k", 2200}, {"4.7k", 4700}, {"4.7K", 4700}, {"10 k", 10000},
      {"1M", 1e6}, {"1m", 0.001}, {"3G", 3e9},
      {"100n", 100e-9}, {"22p", 22e-12},
      {"4.7u", 4.7e-6}, {"4.7\u00b5", 4.7e-6}, {"4.7\u03bc", 4.7e-6},
      {"4,7", 4.7}, {"0,1", 0.1}, {"1,5k", 1500}, {",5", 0.5},
      {"-2,5m", -0.0025}, {"1,", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<double> value = parseNumberText(c.text);
    ASSERT_TRUE(value.has_value());
    // The nearest double to the typed decimal, not a product with rounding of its own.
    EXPECT_EQ(*value, c.expected);
  }
}

TEST(NumberText, RefusesWhatIsNotANumber) {
  const char* const cases[] = {
      "abc", "-",   "+",   "k",     "1.2.3", "1,2,3", "1.000,5", "2k2", "1kk",         "1e3k",
      "1e",  "nan", "inf", "1e999", "0x10",  "1 2",   "+-3",     "m1",  "4.7 k\u03a9",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseNumberText(text), std::nullopt);
  }
}

TEST(NumberText, AFieldReadsItsOwnUnitAfterTheNumber) {
  struct Case {
    const char* text;
    std::span<const std::string_view> units;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"9V", VOLT_UNITS, 9},
      {"3.3 V", VOLT_UNITS, 3.3},
      {"220\u03a9", OHM_UNITS, 220},
      {"4.7 k\u03a9", OHM_UNITS, 4700},
      {"4,7k\u2126", OHM_UNITS, 4700},  // the ohm sign, which looks like omega
      {"10 kohm", OHM_UNITS, 10000},
      {"1 Mohms", OHM_UNITS, 1e6},
      {"20mA", AMPERE_UNITS, 0.02},
      {"9v", VOLT_UNITS, 9},  // as often written by hand
      {"35 cm", CENTIMETRE_UNITS, 35},
      {"7", VOLT_UNITS, 7},  // the unit may be left out
      // A unit alone, another quantity's, or one written twice is no number.
      {"V", VOLT_UNITS, std::nullopt},
      {"mA", AMPERE_UNITS, std::nullopt},
      {"9A", VOLT_UNITS, std::nullopt},
      {"9VV", VOLT_UNITS, std::nullopt},
      {"9V k", VOLT_UNITS, std::nullopt},
      {"9V", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseNumberText(c.text, c.units), c.expected);
  }
}

}  // namespace
}  // namespace sparkbench
