// The plot of chosen parts over the time-travel history: each snapshot's solve read through
// the same part readings the headless tool's --trace prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/historyStore.hpp"
#include "lib/simulation/netlist.hpp"
#include "ui/plotDrawing.hpp"

namespace sparkbench {

// The plot of the parts `ids` (at most PLOT_PART_LIMIT, those missing from `graph` left out)
// over `snapshots`, with the marker on the snapshot at `scrubIndex`. `graph` is the circuit's
// graph, whose copies carry the node of every terminal. A board's lane holds the pins that
// carry a level in some snapshot, in its pin order.
PlotModel buildPlotModel(const std::vector<SnapshotPtr>& snapshots,
                         std::optional<std::size_t> scrubIndex, const Graph& graph,
                         const std::vector<std::string>& ids, double spanMs);

// The title of a part's lane: its catalogue name, and its value when it shows one.
std::string plotTitle(const Component& part);

// The snapshot whose time lies nearest to `tMs`; none for an empty list.
std::optional<std::size_t> nearestSnapshot(const std::vector<SnapshotPtr>& snapshots, double tMs);

}  // namespace sparkbench
