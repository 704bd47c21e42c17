// In-memory platform for headless tests of the circuit store: a key-value map that counts its
// writes, a manual clock with one-shot timers that fire as time is advanced, and a theme
// applier that records what it was asked to apply.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench::testing {

class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::optional<std::string> get(const std::string& key) override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool set(const std::string& key, const std::string& value) override {
    ++writes[key];
    if (refuseWrites) return false;
    values[key] = value;
    return true;
  }
  bool remove(const std::string& key) override {
    values.erase(key);
    return true;
  }
  int writesOf(const std::string& key) const {
    auto it = writes.find(key);
    return it == writes.end() ? 0 : it->second;
  }

  std::map<std::string, std::string> values;
  std::map<std::string, int> writes;
  bool refuseWrites = false;
};

// Time starts at an arbitrary epoch value; advance() moves it and fires due timers in order.
class ManualTime : public TimerScheduler, public Clock {
 public:
  double nowMs() override { return now; }

  TimerId schedule(double delayMs, std::function<void()> callback) override {
    TimerId id = ++lastId;
    pending.push_back({id, now + delayMs, std::move(callback)});
    return id;
  }
  void cancel(TimerId id) override {
    std::erase_if(pending, [id](const Pending& timer) { return timer.id == id; });
  }

  void advance(double ms) {
    double until = now + ms;
    while (true) {
      auto next =
          std::min_element(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
          });
      if (next == pending.end() || next->due > until) break;
      now = next->due;
      std::function<void()> callback = std::move(next->callback);
      pending.erase(next);
      callback();
    }
    now = until;
  }
  std::size_t pendingCount() const { return pending.size(); }

  double now = 1'700'000'000'000;

 private:
  struct Pending {
    TimerId id;
    double due;
    std::function<void()> callback;
  };
  TimerId lastId = 0;
  std::vector<Pending> pending;
};

// The window's monotonic clock, set by hand.
class ManualMonotonicClock : public MonotonicClock {
 public:
  double monotonicMs() override { return now; }
  double now = 0;
};

class RecordingThemeApplier : public ThemeApplier {
 public:
  void applyTheme(const std::string& theme) override { applied.push_back(theme); }
  std::vector<std::string> applied;
};

struct FakePlatform {
  MemoryKeyValueStore storage;
  ManualTime time;
  RecordingThemeApplier themes;

  StorePlatform platform() { return StorePlatform{storage, time, time, themes}; }
};

}  // namespace sparkbench::testing
