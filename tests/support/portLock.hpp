// The machine-wide lock on the fixed loopback ports the tests listen on (127.0.0.1:3000 and
// :3001). Every test run on the machine, from any clone, shares the lock file
// /tmp/sparkbench-port-3000.lock and takes it with flock(2), the call `flock(1)` makes, so a run
// wrapped in `flock /tmp/sparkbench-port-3000.lock ctest ...` and a bare run exclude each other.
#pragma once

namespace sparkbench::test {

inline constexpr const char* PORT_LOCK_FILE = "/tmp/sparkbench-port-3000.lock";

// Holds the lock for its lifetime. Several holders in one process share one hold, so a process
// uses one lock file only. Waits up to `waitSeconds` for another run to let go; held() tells
// whether the wait ended well.
class PortLock {
 public:
  explicit PortLock(const char* file = PORT_LOCK_FILE, int waitSeconds = 600);
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace sparkbench::test
