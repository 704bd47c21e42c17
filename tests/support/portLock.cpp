#include "tests/support/portLock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace sparkbench::test {

namespace {

std::mutex holdMutex;
int holders = 0;
int lockFd = -1;

bool sameFile(int fd, const struct stat& file) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

// A descriptor this process inherited from a `flock FILE command` around the test run: its
// open file holds the lock already, and a fresh flock would wait for our own parent forever.
bool lockedByParent(const struct stat& file) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    if (fd == lockFd || fd == ::dirfd(dir)) continue;
    if (!sameFile(static_cast<int>(fd), file)) continue;
    if (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Tries `attempt` until it succeeds or the deadline passes; another run holds the lock only
// while one of its tests has the ports, so the wait is short unless something hangs.
bool retryUntil(const std::function<bool()>& attempt, int waitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  while (!attempt()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool acquire(const char* path, int waitSeconds) {
  lockFd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd < 0) lockFd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (lockFd < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
    return false;
  }
  struct stat file {};
  ::fstat(lockFd, &file);
  bool locked = false;
  if (lockedByParent(file)) {
    // The parent's lock keeps other runs out, but the tests of this run share it: they take
    // turns through an open-file-description record lock, which is independent of flock.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    bool usable = true;
    locked = retryUntil(
        [&] {
          if (::fcntl(lockFd, F_OFD_SETLK, &range) == 0) return true;
          usable = errno == EAGAIN || errno == EACCES;  // held by a sibling: wait
          return !usable;
        },
        waitSeconds);
    if (!usable) {
      std::fprintf(stderr, "cannot lock %s for writing: %s\n", path, std::strerror(errno));
      ::close(lockFd);
      lockFd = -1;
      return false;
    }
  } else {
    locked = retryUntil([&] { return ::flock(lockFd, LOCK_EX | LOCK_NB) == 0; }, waitSeconds);
  }
  if (locked) return true;
  std::fprintf(stderr, "another test run held %s for more than %d s\n", path, waitSeconds);
  ::close(lockFd);
  lockFd = -1;
  return false;
}

}  // namespace

PortLock::PortLock(const char* file, int waitSeconds) {
  std::lock_guard guard(holdMutex);
  if (holders == 0 && !acquire(file, waitSeconds)) return;
  ++holders;
  held_ = true;
}

PortLock::~PortLock() {
  if (!held_) return;
  std::lock_guard guard(holdMutex);
  if (--holders > 0) return;
  ::close(lockFd);  // closing the only descriptor of the open file lets go of both kinds of lock
  lockFd = -1;
}

}  // namespace sparkbench::test
