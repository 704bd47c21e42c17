#include "lib/simulation/terminalIndex.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sparkbench {
namespace {

std::uint64_t mix(std::uint64_t value) {
  value *= 0xff51afd7ed558ccdull;
  return value ^ (value >> 32);
}

std::uint64_t word(const char* at) {
  std::uint64_t value = 0;
  std::memcpy(&value, at, 8);
  return value;
}

// Eight bytes at a time, the last word overlapping the one before: ids are short (about
// fifteen characters) and often differ only in their last ones.
std::uint64_t hashOf(std::string_view id) {
  const char* text = id.data();
  const std::size_t size = id.size();
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ size;
  if (size < 8) {
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < size; ++i) {
      last |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    return mix(mix(hash ^ last));
  }
  for (std::size_t i = 0; i + 8 < size; i += 8) hash = mix(hash ^ word(text + i));
  return mix(mix(hash ^ word(text + size - 8)));
}

}  // namespace

TerminalIndex::TerminalIndex(const std::vector<ComponentPtr>& components) {
  std::size_t terminals = 0;
  for (const ComponentPtr& component : components) {
    if (component) terminals += component->terminals.size();
  }
  slots_.resize(std::bit_ceil(std::max<std::size_t>(16, terminals * 2)));
  ids_.reserve(terminals);
  terminalEntries_.reserve(terminals);
  for (const ComponentPtr& component : components) {
    if (!component) continue;
    for (const Terminal& terminal : component->terminals) {
      terminalEntries_.push_back(insert(terminal.id));
    }
  }
}

std::size_t TerminalIndex::insert(std::string_view id) {
  const std::uint64_t hash = hashOf(id);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.entry == NO_ENTRY) {
      slot = {tag, static_cast<std::uint32_t>(entryCount_)};
      ids_.push_back(id);
      return entryCount_++;
    }
    if (slot.hash == tag && ids_[slot.entry] == id) return slot.entry;
  }
}

std::size_t TerminalIndex::find(std::string_view id) const {
  const std::uint64_t hash = hashOf(id);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == NO_ENTRY) return NOT_FOUND;
    if (slot.hash == tag && ids_[slot.entry] == id) return slot.entry;
  }
}

}  // namespace sparkbench
