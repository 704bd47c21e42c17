/*
 * Keeps what is derived from one circuit and recomputes it when the circuit's lists change. The
 * accessors taking a circuit first go through use, which refreshes nodes, part facts and broken
 * parts together but only drops the graph and layout, leaving each to be rebuilt on demand.
 */
#include "lib/simulation/solveCache.hpp"

#include "lib/simulation/partValidity.hpp"

namespace sparkbench {

void SolveCache::setDenseLimit(std::size_t limit) {
  if (limit == denseLimit_) return;
  denseLimit_ = limit;
  layout_.reset();
}

void SolveCache::use(const Circuit& circuit) {
  // Without filled_, a first circuit whose lists equal the default members would pass as already
  // computed.
  if (filled_ && circuit.components == components_ && circuit.wires == wires_) return;
  components_ = circuit.components;
  wires_ = circuit.wires;
  nodes_ = assignNodes(circuit);
  const std::vector<ComponentPtr>& components = componentsOf(circuit);
  parts_ = readPartFacts(components);
  brokenFlags_ = computeBrokenFlags(parts_, nodes_);
  brokenIds_.clear();
  for (std::size_t c = 0; c < brokenFlags_.size(); ++c) {
    if (brokenFlags_[c]) brokenIds_.push_back(components[c]->id);
  }
  graph_.reset();
  layout_.reset();
  filled_ = true;
}

const NodeMap& SolveCache::nodes(const Circuit& circuit) {
  use(circuit);
  return nodes_;
}

const Graph& SolveCache::graph(const Circuit& circuit) {
  use(circuit);
  if (!graph_) graph_ = buildGraph(circuit, nodes_);
  return *graph_;
}

const std::vector<std::string>& SolveCache::brokenIds(const Circuit& circuit) {
  use(circuit);
  return brokenIds_;
}

MnaLayout& SolveCache::layout(const Circuit& circuit, const std::vector<PinDrive>& pinDrives) {
  use(circuit);
  // After a reset driveTerminals_ still holds the old shapes, so a missing layout must force the
  // rebuild.
  bool sameDrives = layout_ && driveTerminals_.size() == pinDrives.size();
  for (std::size_t j = 0; sameDrives && j < pinDrives.size(); ++j) {
    // Compared by position, since the solver pairs layout.drives[j] with pinDrives[j]. Going from
    // 5 to 3 volts keeps the layout; seriesOhms going from 0 to 100 rebuilds it.
    sameDrives = driveTerminals_[j].terminalId == pinDrives[j].terminalId &&
                 driveTerminals_[j].groundTerminalId == pinDrives[j].groundTerminalId &&
                 driveTerminals_[j].resistive == (pinDrives[j].seriesOhms > 0);
  }
  if (!sameDrives) {
    layout_ =
        buildMnaLayout(componentsOf(circuit), parts_, nodes_, brokenFlags_, pinDrives, denseLimit_);
    driveTerminals_.clear();
    for (const PinDrive& drive : pinDrives) {
      driveTerminals_.push_back({drive.terminalId, drive.groundTerminalId, drive.seriesOhms > 0});
    }
  }
  return *layout_;
}

// Growing the list can move the strings, so a returned reference may dangle after a later call.
const std::string& SolveCache::nodeName(std::size_t node) {
  while (nodeNames_.size() <= node) nodeNames_.push_back(sparkbench::nodeName(nodeNames_.size()));
  return nodeNames_[node];
}

}  // namespace sparkbench
