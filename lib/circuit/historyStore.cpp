/*
 * Keeps a bounded run of simulation snapshots and the index being viewed. Each push shares the
 * tick's outputs, shortens the serial logs through serialTailOf, and builds a new list that
 * replaces the old one in the store. The serial map and tails of the last push are remembered
 * together, so unchanged logs need no new copies.
 */
#include "lib/circuit/historyStore.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace sparkbench {

std::string formatScrubOffset(const std::vector<SnapshotPtr>& snapshots, std::size_t index) {
  if (snapshots.empty()) return "";
  // An index past the end counts as the newest snapshot and so gives "now".
  index = std::min(index, snapshots.size() - 1);
  const double seconds = (snapshots.back()->tMs - snapshots[index]->tMs) / 1000;
  // Anything smaller would round to 0.0 and read "-0.0s". With the newest at 12000 ms and the
  // chosen one at 8500 ms the result is "-3.5s".
  if (seconds < 0.05) return "now";
  // to_chars, not printf: the desktop's locale must not turn the point into a comma.
  std::array<char, 400> digits{};
  // The largest double has 309 digits before the point, so the buffer is long enough for each
  // value.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), seconds,
                                 std::chars_format::fixed, 1)
                       .ptr;
  return "-" + std::string(digits.data(), end) + "s";
}

SerialTailMap HistoryStore::serialTailOf(const Esp32SerialMap& serial) {
  // Compares the maps by identity, not by content.
  if (serial == lastSerial_ && lastTail_) return lastTail_;
  std::map<std::string, SerialLines> tails;
  for (const auto& [boardId, lines] : *serial) {
    // A board whose log is the same list as at the last push keeps the tail made from it.
    if (lastSerial_) {
      auto before = lastSerial_->find(boardId);
      if (before != lastSerial_->end() && before->second == lines) {
        // Both remembered maps are set together below, so a board found in the old serial map has
        // a tail too.
        tails.emplace(boardId, lastTail_->at(boardId));
        continue;
      }
    }
    const std::vector<std::string>& all = lines ? *lines : std::vector<std::string>{};
    const std::size_t from = all.size() > SERIAL_TAIL_LINES ? all.size() - SERIAL_TAIL_LINES : 0;
    tails.emplace(boardId, std::make_shared<const std::vector<std::string>>(
                               all.begin() + static_cast<std::ptrdiff_t>(from), all.end()));
  }
  lastSerial_ = serial;
  lastTail_ = makeIdMap(std::move(tails));
  return lastTail_;
}

void HistoryStore::pushSnapshot(const SnapshotInput& input) {
  auto snapshot = std::make_shared<const Snapshot>(
      Snapshot{input.tMs, input.solveResult ? input.solveResult : emptySolveResult(),
               input.oledFramebuffers ? input.oledFramebuffers : makeIdMap<OledFramebufferPtr>(),
               input.rgbActivity ? input.rgbActivity : makeIdMap<RgbLevel>(),
               serialTailOf(input.esp32Serial ? input.esp32Serial : makeIdMap<SerialLines>())});
  const HistoryState& state = store_.getState();
  const std::vector<SnapshotPtr>& old = *state.snapshots;
  // With 300 snapshots held, one is dropped; with 299, none.
  const std::size_t dropped = old.size() + 1 > SNAPSHOT_LIMIT ? old.size() + 1 - SNAPSHOT_LIMIT : 0;
  std::vector<SnapshotPtr> next;
  next.reserve(old.size() + 1 - dropped);
  next.insert(next.end(), old.begin() + static_cast<std::ptrdiff_t>(dropped), old.end());
  next.push_back(std::move(snapshot));
  std::optional<std::size_t> scrubIndex = state.scrubIndex;
  // After one drop index 10 becomes 9 and still names the same snapshot. Index 0 stays 0 and moves
  // on to the oldest one left.
  if (scrubIndex) scrubIndex = *scrubIndex > dropped ? *scrubIndex - dropped : 0;
  store_.setState([&](HistoryState& s) {
    s.snapshots = std::make_shared<const std::vector<SnapshotPtr>>(std::move(next));
    s.scrubIndex = scrubIndex;
  });
}

// The index is stored unchecked; viewedSnapshot treats one beyond the list as live.
void HistoryStore::setScrubIndex(std::optional<std::size_t> index) {
  if (index == store_.getState().scrubIndex) return;
  store_.setState([&](HistoryState& s) { s.scrubIndex = index; });
}

void HistoryStore::clear() {
  // Dropped before the early return, so the remembered logs are released even when there is no
  // snapshot to clear.
  lastSerial_.reset();
  lastTail_.reset();
  const HistoryState& state = store_.getState();
  if (state.snapshots->empty() && !state.scrubIndex) return;
  store_.setState([](HistoryState& s) {
    s.snapshots = std::make_shared<const std::vector<SnapshotPtr>>();
    s.scrubIndex.reset();
  });
}

}  // namespace sparkbench
