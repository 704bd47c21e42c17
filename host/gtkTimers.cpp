#include "host/gtkTimers.hpp"

#include <glib.h>
#include <glibmm/main.h>

#include <cmath>

namespace sparkbench {

GtkTimerScheduler::~GtkTimerScheduler() {
  for (auto& [id, connection] : pending_) connection.disconnect();
}

TimerScheduler::TimerId GtkTimerScheduler::schedule(double delayMs,
                                                    std::function<void()> callback) {
  const TimerId id = nextId_++;
  // NaN, negative and absurd delays are clamped rather than wrapped into unsigned values.
  double ms = std::isfinite(delayMs) ? std::ceil(delayMs) : 0.0;
  if (ms < 0) ms = 0;
  if (ms > G_MAXUINT) ms = G_MAXUINT;
  pending_[id] = Glib::signal_timeout().connect(
      [this, id, callback = std::move(callback)]() {
        // Forget the timer first: the callback may schedule or cancel others.
        pending_.erase(id);
        callback();
        return false;
      },
      static_cast<unsigned>(ms));
  return id;
}

void GtkTimerScheduler::cancel(TimerId id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  it->second.disconnect();
  pending_.erase(it);
}

double SystemClock::nowMs() {
  return static_cast<double>(g_get_real_time()) / 1000.0;
}

namespace {

// Taken when the program's static objects are made, before any window exists.
const gint64 PROGRAM_START_US = g_get_monotonic_time();

}  // namespace

double GtkMonotonicClock::monotonicMs() {
  return static_cast<double>(g_get_monotonic_time() - PROGRAM_START_US) / 1000.0;
}

}  // namespace sparkbench
