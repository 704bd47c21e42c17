// Golden sketches: each tests/runtime/golden/NAME.ino runs on a lone board and must print what
// NAME.expected lists. The expected file holds optional settings lines, then sections:
//
//   ticks 3          number of ticks (default 1), at times 0, P, 2P, ...
//   period 1000      P in milliseconds (default 100)
//   == serial        every serial line of all ticks, in order, one per line
//   == error         the error of the last tick (section absent: no error)
//   == pins          "PIN VOLTS" lines: the drives after the last tick (absent: not checked)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/runtime/sketchRuntime.hpp"
#include "lib/runtime/sketchValue.hpp"

namespace sparkbench {
namespace {

namespace fs = std::filesystem;

fs::path goldenDir() {
  return fs::path(SPARKBENCH_SOURCE_DIR) / "tests/runtime/golden";
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Expected {
  int ticks = 1;
  double period = 100;
  std::vector<std::string> serial;
  std::optional<std::string> error;
  std::optional<std::vector<std::string>> pins;
};

Expected parseExpected(const std::string& text) {
  Expected e;
  std::string section;
  for (const std::string& line : splitLines(text)) {
    if (line.rfind("== ", 0) == 0) {
      section = line.substr(3);
      if (section == "error") e.error = "";
      if (section == "pins") e.pins.emplace();
      continue;
    }
    if (section.empty()) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "ticks") words >> e.ticks;
      if (key == "period") words >> e.period;
    } else if (section == "serial") {
      e.serial.push_back(line);
    } else if (section == "error") {
      e.error = *e.error + (e.error->empty() ? "" : "\n") + line;
    } else if (section == "pins") {
      e.pins->push_back(line);
    }
  }
  return e;
}

std::vector<std::string> goldenNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(goldenDir())) {
    if (entry.path().extension() == ".ino") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenSketch : public testing::TestWithParam<std::string> {};

TEST_P(GoldenSketch, PrintsWhatItsExpectedFileLists) {
  const fs::path sketch = goldenDir() / (GetParam() + ".ino");
  const fs::path expectedPath = goldenDir() / (GetParam() + ".expected");
  ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath;
  const Expected expected = parseExpected(readAll(expectedPath));

  SketchRuntime runtime(readAll(sketch));
  std::vector<std::string> serial;
  SketchTickResult last;
  for (int i = 0; i < expected.ticks; ++i) {
    runtime.setCode(readAll(sketch));
    last = runtime.tick(i * expected.period, {});
    serial.insert(serial.end(), last.serialLog.begin(), last.serialLog.end());
  }
  EXPECT_EQ(serial, expected.serial);
  EXPECT_EQ(last.error, expected.error);
  if (expected.pins) {
    std::vector<std::string> pins;
    for (const auto& [pin, volts] : last.pinDriveVolts)
      pins.push_back(pin + " " + numberToText(volts));
    EXPECT_EQ(pins, *expected.pins);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenSketch, testing::ValuesIn(goldenNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
}  // namespace sparkbench
