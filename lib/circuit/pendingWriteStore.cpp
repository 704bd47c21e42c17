/*
 * Passes reads and writes to an inner store and keeps in memory the writes it refused, a removal
 * being a key without a value. Reads look at the kept writes first, so callers see their latest
 * value even when the storage lacks it. A write that succeeds, or a call to retry, sends the kept
 * ones again. Listeners are told when the failure or the notice changes, and after a retry that
 * had something to write.
 */
#include "lib/circuit/pendingWriteStore.hpp"

#include <algorithm>

namespace sparkbench {

std::optional<std::string> PendingWriteStore::get(const std::string& key) {
  StoredRead stored = read(key);
  if (stored.status != StoredRead::Status::Value) return std::nullopt;
  return std::move(stored.value);
}

StoredRead PendingWriteStore::read(const std::string& key) {
  auto kept = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& pending) { return pending.first == key; });
  if (kept == pending_.end()) return inner_.read(key);
  // A kept removal hides the value that the inner store may still hold.
  if (!kept->second) return StoredRead{};
  return StoredRead{StoredRead::Status::Value, *kept->second, {}};
}

bool PendingWriteStore::set(const std::string& key, const std::string& value) {
  return write(key, value);
}

bool PendingWriteStore::remove(const std::string& key) {
  return write(key, std::nullopt);
}

// False means the storage refused the write, yet the value is kept and reads return it.
bool PendingWriteStore::write(const std::string& key, const std::optional<std::string>& value) {
  const std::optional<std::string> failureBefore = failure_;
  const std::optional<std::string> noticeBefore = notice_;
  const bool written = value ? inner_.set(key, *value) : inner_.remove(key);
  if (!written) {
    keep(key, value);
    const std::string why = inner_.writeFailure();
    failure_ = why.empty() ? UNKNOWN_WRITE_FAILURE : why;
  } else {
    // Comes before writePending, which would otherwise write an older kept value of this key over
    // the new one.
    forget(key);
    // The storage takes writes again: what it refused before goes now.
    if (!writingPending_) writePending();
  }
  collectNotice();
  if (failure_ != failureBefore || notice_ != noticeBefore) changed();
  return written;
}

bool PendingWriteStore::retry() {
  if (pending_.empty()) return true;
  const bool done = writePending();
  collectNotice();
  changed();
  return done;
}

bool PendingWriteStore::writePending() {
  // While this is set, a write that succeeds does not start a second pass inside this one.
  writingPending_ = true;
  // Each kept write is tried once, oldest first; one that fails again stays kept.
  std::vector<Pending> waiting = std::move(pending_);
  // A moved-from vector has no promised content, and keep adds to this one during the loop.
  pending_.clear();
  for (Pending& pending : waiting) {
    const bool written =
        pending.second ? inner_.set(pending.first, *pending.second) : inner_.remove(pending.first);
    if (!written) {
      keep(pending.first, std::move(pending.second));
      const std::string why = inner_.writeFailure();
      failure_ = why.empty() ? UNKNOWN_WRITE_FAILURE : why;
    }
  }
  writingPending_ = false;
  if (pending_.empty()) failure_.reset();
  return pending_.empty();
}

void PendingWriteStore::keep(const std::string& key, std::optional<std::string> value) {
  auto kept = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& pending) { return pending.first == key; });
  // One entry per key, and a newer value takes the old one's place in the order: with a=1, b=2
  // kept, a refused a=3 gives a=3, b=2.
  if (kept != pending_.end()) {
    kept->second = std::move(value);
    return;
  }
  pending_.emplace_back(key, std::move(value));
}

void PendingWriteStore::forget(const std::string& key) {
  std::erase_if(pending_, [&](const Pending& pending) { return pending.first == key; });
  if (pending_.empty()) failure_.reset();
}

std::optional<std::string> PendingWriteStore::takeNotice() {
  collectNotice();
  return std::exchange(notice_, std::nullopt);
}

void PendingWriteStore::collectNotice() {
  // A fresh notice replaces the one on show; when there is none, the old one stays.
  if (std::optional<std::string> fresh = inner_.takeNotice()) notice_ = std::move(fresh);
}

void PendingWriteStore::dismissNotice() {
  if (!notice_) return;
  notice_.reset();
  changed();
}

Subscription PendingWriteStore::subscribe(std::function<void()> listener) {
  const int id = nextListener_++;
  listeners_[id] = std::move(listener);
  // The subscription points back at this store, so the store must outlive it.
  return Subscription([this, id] { listeners_.erase(id); });
}

void PendingWriteStore::changed() {
  // A listener may subscribe or unsubscribe while being told.
  std::vector<std::function<void()>> listeners;
  // Works on a copy, so a listener removed during the round is still called in it, and one added
  // waits for the next.
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const auto& listener : listeners) listener();
}

}  // namespace sparkbench
