#include "lib/simulation/terminalIndex.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lib/simulation/prefetch.hpp"

namespace sparkbench {
namespace {

constexpr std::size_t SHORT_LIMIT = 15;
// The last byte of a long id's key: above every short length.
constexpr std::uint64_t LONG_MARK = std::uint64_t{0xff} << 56;

std::uint64_t mix(std::uint64_t value) {
  value *= 0xff51afd7ed558ccdull;
  return value ^ (value >> 32);
}

std::uint64_t word(const char* at) {
  std::uint64_t value = 0;
  std::memcpy(&value, at, 8);
  return value;
}

// A short id's bytes in order with its length in the last byte, so two ids get the same key
// exactly when they are the same; false for a long id.
bool packShort(std::string_view id, TerminalIndex::Key& key) {
  const std::size_t size = id.size();
  if (size > SHORT_LIMIT) return false;
  const char* text = id.data();
  if constexpr (std::endian::native == std::endian::little) {
    if (size >= 8) {
      // The second word ends where the id ends; shifting drops the bytes it shares with the first.
      key.low = word(text);
      key.high = size == 8 ? 0 : word(text + size - 8) >> (8 * (16 - size));
      key.high |= static_cast<std::uint64_t>(size) << 56;
      return true;
    }
  }
  unsigned char bytes[16] = {};
  std::memcpy(bytes, text, size);
  bytes[15] = static_cast<unsigned char>(size);
  std::memcpy(&key.low, bytes, 8);
  std::memcpy(&key.high, bytes + 8, 8);
  return true;
}

// Eight bytes at a time, the last word overlapping the one before.
std::uint64_t hashOfLong(std::string_view id) {
  const char* text = id.data();
  const std::size_t size = id.size();
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ size;
  for (std::size_t i = 0; i + 8 < size; i += 8) hash = mix(hash ^ word(text + i));
  return mix(mix(hash ^ word(text + size - 8)));
}

std::uint64_t hashOfShort(const TerminalIndex::Key& key) {
  return mix(mix(key.low ^ 0x9e3779b97f4a7c15ull) ^ key.high);
}

}  // namespace

TerminalIndex::TerminalIndex(const std::vector<ComponentPtr>& components) {
  std::size_t terminals = 0;
  for (std::size_t c = 0; c < components.size(); ++c) {
    prefetchAhead(components, c);
    if (components[c]) terminals += components[c]->terminals.size();
  }
  slots_.resize(std::bit_ceil(std::max<std::size_t>(16, terminals * 2)));
  keys_.reserve(terminals);
  terminalEntries_.reserve(terminals);
  for (std::size_t c = 0; c < components.size(); ++c) {
    // The component ahead was asked for in the count above; now its terminals.
    if (c + PREFETCH_DISTANCE < components.size() && components[c + PREFETCH_DISTANCE]) {
      const auto& ahead = components[c + PREFETCH_DISTANCE]->terminals;
      for (std::size_t t = 0; t < ahead.size() && t < 2; ++t) __builtin_prefetch(&ahead[t].id);
    }
    const ComponentPtr& component = components[c];
    if (!component) continue;
    for (const Terminal& terminal : component->terminals) {
      Key key;
      std::uint32_t tag = 0;
      Slot& slot = slots_[slotOf(terminal.id, key, tag)];
      if (slot.entry == NO_ENTRY) {
        if (key.high == LONG_MARK) {
          key.low = longIds_.size();
          longIds_.push_back(terminal.id);
        }
        slot = {tag, static_cast<std::uint32_t>(keys_.size())};
        keys_.push_back(key);
      }
      terminalEntries_.push_back(slot.entry);
    }
  }
}

std::size_t TerminalIndex::slotOf(std::string_view id, Key& key, std::uint32_t& tag) const {
  const bool isShort = packShort(id, key);
  if (!isShort) key = {0, LONG_MARK};
  const std::uint64_t hash = isShort ? hashOfShort(key) : hashOfLong(id);
  tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == NO_ENTRY) return at;
    if (slot.hash != tag) continue;
    const Key& held = keys_[slot.entry];
    if (isShort ? held == key : held.high == LONG_MARK && longIds_[held.low] == id) return at;
  }
}

std::size_t TerminalIndex::find(std::string_view id) const {
  Key key;
  std::uint32_t tag = 0;
  const Slot& slot = slots_[slotOf(id, key, tag)];
  return slot.entry == NO_ENTRY ? NOT_FOUND : slot.entry;
}

}  // namespace sparkbench
