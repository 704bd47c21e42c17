// A small subscribable state container. The state is an immutable value held by pointer; every
// change publishes a new state object (a copy of the old one with some fields written over it),
// so listeners and selectors can tell what changed by comparing fields by identity.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sparkbench {

// Removes its listener when destroyed or reset. Movable, not copyable.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }

 private:
  std::function<void()> remove_;
};

template <class State>
class Store {
 public:
  using StatePtr = std::shared_ptr<const State>;
  using Listener = std::function<void(const State& next, const State& previous)>;
  // Writes the changed fields into the copy it is given.
  using Change = std::function<void(State&)>;

  explicit Store(State initial = State{})
      : state_(std::make_shared<const State>(std::move(initial))),
        listeners_(std::make_shared<ListenerTable>()) {}

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const State& getState() const { return *state_; }
  // The current state object itself, for callers that keep it past the next change.
  StatePtr getStatePtr() const { return state_; }

  // Publishes `next`. Handing back the current state object changes nothing. A change made by
  // a listener while it is being told of an earlier one takes effect at once (getState shows
  // it) but is told to the listeners only after every one of them has seen the earlier change,
  // so each listener sees every state, in order, as a chain of (next, previous) pairs.
  void setState(StatePtr next) {
    if (!next || next == state_) return;
    StatePtr previous = std::exchange(state_, std::move(next));
    pending_.push_back({state_, std::move(previous)});
    if (notifying_) return;
    notifying_ = true;
    struct Done {
      Store& store;
      ~Done() {
        store.notifying_ = false;
        store.pending_.clear();
      }
    } done{*this};
    while (!pending_.empty()) {
      Transition transition = std::move(pending_.front());
      pending_.pop_front();
      notify(transition);
    }
  }

  // A shallow copy of the current state with the change written over it.
  void setState(const Change& change) {
    State next = *state_;
    change(next);
    setState(std::make_shared<const State>(std::move(next)));
  }

  // Listeners run synchronously, in subscription order, inside the outermost setState.
  [[nodiscard]] Subscription subscribe(Listener listener) {
    std::uint64_t id = ++listeners_->lastId;
    listeners_->entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
    std::weak_ptr<ListenerTable> table = listeners_;
    return Subscription([table, id] {
      auto locked = table.lock();
      if (!locked) return;
      auto& entries = locked->entries;
      std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
    });
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Listener> listener;
  };
  struct ListenerTable {
    std::uint64_t lastId = 0;
    std::vector<Entry> entries;
  };

  struct Transition {
    StatePtr next;
    StatePtr previous;
  };

  void notify(const Transition& transition) {
    // A listener may subscribe or unsubscribe others while we walk; walk a copy and skip the
    // ones removed meanwhile.
    std::vector<Entry> entries = listeners_->entries;
    for (const Entry& entry : entries) {
      if (!isSubscribed(entry.id)) continue;
      (*entry.listener)(*transition.next, *transition.previous);
    }
  }

  bool isSubscribed(std::uint64_t id) const {
    for (const Entry& entry : listeners_->entries) {
      if (entry.id == id) return true;
    }
    return false;
  }

  StatePtr state_;
  std::shared_ptr<ListenerTable> listeners_;
  std::deque<Transition> pending_;  // changes not yet told to the listeners, oldest first
  bool notifying_ = false;
};

}  // namespace sparkbench
