#include "lib/simulation/findings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/records/valueLabels.hpp"
#include "lib/simulation/partValidity.hpp"
#include "lib/simulation/solver.hpp"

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

// A part as the learner sees it: its label, numbered when the circuit has several of its type.
std::string partName(const Graph& graph, std::size_t index) {
  const std::string& type = graph.components[index]->type;
  std::size_t occurrence = 0;
  std::size_t count = 0;
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    if (!graph.components[c] || graph.components[c]->type != type) continue;
    ++count;
    if (c <= index) ++occurrence;
  }
  std::string name = componentLabel(type);
  if (count > 1) name += " " + std::to_string(occurrence);
  return name;
}

bool isDiodeFamily(std::string_view type) {
  return type == "led" || type == "diode" || type == "zener" || type == "schottky";
}

bool isSource(std::string_view type) {
  return type == "battery" || type == "solarcell";
}

double voltsOf(const SolveResult& solve, const std::optional<std::string>& node) {
  if (!node) return 0;
  const auto it = solve.nodeVoltages.find(*node);
  return it == solve.nodeVoltages.end() ? 0 : it->second;
}

// An LED or diode that is off in a solved piece while its cathode side sits higher than its
// anode by more than its forward voltage: turned round, it would conduct. A zener is left alone,
// since it is meant to face the other way.
void addReversedDiodeFindings(const Graph& graph, const SolveResult& solve,
                              std::vector<Finding>& findings) {
  bool hasBattery = false;
  for (const auto& component : graph.components) {
    hasBattery = hasBattery || (component && component->type == "battery");
  }
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component ||
        (component->type != "led" && component->type != "diode" && component->type != "schottky")) {
      continue;
    }
    if (component->terminals.size() < 2) continue;
    const auto current = solve.branchCurrents.find(component->id);
    if (current == solve.branchCurrents.end() || current->second != 0) continue;
    const std::optional<double> vf = forwardVoltage(*component);
    if (!vf) continue;
    const auto& anode = component->terminals[0].nodeId;
    const auto& cathode = component->terminals[1].nodeId;
    if (!anode || !cathode || !solve.nodeVoltages.contains(*anode) ||
        !solve.nodeVoltages.contains(*cathode)) {
      continue;
    }
    if (!(voltsOf(solve, cathode) - voltsOf(solve, anode) > *vf)) continue;
    findings.push_back({"reversed-" + component->id,
                        "warning",
                        partName(graph, c) +
                            " is connected the wrong way round: its + side (green) must face the " +
                            (hasBattery ? "battery's +" : "supply's +"),
                        {component->id}});
  }
}

// The circuit the graph was built from, with wires put back between terminals of one node.
Circuit circuitOfGraph(const Graph& graph) {
  std::vector<WirePtr> wires;
  std::unordered_map<std::string_view, const std::string*> firstOnNode;
  for (const auto& component : graph.components) {
    if (!component) continue;
    for (const Terminal& terminal : component->terminals) {
      if (!terminal.nodeId) continue;
      const auto [it, inserted] = firstOnNode.try_emplace(*terminal.nodeId, &terminal.id);
      if (inserted) continue;
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(wires.size()), *it->second, terminal.id}));
    }
  }
  return Circuit{makeComponentList(graph.components), makeWireList(std::move(wires))};
}

double amps(const SolveResult& solve, const std::string& id) {
  const auto it = solve.branchCurrents.find(id);
  return it == solve.branchCurrents.end() ? 0 : it->second;
}

// Open switches that, closed, would send current through an LED that has none: told as info,
// before the solver's finding, since an open loop is what the singular system comes from. Each
// costs one solve, so only the first few open switches are tried.
constexpr std::size_t MAX_OPEN_SWITCHES_TRIED = 8;
constexpr double LIT_AMPS = 1e-6;

void addOpenSwitchFindings(const Graph& graph, const SolveResult& solve,
                           std::vector<Finding>& findings) {
  std::vector<std::size_t> open;
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (component && component->type != "ground" && isClosedBased(component->type) &&
        !isClosed(*component) && component->terminals.size() >= 2) {
      open.push_back(c);
    }
  }
  if (open.empty()) return;
  const Circuit circuit = circuitOfGraph(graph);
  for (std::size_t k = 0; k < open.size() && k < MAX_OPEN_SWITCHES_TRIED; ++k) {
    const std::size_t s = open[k];
    std::vector<ComponentPtr> parts = *circuit.components;
    auto closed = std::make_shared<Component>(*parts[s]);
    if (!closed->properties.is_object()) closed->properties = Json::object();
    closed->properties["closed"] = true;
    parts[s] = std::move(closed);
    const SolveResult withClosed =
        solveCircuit(Circuit{makeComponentList(std::move(parts)), circuit.wires});
    for (std::size_t c = 0; c < graph.components.size(); ++c) {
      const ComponentPtr& led = graph.components[c];
      if (!led || led->type != "led") continue;
      if (std::fabs(amps(solve, led->id)) > LIT_AMPS) continue;
      if (!(std::fabs(amps(withClosed, led->id)) > LIT_AMPS)) continue;
      findings.push_back({"open-switch-" + graph.components[s]->id,
                          "info",
                          partName(graph, s) + " is open, so no current flows through " +
                              partName(graph, c) + " \u2014 close it to light the LED",
                          {graph.components[s]->id, led->id}});
      break;
    }
  }
}

