// Terminal ids interned once per circuit: each distinct id gets a small integer, looked up in a
// flat open-addressing table, so that joining wires and building the systems work on integers.
// Ids of up to fifteen bytes (those the workbench makes are about fourteen) are copied into the
// index and compared there, so a lookup never reaches back into the scattered components; longer
// ids are viewed, not copied: the components must outlive the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "lib/records/records.hpp"

namespace sparkbench {

class TerminalIndex {
 public:
  static constexpr std::size_t NOT_FOUND = std::numeric_limits<std::size_t>::max();

  // Every terminal of the components, in order. Terminals that share an id share an entry.
  explicit TerminalIndex(const std::vector<ComponentPtr>& components);

  // Distinct ids, numbered from 0 in the order they were met.
  std::size_t entryCount() const { return keys_.size(); }
  // The entry of every terminal, in component and terminal order (null components have none).
  const std::vector<std::size_t>& terminalEntries() const { return terminalEntries_; }
  // The entry of an id, or NOT_FOUND.
  std::size_t find(std::string_view id) const;

  // An id as sixteen bytes: a short one's bytes with its length in the last byte, or, for a
  // long one, LONG in the last byte and its place among the long ids.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const Key&) const = default;
  };

 private:
  // Eight bytes, so the table stays small enough for the cache: the hash's high half and the
  // entry, NO_ENTRY when empty.
  static constexpr std::uint32_t NO_ENTRY = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = NO_ENTRY;
  };
  // Where an id is, or would go, in the table: the slot that holds it or the empty one that
  // ends its probe chain; `key` and `tag` are what a new entry for it holds.
  std::size_t slotOf(std::string_view id, Key& key, std::uint32_t& tag) const;

  std::vector<Slot> slots_;                // a power of two, at most half full
  std::vector<Key> keys_;                  // by entry
  std::vector<std::string_view> longIds_;  // the ids of more than fifteen bytes, as met
  std::vector<std::size_t> terminalEntries_;
};

}  // namespace sparkbench
