#include "lib/simulation/findings.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/records/valueLabels.hpp"
#include "lib/simulation/disjointSets.hpp"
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

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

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

// The circuit of parts that carry node ids (a graph's copies), with wires put back between
// terminals of one node.
Circuit circuitOfNodes(std::vector<ComponentPtr> parts) {
  std::vector<WirePtr> wires;
  std::unordered_map<std::string_view, const std::string*> firstOnNode;
  for (const auto& component : parts) {
    if (!component) continue;
    for (const Terminal& terminal : component->terminals) {
      if (!terminal.nodeId) continue;
      const auto [it, inserted] = firstOnNode.try_emplace(*terminal.nodeId, &terminal.id);
      if (inserted) continue;
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(wires.size()), *it->second, terminal.id}));
    }
  }
  return Circuit{makeComponentList(std::move(parts)), makeWireList(std::move(wires))};
}

ComponentPtr closedCopy(const Component& component) {
  auto closed = std::make_shared<Component>(component);
  if (!closed->properties.is_object()) closed->properties = Json::object();
  closed->properties["closed"] = true;
  return closed;
}

bool isOpenSwitch(const ComponentPtr& component) {
  return component && component->type != "ground" && isClosedBased(component->type) &&
         !isClosed(*component) && component->terminals.size() >= 2;
}

// A meter of 1 Gohm across a part's first two terminals: it keeps the nodes behind an open part
// from floating, so that a piece solves, and takes a current far below a lit LED's.
ComponentPtr meterAcross(const Component& component) {
  auto meter = std::make_shared<Component>();
  // An id no part is given: a word joiner in front.
  meter->id = "\u2060across " + component.id;
  meter->type = "voltmeter";
  meter->properties = Json{{"resistance", 1e9}};
  for (std::size_t t = 0; t < 2; ++t) {
    Terminal end = component.terminals[t];
    end.id = meter->id + (t == 0 ? " +" : " -");
    end.componentId = meter->id;
    end.label = std::nullopt;
    meter->terminals.push_back(std::move(end));
  }
  return meter;
}

// An off LED or diode whose cathode side sits higher than its anode by more than its forward
// voltage: turned round, it would conduct. A zener is left alone, since it is meant to face the
// other way.
bool reversedIn(const SolveResult& solve, const Component& diode) {
  const auto current = solve.branchCurrents.find(diode.id);
  if (current == solve.branchCurrents.end() || current->second != 0) return false;
  const std::optional<double> vf = forwardVoltage(diode);
  if (!vf) return false;
  const auto& anode = diode.terminals[0].nodeId;
  const auto& cathode = diode.terminals[1].nodeId;
  if (!anode || !cathode || !solve.nodeVoltages.contains(*anode) ||
      !solve.nodeVoltages.contains(*cathode)) {
    return false;
  }
  return voltsOf(solve, cathode) - voltsOf(solve, anode) > *vf;
}

// Stands in for a piece that did not solve: its open switches closed, and a meter of 1 Gohm
// across each diode and each broken part, so that no node floats for want of a conducting path.
// The diodes then read what a meter across them would, with the learner's other mistakes out of
// the way: two LEDs reversed in series each take half the supply.
SolveResult mendedSolve(const Graph& graph, const SolveResult& solve) {
  std::vector<ComponentPtr> parts;
  parts.reserve(graph.components.size() * 2);
  const IdSet broken(solve.brokenComponentIds.begin(), solve.brokenComponentIds.end());
  for (const auto& component : graph.components) {
    if (!component) continue;
    const bool unsolved = solve.unsolvedComponents.contains(component->id);
    parts.push_back(unsolved && isOpenSwitch(component) ? closedCopy(*component) : component);
    if (!unsolved || component->terminals.size() < 2 ||
        !(isDiodeFamily(component->type) || broken.contains(component->id))) {
      continue;
    }
    parts.push_back(meterAcross(*component));
  }
  return solveCircuit(circuitOfNodes(std::move(parts)));
}

// The learner's reversed LEDs and diodes: judged on the solve, and for a piece that did not solve
// (a reversed LED beside another mistake) on the mended piece.
void addReversedDiodeFindings(const Graph& graph, const SolveResult& solve,
                              std::vector<Finding>& findings) {
  bool hasBattery = false;
  for (const auto& component : graph.components) {
    hasBattery = hasBattery || (component && component->type == "battery");
  }
  std::optional<SolveResult> mended;
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component ||
        (component->type != "led" && component->type != "diode" && component->type != "schottky")) {
      continue;
    }
    if (component->terminals.size() < 2) continue;
    bool reversed = reversedIn(solve, *component);
    if (!reversed && solve.unsolvedComponents.contains(component->id)) {
      if (!mended) mended = mendedSolve(graph, solve);
      reversed = reversedIn(*mended, *component);
    }
    if (!reversed) continue;
    findings.push_back({"reversed-" + component->id,
                        "warning",
                        partName(graph, c) +
                            " is connected the wrong way round: its + side (green) must face the " +
                            (hasBattery ? "battery's +" : "supply's +"),
                        {component->id}});
  }
}

