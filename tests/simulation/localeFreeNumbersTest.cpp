// Numbers the window shows must not follow the desktop's locale: GTK sets the locale from the
// environment at start-up, and on a German desktop printf writes "0,0139".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/records/valueLabels.hpp"
#include "lib/simulation/challengeText.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

// Switches the whole process to German numbers for the test's lifetime. The locale is compiled
// into a temporary folder when the system has none installed.
class GermanLocale {
 public:
  GermanLocale() {
    previous_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
    const std::string command = "localedef -i de_DE -f UTF-8 " +
                                (folder_.path / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(folder_.path / "de_DE.UTF-8")) {
      return;
    }
    setenv("LOCPATH", folder_.path.c_str(), 1);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    unsetenv("LOCPATH");
  }
  bool active() const { return std::string(std::localeconv()->decimal_point) == ","; }

 private:
  testing::TempDir folder_;
  std::string previous_;
};

TEST(LocaleFreeNumbers, ShownNumbersKeepTheirPointUnderAGermanLocale) {
  GermanLocale german;
  ASSERT_TRUE(german.active()) << "the German locale could not be set up";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.4f", 0.0139);
  ASSERT_EQ(std::string(printed), "0,0139");  // what the desktop's locale would have written

  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  };
  const Case cases[] = {
      {"challenge measure", formatMeasure(std::optional<double>(0.0139)), "0.0139"},
      {"zero measure", formatMeasure(std::optional<double>(0.0)), "0.0000"},
      {"volts", formatVolts(3.3), "3.3 V"},
      {"kilo-ohms", formatOhms(4700), "4.7 k\u03a9"},
      {"beyond a double's digits", formatRoundedNumber(12345678901234.5), "12345678901234.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

}  // namespace
}  // namespace sparkbench