// A single series loop of one battery or solar cell whose diodes together need more than it
// gives: none of them can turn on, and the loop does not solve.
void addSupplyTooLowFindings(const Graph& graph, const NodeMap& nodes,
                             std::vector<Finding>& findings) {
  // Terminals of simulated parts on each node.
  std::vector<std::size_t> degree(nodes.nodeCount, 0);
  std::vector<std::vector<std::size_t>> partsOnNode(nodes.nodeCount);
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component || !SOLVED_TYPES.contains(component->type)) continue;
    for (const std::size_t node : nodes.terminalNodes(c)) {
      ++degree[node];
      partsOnNode[node].push_back(c);
    }
  }
  for (std::size_t b = 0; b < graph.components.size(); ++b) {
    const ComponentPtr& source = graph.components[b];
    if (!source || !isSource(source->type) || source->terminals.size() < 2) continue;
    // Walk the piece from the source; it is a plain loop when every node joins two terminals
    // and there are as many parts as nodes.
    std::vector<char> seenPart(graph.components.size(), 0);
    std::vector<char> seenNode(nodes.nodeCount, 0);
    std::vector<std::size_t> stack{b};
    seenPart[b] = 1;
    std::size_t partCount = 0;
    std::size_t nodeCount = 0;
    bool loop = true;
    double needed = 0;
    std::size_t diodes = 0;
    bool allLeds = true;
    while (!stack.empty() && loop) {
      const std::size_t c = stack.back();
      stack.pop_back();
      ++partCount;
      const Component& part = *graph.components[c];
      if (c != b) {
        if (isSource(part.type) || part.type == "currentsource") loop = false;
        if (isClosedBased(part.type) && !isClosed(part)) loop = false;
        if (isDiodeFamily(part.type)) {
          const std::optional<double> vf = forwardVoltage(part);
          if (!vf) loop = false;
          needed += vf.value_or(0);
          ++diodes;
          allLeds = allLeds && part.type == "led";
        }
      }
      for (const std::size_t node : nodes.terminalNodes(c)) {
        if (seenNode[node]) continue;
        seenNode[node] = 1;
        ++nodeCount;
        if (degree[node] != 2) loop = false;
        for (const std::size_t next : partsOnNode[node]) {
          if (seenPart[next]) continue;
          seenPart[next] = 1;
          stack.push_back(next);
        }
      }
    }
    if (!loop || partCount != nodeCount || diodes == 0) continue;
    const double given = numberProperty(*source, "voltage", 0);
    if (!(needed > given)) continue;
    const std::string what =
        diodes == 1 ? (allLeds ? "the LED needs" : "the diode needs")
                    : (allLeds ? "the LEDs in series need" : "the diodes in series need");
    findings.push_back({"supply-too-low-" + source->id,
                        "warning",
                        what + " about " + formatVolts(needed) + "; the " +
                            (source->type == "battery" ? "battery" : "solar cell") + " gives " +
                            formatVolts(given),
                        {source->id}});
  }
}

Finding brokenPartFinding(const Component& component, const IdSet& seriesResistorIds) {
  std::string message;
  message.reserve(160);
  message += componentLabel(component.type);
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
                          componentLabel(component->type) + " isn't wired to anything yet.",
                          {component->id}});
      continue;
    }
    if (labels.empty()) labels = "one lead";
    findings.push_back({"partial-" + component->id,
                        "warning",
                        componentLabel(component->type) + " has an unconnected terminal (" +
                            labels + " not wired).",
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
    findings.push_back({"short-" + component->id,
                        "error",
                        componentLabel(component->type) +
                            " is short-circuited -- its two terminals are wired directly together.",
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
  // What keeps a loop from conducting comes first: it is the cause of a singular solve.
  if (solve) addOpenSwitchFindings(graph, *solve, findings);
  addSupplyTooLowFindings(graph, nodes, findings);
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
  if (solve) addReversedDiodeFindings(graph, *solve, findings);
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
