// What the program leaves for later when it starts: libraries only a later action needs are
// not in the process once its window is on the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/runningProgram.hpp"

namespace {

using namespace sparkbench::testing;

// The shared objects mapped into a running process.
std::string mappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string all, line;
  while (std::getline(maps, line)) all += line + "\n";
  return all;
}

TEST(StartUp, TheNetworkLibraryWaitsForTheFirstRequest) {
  TempHome home;
  Screen screen;
  RunningProgram program(home);
  const WindowId window = screen.waitForWindow("Sparkbench");
  ASSERT_NE(window, 0u) << "no window titled Sparkbench appeared";
  const std::string maps = mappedFiles(program.pid());
  ASSERT_NE(maps.find("libgtk-3"), std::string::npos) << "the process map was not read";
  EXPECT_EQ(maps.find("libcurl"), std::string::npos);
  EXPECT_EQ(maps.find("libssl"), std::string::npos);
  screen.requestClose(window);
  EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0);
}

}  // namespace
