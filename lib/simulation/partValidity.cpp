#include "lib/simulation/partValidity.hpp"

#include <unordered_map>

namespace sparkbench {

namespace {

// Node indices from the node ids the terminals carry; a terminal without one gets a node of its
// own.
NodeMap nodesFromIds(const std::vector<ComponentPtr>& components) {
  NodeMap map;
  std::unordered_map<std::string, std::size_t> indexOf;
  map.terminalNodes.resize(components.size());
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (!components[c]) continue;
    for (const auto& terminal : components[c]->terminals) {
      if (!terminal.nodeId) {
        map.terminalNodes[c].push_back(map.nodeCount++);
        continue;
      }
      auto [it, inserted] = indexOf.try_emplace(*terminal.nodeId, map.nodeCount);
      if (inserted) ++map.nodeCount;
      map.terminalNodes[c].push_back(it->second);
    }
  }
  return map;
}

}  // namespace

IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components, const NodeMap& nodes) {
  // For every node, the components owning its terminals (once per terminal).
  std::vector<std::vector<std::size_t>> owners(nodes.nodeCount);
  for (std::size_t c = 0; c < nodes.terminalNodes.size(); ++c) {
    for (const std::size_t node : nodes.terminalNodes[c]) owners[node].push_back(c);
  }
  IdSet result;
  for (std::size_t c = 0; c < components.size() && c < nodes.terminalNodes.size(); ++c) {
    if (!components[c] || components[c]->type != "led") continue;
    for (const std::size_t node : nodes.terminalNodes[c]) {
      const auto& onNode = owners[node];
      std::size_t own = 0;
      for (const std::size_t owner : onNode) own += owner == c ? 1 : 0;
      if (onNode.size() - own != 1) continue;
      for (const std::size_t owner : onNode) {
        if (owner != c && components[owner]->type == "resistor")
          result.insert(components[owner]->id);
      }
    }
  }
  return result;
}

IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components) {
  return findLedSeriesResistorIds(components, nodesFromIds(components));
}

std::optional<ResistanceRange> getEffectiveRange(const Component& component,
                                                 const IdSet& seriesResistorIds) {
  if (component.type == "resistor" && seriesResistorIds.contains(component.id)) {
    return LED_SERIES_RESISTOR_RANGE;
  }
  auto it = RESISTANCE_RANGES.find(component.type);
  if (it == RESISTANCE_RANGES.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components,
                                                    const NodeMap& nodes) {
  const IdSet series = findLedSeriesResistorIds(components, nodes);
  std::vector<std::string> broken;
  for (const auto& component : components) {
    if (!component) continue;
    const auto range = getEffectiveRange(*component, series);
    if (!range) continue;
    const double resistance = numberProperty(*component, "resistance", 0);
    if (!(resistance >= range->min && resistance <= range->max)) broken.push_back(component->id);
  }
  return broken;
}

std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components) {
  return computeBrokenResistanceIds(components, nodesFromIds(components));
}

}  // namespace sparkbench
