// The machine-wide port lock against other processes that take it with flock(1), as a test run
// wrapped in `flock FILE ctest ...` does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/portLock.hpp"
#include "tests/support/tempDir.hpp"

namespace sparkbench::test {
namespace {

int exitStatus(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PortLockTest : public ::testing::Test {
 protected:
  std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
  // 7 while another process holds the flock, 0 when it is free.
  int tryFlock() { return exitStatus("flock -n -E 7 " + quoted(file) + " true"); }

  testing::TempDir dir;
  std::filesystem::path file = dir.path / "ports.lock";
};

TEST_F(PortLockTest, KeepsOtherProcessesOutUntilTheLastHolderLetsGo) {
  {
    PortLock first(file.c_str(), 5);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(tryFlock(), 7);
    {
      PortLock second(file.c_str(), 0);
      EXPECT_TRUE(second.held()) << "holders in one process share the hold";
    }
    EXPECT_EQ(tryFlock(), 7) << "the lock went with the second holder";
  }
  EXPECT_EQ(tryFlock(), 0);
}

TEST_F(PortLockTest, WaitsWhileAnotherRunHoldsItAndGivesUpAtItsLimit) {
  const auto held = dir.path / "held";
  const auto release = dir.path / "release";
  ASSERT_EQ(exitStatus("flock " + quoted(file) + " sh -c 'touch " + quoted(held) +
                       "; while [ ! -e " + quoted(release) + " ]; do sleep 0.02; done' &"),
            0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(held) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(held));

  EXPECT_FALSE(PortLock(file.c_str(), 0).held());
  exitStatus("touch " + quoted(release));
  PortLock lock(file.c_str(), 60);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(tryFlock(), 7);
}

// Under `flock FILE ctest ...` every test inherits the wrapper's descriptor: the lock must not
// wait for its own parent, yet the tests of that run still take turns among themselves.
TEST_F(PortLockTest, UnderAWrappingFlockTheTestsOfTheRunTakeTurns) {
  const int wrapper = ::open(file.c_str(), O_RDONLY | O_CREAT, 0666);
  ASSERT_GE(wrapper, 0);
  ASSERT_EQ(::flock(wrapper, LOCK_EX), 0);
  // A sibling test's attempt: a record lock of its own on the same file, 7 if it must wait.
  const std::string sibling =
      "python3 -c 'import fcntl, os, struct, sys\n"
      "fd = os.open(sys.argv[1], os.O_RDWR)\n"
      "try: fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack(\"hhqqi\", fcntl.F_WRLCK, 0, 0, 0, 0))\n"
      "except OSError: sys.exit(7)' " +
      quoted(file);
  {
    PortLock lock(file.c_str(), 5);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(exitStatus(sibling), 7);
  }
  EXPECT_EQ(exitStatus(sibling), 0);
  EXPECT_EQ(tryFlock(), 7) << "the wrapper's own lock was let go";
  ::close(wrapper);
}

}  // namespace
}  // namespace sparkbench::test
