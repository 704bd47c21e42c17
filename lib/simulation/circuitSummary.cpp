/*
 * Writes a circuit as text in two passes over one capped list of parts. The graph supplies node
 * ids for the terminals, the first pass writes a line per part, and the second inverts the
 * relation to find which parts meet on a node. Both passes use the same labels, part ids and node
 * ids, so a group can be matched to the part lines above it.
 */
#include "lib/simulation/circuitSummary.hpp"

#include <algorithm>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/netlist.hpp"

namespace sparkbench {

namespace {

// A missing node id becomes an empty string, which the grouping treats as a node like the others.
std::string nodeOf(const Terminal& terminal) {
  return terminal.nodeId.value_or("");
}

// "Battery (B)"
std::string namedPart(const Component& component) {
  return componentLabel(component.type) + " (" + component.id + ")";
}

// A battery with id B, no value label and terminals + on n0 and - on n1 gives "- Battery (id B),
// terminals on nodes: +=n0, -=n1".
std::string componentLine(const Component& component) {
  std::string line = "- " + componentLabel(component.type) + " (id " + component.id + ")";
  const std::string value = getValueLabel(component);
  if (!value.empty()) line += ", value: " + value;
  line += ", terminals on nodes: ";
  for (std::size_t i = 0; i < component.terminals.size(); ++i) {
    const Terminal& terminal = component.terminals[i];
    if (i > 0) line += ", ";
    if (terminal.label && !terminal.label->empty()) line += *terminal.label + "=";
    line += nodeOf(terminal);
  }
  return line;
}

// The members point into the list given to groupByNode, which must outlive the groups.
struct NodeGroup {
  std::string node;
  std::vector<const Component*> members;
};

// Groups in the order their nodes are first met; a part joins a group once, however many of
// its terminals are on that node.
std::vector<NodeGroup> groupByNode(const std::vector<ComponentPtr>& listed) {
  std::vector<NodeGroup> groups;
  for (const ComponentPtr& component : listed) {
    for (const Terminal& terminal : component->terminals) {
      const std::string node = nodeOf(terminal);
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const NodeGroup& g) { return g.node == node; });
      if (group == groups.end()) {
        groups.push_back({node, {}});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        group = groups.end() - 1;
      }
      // Without this check, a part with two terminals on one node would count as two members and
      // be reported as wired to itself.
      if (std::find(group->members.begin(), group->members.end(), component.get()) ==
          group->members.end()) {
        group->members.push_back(component.get());
      }
    }
  }
  return groups;
}

}  // namespace

std::string buildCircuitSummary(const Circuit& circuit) {
  if (componentsOf(circuit).empty()) return EMPTY_CIRCUIT_SUMMARY;
  const Graph graph = buildGraph(circuit);
  const std::size_t count = graph.components.size();
  std::vector<std::string> lines;
  lines.push_back(std::to_string(count) + " component(s):");
  // With 75 parts, the heading says 75, 60 are listed and the closing line says 15 are not.
  const std::vector<ComponentPtr> listed(
      graph.components.begin(), graph.components.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               count, SUMMARY_COMPONENT_LIMIT)));
  for (const ComponentPtr& component : listed) lines.push_back(componentLine(*component));
  if (count > SUMMARY_COMPONENT_LIMIT) {
    lines.push_back("... and " + std::to_string(count - SUMMARY_COMPONENT_LIMIT) +
                    " more component(s) not listed.");
  }

  bool headed = false;
  for (const NodeGroup& group : groupByNode(listed)) {
    // A listed part that shares a node only with parts past the limit is alone in its group, so
    // that connection is not shown.
    if (group.members.size() < 2) continue;
    // The heading waits for the first group that qualifies, so it never stands without entries.
    if (!headed) {
      lines.push_back("Nodes with more than one component attached (i.e. wired together):");
      headed = true;
    }
    std::string line = "- " + group.node + ": ";
    for (std::size_t i = 0; i < group.members.size(); ++i) {
      if (i > 0) line += ", ";
      line += namedPart(*group.members[i]);
    }
    lines.push_back(std::move(line));
  }

  std::string summary;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) summary += '\n';
    summary += lines[i];
  }
  return summary;
}

}  // namespace sparkbench
