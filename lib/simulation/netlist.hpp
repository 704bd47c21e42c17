// Turning wires into electrical nodes: every terminal learns the node it belongs to. This is the
// one place where nodes are made; ids are "n0", "n1", ... in the order the terminals are met.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "lib/records/records.hpp"

namespace sparkbench {

// Copies of a circuit's components, in order, whose terminals carry their node id.
struct Graph {
  std::vector<ComponentPtr> components;
  std::size_t nodeCount = 0;
};

// The node index of every terminal, by component and terminal position ("n" + index is its id).
// Stored flat: the terminals of component c are entries firstTerminal[c] up to
// firstTerminal[c + 1] of `nodes`.
struct NodeMap {
  std::vector<std::size_t> nodes;
  std::vector<std::size_t> firstTerminal{0};
  std::size_t nodeCount = 0;

  std::size_t componentCount() const { return firstTerminal.size() - 1; }
  std::span<const std::size_t> terminalNodes(std::size_t component) const {
    return {nodes.data() + firstTerminal[component],
            firstTerminal[component + 1] - firstTerminal[component]};
  }
};

// The lists of a circuit, an absent list read as empty.
const std::vector<ComponentPtr>& componentsOf(const Circuit& circuit);
const std::vector<WirePtr>& wiresOf(const Circuit& circuit);

// "n" followed by the index.
std::string nodeName(std::size_t index);

// Nodes without copying the components; buildGraph is this plus the copies.
NodeMap assignNodes(const Circuit& circuit);

// Wires that name a missing terminal are skipped; the input is not changed.
Graph buildGraph(const Circuit& circuit);
// The same copies from nodes already assigned to this circuit.
Graph buildGraph(const Circuit& circuit, const NodeMap& nodes);

}  // namespace sparkbench
