// What the circuit store needs from the platform. host/ implements these for the desktop; tests
// use in-memory fakes and a manual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sparkbench {

// What a read of one key found: no value, a value, or nothing known because the read failed.
struct StoredRead {
  enum class Status { Absent, Value, Failed };
  Status status = Status::Absent;
  std::string value;  // when Value
  std::string error;  // when Failed: why, for the user
};

// Persistent per-user string store. A failed write returns false and leaves the old value.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // The value, or nothing when the key is absent or its read failed.
  virtual std::optional<std::string> get(const std::string& key) = 0;
  // A read that tells an absent key from a failed read. A store whose reads cannot fail keeps
  // this default.
  virtual StoredRead read(const std::string& key) {
    std::optional<std::string> value = get(key);
    if (!value) return StoredRead{};
    return StoredRead{StoredRead::Status::Value, std::move(*value), {}};
  }
  virtual bool set(const std::string& key, const std::string& value) = 0;
  virtual bool remove(const std::string& key) = 0;
  // Why the latest write failed, in words for the user ("the disk is full"); empty when the
  // store cannot say.
  virtual std::string writeFailure() const { return {}; }
  // Something the store had to do on its own that the user must be told of (its file was
  // deleted or replaced and made again), once.
  virtual std::optional<std::string> takeNotice() { return std::nullopt; }
};

// One-shot timers on the user-interface thread.
class TimerScheduler {
 public:
  using TimerId = std::uint64_t;  // 0 is never a valid id
  virtual ~TimerScheduler() = default;
  virtual TimerId schedule(double delayMs, std::function<void()> callback) = 0;
  virtual void cancel(TimerId id) = 0;
};

// Wall-clock time in milliseconds since the epoch (for `updatedAt`).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nowMs() = 0;
};

// Applies a colour theme to the views and remembers it for the next start.
class ThemeApplier {
 public:
  virtual ~ThemeApplier() = default;
  virtual void applyTheme(const std::string& theme) = 0;
};

}  // namespace sparkbench
