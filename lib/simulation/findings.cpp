#include "lib/simulation/findings.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "lib/records/valueLabels.hpp"
#include "lib/simulation/partValidity.hpp"

namespace sparkbench {

namespace {

constexpr const char* NO_POWER_SOURCE_MESSAGE =
    "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so "
    "nothing will be driven.";
constexpr const char* LED_NO_RESISTOR_MESSAGE =
    "LED has no current-limiting resistor directly in series with it -- this usually draws "
    "excessive current.";

bool isPowerSource(std::string_view type) {
  return type == "battery" || type == "solarcell" || type == "currentsource" || type == "esp32";
}

// The index in "n<index>" when the id has that form and lies below `count`.
std::optional<std::size_t> nodeIndex(std::string_view id, std::size_t count) {
  if (id.size() < 2 || id.size() > 20 || id[0] != 'n') return std::nullopt;
  if (id[1] == '0' && id.size() > 2) return std::nullopt;  // "n01" is not "n1"
  std::size_t value = 0;
  for (const char c : id.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value >= count) return std::nullopt;
  }
  return value;
}

// Node indices of the graph's terminals. The builder's ids ("n0" up to the node count) map
// straight to their index; any other id still gets one index per distinct id, and a terminal
// without a node id a node of its own, so a graph put together by hand is judged the same way.
NodeMap nodesOf(const Graph& graph) {
  // A built graph never has more nodes than terminals; a larger count is not trusted.
  std::size_t terminalCount = 0;
  for (const auto& component : graph.components) {
    if (component) terminalCount += component->terminals.size();
  }
  const std::size_t builtNodes = std::min(graph.nodeCount, terminalCount);
  NodeMap map;
  map.nodeCount = builtNodes;
  map.nodes.reserve(terminalCount);
  map.firstTerminal.reserve(graph.components.size() + 1);
  std::unordered_map<std::string_view, std::size_t> otherIds;
  for (const auto& component : graph.components) {
    if (component) {
      for (const Terminal& terminal : component->terminals) {
        if (!terminal.nodeId) {
          map.nodes.push_back(map.nodeCount++);
          continue;
        }
        if (auto index = nodeIndex(*terminal.nodeId, builtNodes)) {
          map.nodes.push_back(*index);
          continue;
        }
        auto [it, inserted] = otherIds.try_emplace(*terminal.nodeId, map.nodeCount);
        if (inserted) ++map.nodeCount;
        map.nodes.push_back(it->second);
      }
    }
    map.firstTerminal.push_back(map.nodes.size());
  }
  return map;
}

Finding brokenPartFinding(const Component& component, const IdSet& seriesResistorIds) {
  std::string message;
  message.reserve(160);
  message += component.type;
  message += " is out of its valid resistance range at ";
  message += formatOhms(numberProperty(component, "resistance", 0));
  if (const auto range = getEffectiveRange(component, seriesResistorIds)) {
    message += " (valid range: ";
    message += formatOhms(range->min);
    message += "\u2013";
    message += formatOhms(range->max);
    message += ")";
  }
  message += " and is being treated as an open circuit.";
  return {"broken-resistance-" + component.id, "warning", std::move(message), {component.id}};
}

void addSolveFindings(const Graph& graph, const SolveResult& solve, const IdSet& seriesResistorIds,
                      std::vector<Finding>& findings) {
  if (solve.error) findings.push_back({"solver-error", "error", *solve.error, {}});
  // The solver lists broken parts in circuit order, so each search starts after the previous
  // match and wraps around: one pass in the usual case, still right for any order.
  const auto& components = graph.components;
  std::size_t next = 0;
  for (const std::string& id : solve.brokenComponentIds) {
    for (std::size_t step = 0; step < components.size(); ++step) {
      const std::size_t at = (next + step) % components.size();
      if (!components[at] || components[at]->id != id) continue;
      findings.push_back(brokenPartFinding(*components[at], seriesResistorIds));
      next = at + 1;
      break;
    }
  }
}

void addWiringFindings(const Graph& graph, const NodeMap& nodes,
                       const std::vector<std::size_t>& terminalsOnNode,
                       std::vector<Finding>& findings) {
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component) continue;
    const auto onNodes = nodes.terminalNodes(c);
    std::string labels;
    std::size_t unconnected = 0;
    for (std::size_t t = 0; t < onNodes.size(); ++t) {
      if (terminalsOnNode[onNodes[t]] != 1) continue;
      ++unconnected;
      const auto& label = component->terminals[t].label;
      if (!label) continue;
      if (!labels.empty()) labels += ", ";
      labels += *label;
    }
    if (unconnected == 0) continue;
    if (unconnected == onNodes.size()) {
      findings.push_back({"unwired-" + component->id,
                          "info",
                          component->type + " isn't wired to anything yet.",
                          {component->id}});
      continue;
    }
    if (labels.empty()) labels = "one lead";
    findings.push_back(
        {"partial-" + component->id,
         "warning",
         component->type + " has an unconnected terminal (" + labels + " not wired).",
         {component->id}});
  }
}

