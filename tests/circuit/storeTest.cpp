/*
 * Exercises a Store that keeps its state behind a shared pointer and tells subscribers when it is
 * replaced. Each test builds its own store, changes the count through setState, and checks either
 * the state pointers or what the listeners recorded. A listener stays registered only as long as
 * its Subscription lives, so the tests hold each Subscription in a local whose scope decides when
 * listening ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/circuit/store.hpp"

namespace sparkbench {
namespace {

struct CounterState {
  int count = 0;
  // Shared so that a copied state points at the same string; comparing the pointers then shows
  // that the field was carried over, not rebuilt.
  std::shared_ptr<const std::string> label = std::make_shared<const std::string>("a");
};

TEST(Store, ChangeCopiesTheStateAndKeepsUnnamedFieldsByReference) {
  Store<CounterState> store;
  // Holding this pointer keeps the old state alive past the change, so its count can still be read
  // as 0.
  auto before = store.getStatePtr();
  store.setState([](CounterState& state) { state.count = 3; });
  EXPECT_EQ(store.getState().count, 3);
  EXPECT_NE(store.getStatePtr(), before);
  EXPECT_EQ(store.getState().label, before->label);
  EXPECT_EQ(before->count, 0);
}

TEST(Store, HandingBackTheCurrentStateChangesNothing) {
  Store<CounterState> store;
  int calls = 0;
  Subscription subscription =
      store.subscribe([&](const CounterState&, const CounterState&) { ++calls; });
  // Passes the very object the store already holds, which counts as no change and so notifies
  // nobody.
  store.setState(store.getStatePtr());
  EXPECT_EQ(calls, 0);
}

TEST(Store, ListenersRunInOrderWithNewAndOldState) {
  Store<CounterState> store;
  std::vector<std::string> calls;
  Subscription first = store.subscribe([&](const CounterState& next, const CounterState& old) {
    calls.push_back("first " + std::to_string(old.count) + "->" + std::to_string(next.count));
  });
  Subscription second = store.subscribe([&](const CounterState& next, const CounterState& old) {
    calls.push_back("second " + std::to_string(old.count) + "->" + std::to_string(next.count));
  });
  store.setState([](CounterState& state) { state.count = 1; });
  EXPECT_EQ(calls, (std::vector<std::string>{"first 0->1", "second 0->1"}));
}

TEST(Store, SubscriptionRemovesItsListenerWhenReleased) {
  Store<CounterState> store;
  int calls = 0;
  {
    Subscription subscription =
        store.subscribe([&](const CounterState&, const CounterState&) { ++calls; });
    store.setState([](CounterState& state) { state.count = 1; });
  }
  store.setState([](CounterState& state) { state.count = 2; });
  EXPECT_EQ(calls, 1);
}

TEST(Store, ListenerMayRemoveALaterListenerWhileBeingNotified) {
  Store<CounterState> store;
  int laterCalls = 0;
  // Declared before the first listener because that lambda captures it by reference; it stays
  // empty until the second subscribe fills it.
  Subscription later;
  Subscription first =
      store.subscribe([&](const CounterState&, const CounterState&) { later.reset(); });
  later = store.subscribe([&](const CounterState&, const CounterState&) { ++laterCalls; });
  store.setState([](CounterState& state) { state.count = 1; });
  EXPECT_EQ(laterCalls, 0);
}

TEST(Store, AChangeMadeByAListenerReachesEveryListenerAfterTheOneBeforeIt) {
  Store<CounterState> store;
  std::vector<std::string> calls;
  auto record = [&](const char* who) {
    return [&calls, who](const CounterState& next, const CounterState& old) {
      calls.push_back(std::string(who) + " " + std::to_string(old.count) + "->" +
                      std::to_string(next.count));
    };
  };
  Subscription first = store.subscribe([&](const CounterState& next, const CounterState& old) {
    record("first")(next, old);
    // Ends the chain of nested changes: hearing 1 sets 2, hearing 2 sets 3, and hearing 3 sets
    // nothing.
    if (next.count < 3) {
      store.setState([](CounterState& state) { ++state.count; });
      // The nested change is the current state at once, though not told yet.
      EXPECT_EQ(store.getState().count, next.count + 1);
    }
  });
  Subscription second = store.subscribe(record("second"));
  store.setState([](CounterState& state) { state.count = 1; });
  // A nested change waits until the current round is over, so "second" hears 0->1 before "first"
  // hears 1->2.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 0->1", "second 0->1", "first 1->2",
                                             "second 1->2", "first 2->3", "second 2->3"}));
}

TEST(Store, SubscriptionOutlivingItsStoreIsHarmless) {
  Subscription subscription;
  {
    Store<CounterState> store;
    subscription = store.subscribe([](const CounterState&, const CounterState&) {});
  }
  subscription.reset();
}

}  // namespace
}  // namespace sparkbench
