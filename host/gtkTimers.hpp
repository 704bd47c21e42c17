// Timers and clocks on the GTK main loop.
#pragma once

#include <sigc++/connection.h>

#include <unordered_map>

#include "lib/circuit/platform.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

// One-shot timers; callbacks run on the main loop. Pending timers end with the scheduler.
class GtkTimerScheduler : public TimerScheduler {
 public:
  GtkTimerScheduler() = default;
  GtkTimerScheduler(const GtkTimerScheduler&) = delete;
  GtkTimerScheduler& operator=(const GtkTimerScheduler&) = delete;
  ~GtkTimerScheduler() override;

  TimerId schedule(double delayMs, std::function<void()> callback) override;
  void cancel(TimerId id) override;
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  TimerId nextId_ = 1;
  std::unordered_map<TimerId, sigc::connection> pending_;
};

// Wall-clock milliseconds since the epoch.
class SystemClock : public Clock {
 public:
  double nowMs() override;
};

// Milliseconds on the system's monotonic clock since the program started, with a fraction.
class GtkMonotonicClock : public MonotonicClock {
 public:
  double monotonicMs() override;
};

}  // namespace sparkbench