// Only wires count here: a source bridged by a closed switch still gets its current from the
// solver and is not reported.
void addShortFindings(const Graph& graph, const NodeMap& nodes, std::vector<Finding>& findings) {
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component || (component->type != "battery" && component->type != "solarcell")) continue;
    const auto onNodes = nodes.terminalNodes(c);
    if (onNodes.size() < 2 || onNodes[0] != onNodes[1]) continue;
    findings.push_back(
        {"short-" + component->id,
         "error",
         component->type + " is short-circuited -- its two terminals are wired directly together.",
         {component->id}});
  }
}

// Any resistor of the series set on one of the LED's nodes satisfies the rule, even when it is
// in series with another LED; an LED wired on neither side is left to the wiring findings.
void addLedFindings(const Graph& graph, const NodeMap& nodes,
                    const std::vector<std::size_t>& terminalsOnNode, const IdSet& seriesResistorIds,
                    std::vector<Finding>& findings) {
  std::vector<char> seriesResistorOnNode;
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component || component->type != "led") continue;
    if (seriesResistorOnNode.empty()) {
      seriesResistorOnNode.assign(nodes.nodeCount, 0);
      for (std::size_t r = 0; r < graph.components.size(); ++r) {
        const ComponentPtr& other = graph.components[r];
        if (!other || other->type != "resistor" || !seriesResistorIds.contains(other->id)) {
          continue;
        }
        for (const std::size_t node : nodes.terminalNodes(r)) seriesResistorOnNode[node] = 1;
      }
    }
    bool wired = false;
    bool limited = false;
    for (const std::size_t node : nodes.terminalNodes(c)) {
      wired = wired || terminalsOnNode[node] > 1;
      limited = limited || seriesResistorOnNode[node];
    }
    if (!wired || limited) continue;
    findings.push_back(
        {"led-no-resistor-" + component->id, "warning", LED_NO_RESISTOR_MESSAGE, {component->id}});
  }
}

std::vector<Finding> findingsOf(const Graph& graph, const SolveResult* solve) {
  std::vector<Finding> findings;
  findings.reserve(16);
  const NodeMap nodes = nodesOf(graph);
  const IdSet seriesResistorIds = findLedSeriesResistorIds(graph.components, nodes);
  if (solve) addSolveFindings(graph, *solve, seriesResistorIds, findings);
  if (graph.components.empty()) return findings;

  bool powered = false;
  for (const auto& component : graph.components) {
    powered = powered || (component && isPowerSource(component->type));
  }
  if (!powered) findings.push_back({"no-power-source", "info", NO_POWER_SOURCE_MESSAGE, {}});

  std::vector<std::size_t> terminalsOnNode(nodes.nodeCount, 0);
  for (const std::size_t node : nodes.nodes) ++terminalsOnNode[node];
  addWiringFindings(graph, nodes, terminalsOnNode, findings);
  addShortFindings(graph, nodes, findings);
  addLedFindings(graph, nodes, terminalsOnNode, seriesResistorIds, findings);
  return findings;
}

}  // namespace

std::vector<Finding> computeFindings(const Graph& graph) {
  return findingsOf(graph, nullptr);
}

std::vector<Finding> computeFindings(const Graph& graph, const SolveResult& solveResult) {
  return findingsOf(graph, &solveResult);
}

}  // namespace sparkbench
