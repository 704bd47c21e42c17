// Writes the storage refused are not forgotten. The workbench writes through this store: a
// write that fails is kept in memory (the latest value per key), reads see it, and it is written
// again when a later write succeeds or the user asks to try again. While anything is kept, the
// reason of the latest failure is known, so the window can say that work is not being saved.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/circuit/platform.hpp"
#include "lib/circuit/store.hpp"

namespace sparkbench {

// Said when the storage gives no reason of its own.
inline constexpr const char* UNKNOWN_WRITE_FAILURE = "the storage refused to save it";

class PendingWriteStore : public KeyValueStore {
 public:
  explicit PendingWriteStore(KeyValueStore& inner) : inner_(inner) {}
  PendingWriteStore(const PendingWriteStore&) = delete;
  PendingWriteStore& operator=(const PendingWriteStore&) = delete;

  std::optional<std::string> get(const std::string& key) override;
  StoredRead read(const std::string& key) override;
  bool set(const std::string& key, const std::string& value) override;
  bool remove(const std::string& key) override;
  std::string writeFailure() const override { return failure_.value_or(""); }
  std::optional<std::string> takeNotice() override;

  // Why writes fail, while some are kept unwritten.
  const std::optional<std::string>& failure() const { return failure_; }
  bool hasUnsavedWrites() const { return !pending_.empty(); }
  // Writes what is kept, in the order it first failed; true when nothing is left unwritten.
  bool retry();

  // What the storage had to do that the user must know of (its file was deleted or replaced),
  // until dismissed.
  const std::optional<std::string>& notice() const { return notice_; }
  void dismissNotice();

  // Runs after every change of failure() or notice().
  [[nodiscard]] Subscription subscribe(std::function<void()> listener);

 private:
  // A value to write, or nothing for a removal.
  using Pending = std::pair<std::string, std::optional<std::string>>;

  bool write(const std::string& key, const std::optional<std::string>& value);
  bool writePending();
  void keep(const std::string& key, std::optional<std::string> value);
  void forget(const std::string& key);
  void collectNotice();
  void changed();

  KeyValueStore& inner_;
  std::vector<Pending> pending_;
  std::optional<std::string> failure_;
  std::optional<std::string> notice_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 0;
  bool writingPending_ = false;
};

}  // namespace sparkbench
