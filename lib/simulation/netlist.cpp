/*
 * Groups terminals into nodes with a union-find. assignNodes gives each distinct terminal id an
 * entry, joins the entries that wires connect, then walks the terminals in order to hand out node
 * indices. buildGraph writes those indices as names into copies of the components.
 */
#include "lib/simulation/netlist.hpp"

#include <limits>
#include <string_view>

#include "lib/base/prefixed.hpp"
#include "lib/simulation/disjointSets.hpp"
#include "lib/simulation/prefetch.hpp"
#include "lib/simulation/terminalIndex.hpp"

namespace sparkbench {

namespace {

constexpr std::size_t NO_NODE = std::numeric_limits<std::size_t>::max();

}  // namespace

std::string nodeName(std::size_t index) {
  return prefixed("n", std::to_string(index));
}

const std::vector<ComponentPtr>& componentsOf(const Circuit& circuit) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::vector<ComponentPtr> NONE;
  return circuit.components ? *circuit.components : NONE;
}

const std::vector<WirePtr>& wiresOf(const Circuit& circuit) {
  static const std::vector<WirePtr> NONE;
  return circuit.wires ? *circuit.wires : NONE;
}

NodeMap assignNodes(const Circuit& circuit) {
  const auto& components = componentsOf(circuit);
  NodeMap map;
  map.firstTerminal.reserve(components.size() + 1);
  for (std::size_t c = 0; c < components.size(); ++c) {
    prefetchAhead(components, c);
    // A null component adds an empty range, so positions in the map keep matching positions in the
    // circuit's list.
    map.firstTerminal.push_back(map.firstTerminal.back() +
                                (components[c] ? components[c]->terminals.size() : 0));
  }
  // One union-find entry per distinct terminal id; terminals that share an id share a node.
  const TerminalIndex index(components);
  const std::vector<std::size_t>& entries = index.terminalEntries();
  DisjointSets sets(index.entryCount());

  const std::vector<WirePtr>& wires = wiresOf(circuit);
  for (std::size_t w = 0; w < wires.size(); ++w) {
    prefetchAhead(wires, w);
    const WirePtr& wire = wires[w];
    if (!wire) continue;
    const std::size_t from = index.find(wire->fromTerminal);
    const std::size_t to = index.find(wire->toTerminal);
    if (from == TerminalIndex::NOT_FOUND || to == TerminalIndex::NOT_FOUND) continue;
    sets.join(from, to);
  }

  // Terminals in component order name the nodes.
  std::vector<std::size_t> nodeOfRoot(sets.size(), NO_NODE);
  map.nodes.reserve(entries.size());
  for (const std::size_t entry : entries) {
    const std::size_t root = sets.find(entry);
    // Two parts of two terminals each, all ids distinct, with one wire from the second terminal to
    // the third, give nodes 0, 1, 1, 2 and a nodeCount of 3.
    if (nodeOfRoot[root] == NO_NODE) nodeOfRoot[root] = map.nodeCount++;
    map.nodes.push_back(nodeOfRoot[root]);
  }
  return map;
}

Graph buildGraph(const Circuit& circuit) {
  return buildGraph(circuit, assignNodes(circuit));
}

// `map` must come from this same circuit, since its ranges are read by position without a bounds
// check.
Graph buildGraph(const Circuit& circuit, const NodeMap& map) {
  Graph graph;
  graph.nodeCount = map.nodeCount;
  const auto& components = componentsOf(circuit);
  graph.components.reserve(components.size());
  for (std::size_t c = 0; c < components.size(); ++c) {
    const ComponentPtr& source = components[c];
    // Null components are dropped, so later copies sit at lower positions than their sources; `c`
    // keeps following the source, as the map does.
    if (!source) continue;
    auto copy = std::make_shared<Component>(*source);
    for (std::size_t t = 0; t < copy->terminals.size(); ++t) {
      copy->terminals[t].nodeId = nodeName(map.terminalNodes(c)[t]);
    }
    graph.components.push_back(std::move(copy));
  }
  return graph;
}

}  // namespace sparkbench
