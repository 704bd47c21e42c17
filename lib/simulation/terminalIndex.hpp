// Terminal ids interned once per circuit: each distinct id gets a small integer, looked up in a
// flat open-addressing table, so that joining wires and building the systems work on integers.
// The ids are viewed, not copied: the components must outlive the index.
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
  std::size_t entryCount() const { return entryCount_; }
  // The entry of every terminal, in component and terminal order (null components have none).
  const std::vector<std::size_t>& terminalEntries() const { return terminalEntries_; }
  // The entry of an id, or NOT_FOUND.
  std::size_t find(std::string_view id) const;

 private:
  // Eight bytes, so the table stays small enough for the cache: the hash's high half and the
  // entry, NO_ENTRY when empty.
  static constexpr std::uint32_t NO_ENTRY = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = NO_ENTRY;
  };
  std::size_t insert(std::string_view id);

  std::vector<Slot> slots_;            // a power of two, at most half full
  std::vector<std::string_view> ids_;  // by entry
  std::vector<std::size_t> terminalEntries_;
  std::size_t entryCount_ = 0;
};

}  // namespace sparkbench