double amps(const SolveResult& solve, const std::string& id) {
  const auto it = solve.branchCurrents.find(id);
  return it == solve.branchCurrents.end() ? 0 : it->second;
}

constexpr double LIT_AMPS = 1e-6;

bool lit(const SolveResult& solve, const std::string& id) {
  return std::fabs(amps(solve, id)) > LIT_AMPS;
}

// The connected pieces of the graph: for each part, the index of its piece (parts without
// terminals get none), and the parts of each piece in circuit order.
struct Pieces {
  std::vector<std::size_t> pieceOf;
  std::vector<std::vector<std::size_t>> parts;
};

Pieces piecesOf(const Graph& graph, const NodeMap& nodes) {
  DisjointSets joined(nodes.nodeCount);
  for (std::size_t c = 0; c < nodes.componentCount(); ++c) {
    const auto onNodes = nodes.terminalNodes(c);
    for (std::size_t t = 1; t < onNodes.size(); ++t) joined.join(onNodes[0], onNodes[t]);
  }
  Pieces pieces;
  pieces.pieceOf.assign(graph.components.size(), NONE);
  std::vector<std::size_t> pieceOfRoot(nodes.nodeCount, NONE);
  for (std::size_t c = 0; c < nodes.componentCount(); ++c) {
    const auto onNodes = nodes.terminalNodes(c);
    if (!graph.components[c] || onNodes.empty()) continue;
    std::size_t& piece = pieceOfRoot[joined.find(onNodes[0])];
    if (piece == NONE) {
      piece = pieces.parts.size();
      pieces.parts.emplace_back();
    }
    pieces.pieceOf[c] = piece;
    pieces.parts[piece].push_back(c);
  }
  return pieces;
}

// Open switches that keep an LED dark: told as info, before the solver's finding, since an open
// loop is what the singular system comes from. Only the pieces that hold both a dark LED and an
// open switch are tried, each on its own. A switch that lights an LED when closed alone names the
// first such LED; an LED that only lights with several switches closed (two in series) names
// each switch that it still needs when all the others are closed, and each message names the
// others. The rule runs at every tick
// while the dialog or narration is open, so its solves are bounded by the parts they take in
// all: some 100 switches beside a 200-part circuit, 8 on a 2,500-part one.
constexpr std::size_t MAX_PARTS_SOLVED_FOR_SWITCHES = 20'000;

