/*
 * Merges new serial lines into a copy of the history; the copy shares the old lists, so a changed
 * board gets a newly built list.
 */
#include "lib/simulation/serialHistory.hpp"

namespace sparkbench {

SerialHistory appendSerialLines(const SerialHistory& existing, const NewSerialLines& added) {
  SerialHistory merged = existing;
  for (const auto& [boardId, lines] : added) {
    SerialLines& kept = merged[boardId];
    // A board without a list yet goes on even with no lines, and gets an empty list instead of a
    // null pointer.
    if (lines.empty() && kept) continue;
    const std::vector<std::string>* old = kept.get();
    const std::size_t oldCount = old ? old->size() : 0;
    const std::size_t total = oldCount + lines.size();
    const std::size_t skip = total > SERIAL_HISTORY_LIMIT ? total - SERIAL_HISTORY_LIMIT : 0;
    std::vector<std::string> next;
    next.reserve(total - skip);
    if (skip < oldCount)
      next.insert(next.end(), old->begin() + static_cast<std::ptrdiff_t>(skip), old->end());
    // Nonzero only when the new lines alone exceed the limit.
    const std::size_t skipNew = skip > oldCount ? skip - oldCount : 0;
    next.insert(next.end(), lines.begin() + static_cast<std::ptrdiff_t>(skipNew), lines.end());
    kept = std::make_shared<const std::vector<std::string>>(std::move(next));
  }
  return merged;
}

}  // namespace sparkbench
