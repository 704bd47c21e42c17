// Walking a long list of records reads each from wherever it was allocated, and the walk waits on
// memory for every one of them in turn. Asking for the record a few places ahead lets those waits
// overlap; it changes nothing but the timing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace sparkbench {

inline constexpr std::size_t PREFETCH_DISTANCE = 8;
// Lists shorter than this stay in the cache from one walk to the next.
inline constexpr std::size_t PREFETCH_FROM = 512;

// Both cache lines of a small record (a component or a wire is about two). Always inlined: GCC
// drops a prefetch that reaches the loop through a later inlining.
[[gnu::always_inline]] inline void prefetchBytes(const void* at) {
  __builtin_prefetch(at);
  __builtin_prefetch(static_cast<const char*>(at) + 64);
}

// The record PREFETCH_DISTANCE places after `at`, when there is one.
template <class Record>
[[gnu::always_inline]] inline void prefetchAhead(
    const std::vector<std::shared_ptr<const Record>>& list, std::size_t at) {
  if (at + PREFETCH_DISTANCE < list.size() && list[at + PREFETCH_DISTANCE]) {
    prefetchBytes(list[at + PREFETCH_DISTANCE].get());
  }
}

}  // namespace sparkbench