void addOpenSwitchFindings(const Graph& graph, const NodeMap& nodes, const SolveResult& solve,
                           std::vector<Finding>& findings) {
  const auto& components = graph.components;
  std::vector<std::size_t> open;
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (isOpenSwitch(components[c])) open.push_back(c);
  }
  if (open.empty()) return;
  const Pieces pieces = piecesOf(graph, nodes);
  std::vector<char> pieceHasOpen(pieces.parts.size(), 0);
  for (const std::size_t s : open) {
    if (pieces.pieceOf[s] != NONE) pieceHasOpen[pieces.pieceOf[s]] = 1;
  }
  std::vector<char> candidate(components.size(), 0);
  std::vector<char> pieceTried(pieces.parts.size(), 0);
  for (std::size_t c = 0; c < components.size(); ++c) {
    const ComponentPtr& led = components[c];
    if (!led || led->type != "led" || pieces.pieceOf[c] == NONE || lit(solve, led->id) ||
        !pieceHasOpen[pieces.pieceOf[c]]) {
      continue;
    }
    candidate[c] = 1;
    pieceTried[pieces.pieceOf[c]] = 1;
  }

  std::vector<std::size_t> namedLed(components.size(), NONE);
  std::vector<char> together(components.size(), 0);  // named with other switches of its LED
  std::size_t partsSolved = 0;
  auto withinBudget = [&] { return partsSolved < MAX_PARTS_SOLVED_FOR_SWITCHES; };
  for (std::size_t p = 0; p < pieces.parts.size() && withinBudget(); ++p) {
    if (!pieceTried[p]) continue;
    const std::vector<std::size_t>& partsOfPiece = pieces.parts[p];
    std::vector<ComponentPtr> parts;
    parts.reserve(partsOfPiece.size());
    for (const std::size_t c : partsOfPiece) parts.push_back(components[c]);
    // The switches left open get a meter across: another open branch on the same battery would
    // otherwise leave the whole piece without a solution.
    auto solveWith = [&](auto closes) {
      partsSolved += parts.size();
      std::vector<ComponentPtr> tried;
      tried.reserve(parts.size() + 8);
      for (std::size_t k = 0; k < partsOfPiece.size(); ++k) {
        if (!isOpenSwitch(parts[k])) {
          tried.push_back(parts[k]);
        } else if (closes(partsOfPiece[k])) {
          tried.push_back(closedCopy(*parts[k]));
        } else {
          tried.push_back(parts[k]);
          tried.push_back(meterAcross(*parts[k]));
        }
      }
      return solveCircuit(circuitOfNodes(std::move(tried)));
    };
    std::vector<char> lightsAlone(components.size(), 0);
    for (const std::size_t s : partsOfPiece) {
      if (!isOpenSwitch(components[s])) continue;
      if (!withinBudget()) break;
      const SolveResult closedAlone = solveWith([&](std::size_t c) { return c == s; });
      for (const std::size_t c : partsOfPiece) {
        if (!candidate[c] || !lit(closedAlone, components[c]->id)) continue;
        if (namedLed[s] == NONE) namedLed[s] = c;
        lightsAlone[c] = 1;
      }
    }
    if (!withinBudget()) break;
    if (std::none_of(partsOfPiece.begin(), partsOfPiece.end(),
                     [&](std::size_t c) { return candidate[c] && !lightsAlone[c]; })) {
      continue;
    }
    const SolveResult withAllClosed = solveWith([](std::size_t) { return true; });
    auto needsSeveral = [&](std::size_t c) {
      return candidate[c] && !lightsAlone[c] && lit(withAllClosed, components[c]->id);
    };
    if (std::none_of(partsOfPiece.begin(), partsOfPiece.end(), needsSeveral)) continue;
    for (const std::size_t s : partsOfPiece) {
      if (!isOpenSwitch(components[s]) || namedLed[s] != NONE) continue;
      if (!withinBudget()) break;
      const SolveResult allButThis = solveWith([&](std::size_t other) { return other != s; });
      for (const std::size_t c : partsOfPiece) {
        if (!needsSeveral(c) || lit(allButThis, components[c]->id)) continue;
        namedLed[s] = c;
        together[s] = 1;
        break;
      }
    }
  }
  for (const std::size_t s : open) {
    if (namedLed[s] == NONE) continue;
    // The switches an LED needs closed together are named in each one's message.
    std::vector<std::string> others;
    for (const std::size_t t : open) {
      if (t != s && together[s] && together[t] && namedLed[t] == namedLed[s]) {
        others.push_back(partName(graph, t));
      }
    }
    std::string close = "close it";
    for (std::size_t k = 0; k < others.size(); ++k) {
      close += k + 1 == others.size() ? " and " : ", ";
      close += others[k];
    }
    findings.push_back({"open-switch-" + components[s]->id,
                        "info",
                        partName(graph, s) + " is open, so no current flows through " +
                            partName(graph, namedLed[s]) + " \u2014 " + close + " to light the LED",
                        {components[s]->id, components[namedLed[s]]->id}});
  }
}

// A single series loop of one battery or solar cell whose diodes together need more than it
// gives: none of them can turn on, and the loop does not solve.
void addSupplyTooLowFindings(const Graph& graph, const NodeMap& nodes,
                             std::vector<Finding>& findings) {
  // Terminals of simulated parts on each node. A voltmeter across a part is no part of the loop:
  // measuring an LED's voltage must not hide that the supply is too low.
  std::vector<std::size_t> degree(nodes.nodeCount, 0);
  std::vector<std::vector<std::size_t>> partsOnNode(nodes.nodeCount);
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component || !SOLVED_TYPES.contains(component->type) || component->type == "voltmeter") {
      continue;
    }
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
  // An ammeter between the LED and its resistor is wire here too.
  std::vector<std::size_t> throughAmmeters;
  std::vector<char> seriesResistorOnNode;
  for (std::size_t c = 0; c < graph.components.size(); ++c) {
    const ComponentPtr& component = graph.components[c];
    if (!component || component->type != "led") continue;
    if (seriesResistorOnNode.empty()) {
      throughAmmeters = nodesThroughAmmeters(graph.components, nodes);
      seriesResistorOnNode.assign(nodes.nodeCount, 0);
      for (std::size_t r = 0; r < graph.components.size(); ++r) {
        const ComponentPtr& other = graph.components[r];
        if (!other || other->type != "resistor" || !seriesResistorIds.contains(other->id)) {
          continue;
        }
        for (const std::size_t node : nodes.terminalNodes(r)) {
          seriesResistorOnNode[throughAmmeters[node]] = 1;
        }
      }
    }
    bool wired = false;
    bool limited = false;
    for (const std::size_t node : nodes.terminalNodes(c)) {
      wired = wired || terminalsOnNode[node] > 1;
      limited = limited || seriesResistorOnNode[throughAmmeters[node]];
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
  if (solve) addOpenSwitchFindings(graph, nodes, *solve, findings);
  addSupplyTooLowFindings(graph, nodes, findings);
  if (solve) addReversedDiodeFindings(graph, *solve, findings);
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
