/*
 * Turns the recorded snapshots into the plain numbers the plot is drawn from. buildPlotModel looks
 * each chosen id up in the graph and reads the part through boardLane or partLane. Each series
 * gets one entry per snapshot, so index i means the same moment in the times, the currents, the
 * voltages and the pin levels. nearestSnapshot goes the other way, from a time on the plot to a
 * snapshot's index.
 */
#include "ui/plotModel.hpp"

#include <algorithm>
#include <cmath>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/meterReading.hpp"
#include "lib/simulation/partReading.hpp"

namespace sparkbench {
namespace {

// The result points into `graph` and is only good while the graph keeps that component.
const Component* findPart(const Graph& graph, const std::string& id) {
  for (const ComponentPtr& part : graph.components) {
    if (part->id == id) return part.get();
  }
  return nullptr;
}

// Works in two passes, because the set of pins is known only after every snapshot has been read:
// the first collects the readings and the labels, the second makes one series per label.
PlotPart boardLane(const Component& board, const std::vector<SnapshotPtr>& snapshots) {
  PlotPart lane{plotTitle(board), true, {}, {}, {}};
  std::vector<PinValueMap> readings;
  readings.reserve(snapshots.size());
  PinValueMap seen;
  for (const SnapshotPtr& snapshot : snapshots) {
    readings.push_back(readBoardPins(board, *snapshot->solveResult));
    seen.insert(readings.back().begin(), readings.back().end());
  }
  for (const std::string& label : boardPinsInOrder(board, seen)) {
    PlotPin pin{label, {}};
    pin.volts.reserve(readings.size());
    for (const PinValueMap& pins : readings) {
      const auto it = pins.find(label);
      // A pin without a level in this snapshot still gets an entry, an empty one, which keeps the
      // series in step with the sample times.
      pin.volts.push_back(it != pins.end() ? std::optional<double>(it->second) : std::nullopt);
    }
    lane.pins.push_back(std::move(pin));
  }
  return lane;
}

PlotPart partLane(const Component& part, const std::vector<SnapshotPtr>& snapshots) {
  PlotPart lane{plotTitle(part), false, {}, {}, {}};
  lane.current.reserve(snapshots.size());
  lane.voltage.reserve(snapshots.size());
  for (const SnapshotPtr& snapshot : snapshots) {
    const PartReading reading = readPart(part, *snapshot->solveResult);
    lane.current.push_back(reading.current);
    lane.voltage.push_back(reading.voltage);
  }
  return lane;
}

}  // namespace

std::string plotTitle(const Component& part) {
  // A meter's resistance is its model, not a value the learner chose: its title is its name.
  const std::string value = isMeter(part.type) ? "" : getValueLabel(part);
  const std::string name = componentLabel(part.type);
  return value.empty() ? name : name + " (" + value + ")";
}

PlotModel buildPlotModel(const std::vector<SnapshotPtr>& snapshots,
                         std::optional<std::size_t> scrubIndex, const Graph& graph,
                         const std::vector<std::string>& ids, double spanMs) {
  PlotModel model;
  model.spanMs = spanMs;
  model.tMs.reserve(snapshots.size());
  for (const SnapshotPtr& snapshot : snapshots) model.tMs.push_back(snapshot->tMs);
  for (const std::string& id : ids) {
    // The limit counts lanes made, not ids tried, so an id missing from the graph takes no lane
    // from a later one.
    if (model.parts.size() == PLOT_PART_LIMIT) break;
    const Component* part = findPart(graph, id);
    if (!part) continue;
    model.parts.push_back(isPinBoard(*part) ? boardLane(*part, snapshots)
                                            : partLane(*part, snapshots));
  }
  if (scrubIndex && *scrubIndex < snapshots.size()) {
    model.scrubTMs = snapshots[*scrubIndex]->tMs;
  }
  return model;
}

std::optional<std::size_t> nearestSnapshot(const std::vector<SnapshotPtr>& snapshots, double tMs) {
  if (snapshots.empty()) return std::nullopt;
  // Oldest first, so the times only grow.
  const auto later =
      std::lower_bound(snapshots.begin(), snapshots.end(), tMs,
                       [](const SnapshotPtr& snapshot, double t) { return snapshot->tMs < t; });
  if (later == snapshots.begin()) return 0;
  if (later == snapshots.end()) return snapshots.size() - 1;
  const auto earlier = later - 1;
  // A tie goes to the earlier snapshot. With times 100 and 200, 150 gives index 0 (50 <= 50) and
  // 160 gives index 1 (60 > 40).
  const bool nearerEarlier = tMs - (*earlier)->tMs <= (*later)->tMs - tMs;
  return static_cast<std::size_t>((nearerEarlier ? earlier : later) - snapshots.begin());
}

}  // namespace sparkbench
