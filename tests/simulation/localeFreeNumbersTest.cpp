// Numbers the window shows must not follow the desktop's locale: GTK sets the locale from the
// environment at start-up, and on a German desktop printf writes "0,0139".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/records/valueLabels.hpp"
#include "lib/runtime/sketchRuntime.hpp"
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

// A sketch's printed numbers are the board's, not the desktop's: printf's conversions, print with
// a number of digits, and the text-to-number readers all keep the point.
TEST(LocaleFreeNumbers, SketchNumbersKeepTheirPointUnderAGermanLocale) {
  GermanLocale german;
  ASSERT_TRUE(german.active()) << "the German locale could not be set up";
  SketchRuntime runtime(R"(
void setup() {
  Serial.begin(9600);
  Serial.printf("%.2f %e %g %8.3f\n", 3.14159, 1500.0, 0.25, -2.5);
  Serial.println(2.5, 3);
  String half = "2.5";
  Serial.println(half.toFloat() * 2);
}
void loop() {
  if (Serial.available() > 0) {
    Serial.println(Serial.parseFloat() * 2);
  }
}
)");
  std::vector<std::string> lines;
  for (int tick = 0; tick < 4; ++tick) {
    if (tick == 1) runtime.sendSerialInput("1.25");
    SketchTickResult result = runtime.tick(tick * 100.0, {});
    ASSERT_EQ(result.error, std::nullopt);
    for (std::string& line : result.serialLog) lines.push_back(std::move(line));
  }
  const std::vector<std::string> expected = {"3.14 1.500000e+03 0.25   -2.500", "2.500", "5",
                                             "2.5"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace sparkbench
