// Time travel: the simulation outputs of the last ticks of the active circuit, kept so the
// learner can scrub back and see the circuit as it was. A store of its own, never saved.
//
// A snapshot holds the very objects the circuit store held after its tick (the solve result,
// the maps of OLED frames and RGB levels): the tick replaces them whole and a committed OLED
// frame never changes, so sharing them is safe and costs only references. Only the last few
// serial lines of each board are copied.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/store.hpp"

namespace sparkbench {

inline constexpr std::size_t SNAPSHOT_LIMIT = 300;
inline constexpr std::size_t SERIAL_TAIL_LINES = 5;

// Board id to the last SERIAL_TAIL_LINES lines of its serial log (fewer when it is shorter).
using SerialTailMap = IdMap<SerialLines>;

struct Snapshot {
  double tMs = 0;  // the tick's time on the window's monotonic clock
  SolveResultPtr solveResult = emptySolveResult();
  OledFramebufferMap oledFramebuffers = makeIdMap<OledFramebufferPtr>();
  RgbActivityMap rgbActivity = makeIdMap<RgbLevel>();
  SerialTailMap serialTail = makeIdMap<SerialLines>();
};

using SnapshotPtr = std::shared_ptr<const Snapshot>;
// Oldest first. A push builds a new list of the same snapshot pointers plus one.
using SnapshotList = std::shared_ptr<const std::vector<SnapshotPtr>>;

struct HistoryState {
  SnapshotList snapshots = std::make_shared<const std::vector<SnapshotPtr>>();
  std::optional<std::size_t> scrubIndex;  // the snapshot on view; none while live

  // The snapshot on view: the one at scrubIndex when that names one, else none (live).
  const Snapshot* viewedSnapshot() const {
    if (!scrubIndex || *scrubIndex >= snapshots->size()) return nullptr;
    return (*snapshots)[*scrubIndex].get();
  }
  bool live() const { return viewedSnapshot() == nullptr; }
};

// What one tick hands to pushSnapshot: its time and the store's outputs after it.
struct SnapshotInput {
  double tMs = 0;
  SolveResultPtr solveResult = emptySolveResult();
  OledFramebufferMap oledFramebuffers = makeIdMap<OledFramebufferPtr>();
  RgbActivityMap rgbActivity = makeIdMap<RgbLevel>();
  Esp32SerialMap esp32Serial = makeIdMap<SerialLines>();  // each board's whole log
};

// A tick's record from the outputs the circuit store holds after it.
inline SnapshotInput snapshotInputOf(double tMs, const SimulationOutputs& outputs) {
  return SnapshotInput{tMs, outputs.solveResult, outputs.oledFramebuffers, outputs.rgbActivity,
                       outputs.esp32Serial};
}

// "now" for the newest snapshot, else how far snapshot `index` lies behind it ("-3.5s"); the
// empty text for an empty list.
std::string formatScrubOffset(const std::vector<SnapshotPtr>& snapshots, std::size_t index);

class HistoryStore {
 public:
  using Listener = Store<HistoryState>::Listener;

  HistoryStore() = default;
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const HistoryState& getState() const { return store_.getState(); }
  std::shared_ptr<const HistoryState> getStatePtr() const { return store_.getStatePtr(); }
  [[nodiscard]] Subscription subscribe(Listener listener) {
    return store_.subscribe(std::move(listener));
  }

  // Appends a snapshot, dropping the oldest beyond SNAPSHOT_LIMIT; a paused index moves with
  // the drop so it keeps its snapshot while that one is still kept.
  void pushSnapshot(const SnapshotInput& input);
  // A number pauses on that snapshot; none returns to live.
  void setScrubIndex(std::optional<std::size_t> index);
  // Forgets every snapshot and ends a pause.
  void clear();

 private:
  SerialTailMap serialTailOf(const Esp32SerialMap& serial);

  Store<HistoryState> store_;
  // The serial map of the last push and the tails made from it: most ticks print nothing, and
  // then the boards' logs are the same lists as before and so are their tails.
  Esp32SerialMap lastSerial_;
  SerialTailMap lastTail_;
};

}  // namespace sparkbench
