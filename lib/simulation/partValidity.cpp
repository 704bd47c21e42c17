#include "lib/simulation/partValidity.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>

#include "lib/simulation/disjointSets.hpp"
#include "lib/simulation/partFacts.hpp"

namespace sparkbench {

namespace {

// Node indices from the node ids the terminals carry; a terminal without one gets a node of its
// own.
NodeMap nodesFromIds(const std::vector<ComponentPtr>& components) {
  NodeMap map;
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const auto& component : components) {
    for (const auto& terminal : component ? component->terminals : std::vector<Terminal>{}) {
      if (!terminal.nodeId) {
        map.nodes.push_back(map.nodeCount++);
        continue;
      }
      // The first sight of an id takes the next number. Terminals carrying n4, no id and n4 get 0,
      // 1, 0.
      auto [it, inserted] = indexOf.try_emplace(*terminal.nodeId, map.nodeCount);
      if (inserted) ++map.nodeCount;
      map.nodes.push_back(it->second);
    }
    // Pushed for null components too, so that entry c keeps matching components[c].
    map.firstTerminal.push_back(map.nodes.size());
  }
  return map;
}

}  // namespace

std::vector<std::size_t> nodesThroughAmmeters(const std::vector<ComponentPtr>& components,
                                              const NodeMap& nodes) {
  return nodesThroughAmmeters(readPartFacts(components), nodes);
}

std::vector<std::size_t> nodesThroughAmmeters(const std::vector<PartFacts>& parts,
                                              const NodeMap& nodes) {
  std::vector<std::size_t> node(nodes.nodeCount);
  for (std::size_t n = 0; n < node.size(); ++n) node[n] = n;
  const std::size_t count = std::min(parts.size(), nodes.componentCount());
  std::optional<DisjointSets> joined;
  for (std::size_t c = 0; c < count; ++c) {
    if (!parts[c].ammeter) continue;
    const auto ends = nodes.terminalNodes(c);
    if (ends.size() < 2) continue;
    if (!joined) joined.emplace(nodes.nodeCount);
    joined->join(ends[0], ends[1]);
  }
  if (!joined) return node;
  for (std::size_t n = 0; n < node.size(); ++n) node[n] = joined->find(n);
  return node;
}

namespace {

bool isMeter(const std::vector<PartFacts>& parts, std::size_t c) {
  return c < parts.size() && (parts[c].voltmeter || parts[c].ammeter);
}

// Per component: whether it is a resistor that is the single other part on a node of an LED.
// Meters are no parts of the series path: a voltmeter across a part barely draws current, and an
// ammeter in the loop is a piece of wire that reads its current, so the nodes on its two sides
// count as one. Measuring the LED's current or its resistor's voltage keeps the resistor in
// series.
std::vector<char> ledSeriesResistorFlags(const std::vector<PartFacts>& parts,
                                         const NodeMap& nodes) {
  const std::vector<std::size_t> node = nodesThroughAmmeters(parts, nodes);
  // For every node, the components owning its terminals (once per terminal), grouped by node.
  const std::size_t count = std::min(parts.size(), nodes.componentCount());
  std::vector<std::size_t> ownerStart(nodes.nodeCount + 1, 0);
  for (std::size_t c = 0; c < nodes.componentCount(); ++c) {
    if (isMeter(parts, c)) continue;
    for (const std::size_t n : nodes.terminalNodes(c)) ++ownerStart[node[n] + 1];
  }
  for (std::size_t n = 0; n < nodes.nodeCount; ++n) ownerStart[n + 1] += ownerStart[n];
  std::vector<std::size_t> owners(nodes.nodes.size());
  std::vector<std::size_t> fill(ownerStart.begin(), ownerStart.end() - 1);
  for (std::size_t c = 0; c < nodes.componentCount(); ++c) {
    if (isMeter(parts, c)) continue;
    for (const std::size_t n : nodes.terminalNodes(c)) owners[fill[node[n]]++] = c;
  }
  std::vector<char> result(parts.size(), 0);
  std::vector<std::size_t> ledNodes;
  for (std::size_t c = 0; c < count; ++c) {
    if (!parts[c].led) continue;
    ledNodes.clear();
    for (const std::size_t n : nodes.terminalNodes(c)) ledNodes.push_back(node[n]);
    for (const std::size_t n : ledNodes) {
      const std::span<const std::size_t> onNode(owners.data() + ownerStart[n],
                                                ownerStart[n + 1] - ownerStart[n]);
      // Counted on the LED's own terminals: the node may hold thousands (a shared supply rail).
      const auto own = static_cast<std::size_t>(std::count(ledNodes.begin(), ledNodes.end(), n));
      if (onNode.size() - own != 1) continue;
      for (const std::size_t owner : onNode) {
        if (owner != c && owner < parts.size() && parts[owner].resistor) result[owner] = 1;
      }
    }
  }
  return result;
}

}  // namespace

IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components, const NodeMap& nodes) {
  const std::vector<char> flags = ledSeriesResistorFlags(readPartFacts(components), nodes);
  IdSet result;
  for (std::size_t c = 0; c < flags.size(); ++c) {
    if (flags[c]) result.insert(components[c]->id);
  }
  return result;
}

IdSet findLedSeriesResistorIds(const std::vector<ComponentPtr>& components) {
  return findLedSeriesResistorIds(components, nodesFromIds(components));
}

std::optional<ResistanceRange> getEffectiveRange(const Component& component,
                                                 const IdSet& seriesResistorIds) {
  // A 1000 ohm resistor is within its ordinary row but too large once it is in this set; 220 ohms
  // passes both.
  if (component.type == "resistor" && seriesResistorIds.contains(component.id)) {
    return LED_SERIES_RESISTOR_RANGE;
  }
  auto it = RESISTANCE_RANGES.find(component.type);
  if (it == RESISTANCE_RANGES.end()) return std::nullopt;
  return it->second;
}

std::vector<char> computeBrokenFlags(const std::vector<ComponentPtr>& components,
                                     const NodeMap& nodes) {
  return computeBrokenFlags(readPartFacts(components), nodes);
}

std::vector<char> computeBrokenFlags(const std::vector<PartFacts>& parts, const NodeMap& nodes) {
  // By position, not by id: this runs at every first solve of a circuit.
  const std::vector<char> series = ledSeriesResistorFlags(parts, nodes);
  std::vector<char> broken(parts.size(), 0);
  for (std::size_t c = 0; c < parts.size(); ++c) {
    const ResistanceRange* range = series[c] ? &LED_SERIES_RESISTOR_RANGE : parts[c].range;
    if (!range) continue;
    const double resistance = parts[c].resistance;
    if (!(resistance >= range->min && resistance <= range->max)) broken[c] = 1;
  }
  return broken;
}

std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components,
                                                    const NodeMap& nodes) {
  const std::vector<char> broken = computeBrokenFlags(components, nodes);
  std::vector<std::string> ids;
  for (std::size_t c = 0; c < broken.size(); ++c) {
    if (broken[c]) ids.push_back(components[c]->id);
  }
  return ids;
}

std::vector<std::string> computeBrokenResistanceIds(const std::vector<ComponentPtr>& components) {
  return computeBrokenResistanceIds(components, nodesFromIds(components));
}

}  // namespace sparkbench
