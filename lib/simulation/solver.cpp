#include "lib/simulation/solver.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/partValidity.hpp"

namespace sparkbench {

std::optional<double> forwardVoltage(const Component& component) {
  if (component.type == "led") {
    auto it = LED_FORWARD_VOLTAGES.find(stringProperty(component, "color", "red"));
    if (it == LED_FORWARD_VOLTAGES.end()) return std::nullopt;
    return it->second;
  }
  return numberProperty(component, "voltage", DEFAULT_DIODE_FORWARD_VOLTAGE);
}

double diodeSeriesResistance(const Component& component) {
  return component.type == "led" ? LED_SERIES_RESISTANCE : DIODE_SERIES_RESISTANCE;
}

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

enum class Family { Resistance, VoltageSource, Switch, Diode, CurrentSource };

std::optional<Family> familyOf(std::string_view type) {
  // One hash lookup instead of five ordered-set searches: this runs for every part of every
  // solve.
  static const std::unordered_map<std::string_view, Family> FAMILIES = [] {
    std::unordered_map<std::string_view, Family> families;
    const std::pair<const TypeSet*, Family> members[] = {
        {&RESISTANCE_BASED_TYPES, Family::Resistance},
        {&VOLTAGE_SOURCE_TYPES, Family::VoltageSource},
        {&SWITCH_LIKE_TYPES, Family::Switch},
        {&DIODE_FAMILY_TYPES, Family::Diode},
        {&CURRENT_BASED_TYPES, Family::CurrentSource}};
    for (const auto& [set, family] : members) {
      for (const auto& type : *set) families.emplace(type, family);
    }
    return families;
  }();
  auto it = FAMILIES.find(type);
  if (it == FAMILIES.end()) return std::nullopt;
  return it->second;
}

// One simulated part, read once per call.
struct Element {
  const Component* component = nullptr;
  Family family = Family::Resistance;
  std::size_t nodeA = NONE;  // node of terminal 0
  std::size_t nodeB = NONE;  // node of terminal 1
  bool broken = false;
  double value = 0;  // ohms, volts of a source, or amps of a current source
  bool closed = true;
  std::optional<double> forwardVoltage;
  double seriesResistance = 1;
  std::size_t sourceIndex = 0;  // position among the voltage sources
};

// Everything that stays the same across diode iterations.
struct Setup {
  std::vector<Element> elements;
  std::size_t referenceNode = NONE;
  std::vector<std::size_t> nodeOrder;
  std::vector<std::size_t> matrixIndex;  // by node; NONE for the reference and unused nodes
  std::vector<std::size_t> driveNode;    // by pin drive: node of its terminal, or NONE
  std::vector<std::size_t> driveGround;  // by pin drive: node of its ground terminal, or NONE
  std::size_t sourceCount = 0;
};

std::size_t terminalNode(const NodeMap& nodes, std::size_t component, std::size_t terminal) {
  const auto list = nodes.terminalNodes(component);
  return terminal < list.size() ? list[terminal] : NONE;
}

// The first rule that yields a node: the first ground's terminal 0, the first source's negative
// side, the ground terminal of the first pin drive, the first simulated part's terminal 0, the
// first component's terminal 0.
std::size_t chooseReferenceNode(const std::vector<ComponentPtr>& components, const NodeMap& nodes,
                                const std::vector<PinDrive>& pinDrives,
                                const std::unordered_map<std::string_view, std::size_t>& nodeOfId) {
  auto firstWhere = [&](auto&& matches) {
    for (std::size_t c = 0; c < components.size(); ++c) {
      if (components[c] && matches(components[c]->type)) return terminalNode(nodes, c, 0);
    }
    return NONE;
  };
  if (auto node = firstWhere([](const std::string& t) { return t == "ground"; }); node != NONE) {
    return node;
  }
  if (auto node = firstWhere([](const std::string& t) { return VOLTAGE_SOURCE_TYPES.contains(t); });
      node != NONE) {
    return node;
  }
  if (!pinDrives.empty()) {
    auto it = nodeOfId.find(pinDrives.front().groundTerminalId);
    if (it != nodeOfId.end()) return it->second;
  }
  if (auto node = firstWhere([](const std::string& t) { return SOLVED_TYPES.contains(t); });
      node != NONE) {
    return node;
  }
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (components[c]) return terminalNode(nodes, c, 0);
  }
  return NONE;
}

Setup prepare(const std::vector<ComponentPtr>& components, const NodeMap& nodes,
              const std::unordered_set<std::string_view>& broken,
              const std::vector<PinDrive>& pinDrives) {
  Setup setup;
  // Terminal ids are looked up only for pin drives.
  std::unordered_map<std::string_view, std::size_t> nodeOfId;
  for (std::size_t c = 0; c < components.size() && !pinDrives.empty(); ++c) {
    if (!components[c]) continue;
    const auto& terminals = components[c]->terminals;
    for (std::size_t t = 0; t < terminals.size(); ++t) {
      nodeOfId.try_emplace(terminals[t].id, nodes.terminalNodes(c)[t]);
    }
  }

  std::vector<bool> inSystem(nodes.nodeCount, false);
  for (std::size_t c = 0; c < components.size(); ++c) {
    if (!components[c]) continue;
    const Component& component = *components[c];
    const auto family = familyOf(component.type);
    if (!family) continue;
    for (const std::size_t node : nodes.terminalNodes(c)) inSystem[node] = true;
    Element element;
    element.component = &component;
    element.family = *family;
    element.nodeA = terminalNode(nodes, c, 0);
    element.nodeB = terminalNode(nodes, c, 1);
    element.broken = broken.contains(component.id);
    switch (*family) {
      case Family::Resistance:
        element.value = numberProperty(component, "resistance", 0);
        break;
      case Family::VoltageSource:
        element.value = numberProperty(component, "voltage", 0);
        element.sourceIndex = setup.sourceCount++;
        break;
      case Family::Switch:
        element.closed = boolProperty(component, "closed", true);
        break;
      case Family::Diode:
        element.forwardVoltage = forwardVoltage(component);
        element.seriesResistance = diodeSeriesResistance(component);
        break;
      case Family::CurrentSource:
        element.value = numberProperty(component, "current", 0);
        break;
    }
    setup.elements.push_back(element);
  }

  for (const auto& drive : pinDrives) {
    auto node = nodeOfId.find(drive.terminalId);
    auto ground = nodeOfId.find(drive.groundTerminalId);
    setup.driveNode.push_back(node != nodeOfId.end() ? node->second : NONE);
    setup.driveGround.push_back(ground != nodeOfId.end() ? ground->second : NONE);
    if (node != nodeOfId.end()) inSystem[node->second] = true;
    if (ground != nodeOfId.end()) inSystem[ground->second] = true;
  }

  setup.referenceNode = chooseReferenceNode(components, nodes, pinDrives, nodeOfId);
  for (std::size_t node = 0; node < nodes.nodeCount; ++node) {
    if (inSystem[node] && node != setup.referenceNode) setup.nodeOrder.push_back(node);
  }
  // Matrix order is by node id as text, so "n10" comes before "n2".
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(setup.nodeOrder.size());
  for (const std::size_t node : setup.nodeOrder) keyed.emplace_back(std::to_string(node), node);
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) setup.nodeOrder[i] = keyed[i].second;
  setup.matrixIndex.assign(nodes.nodeCount, NONE);
  for (std::size_t i = 0; i < setup.nodeOrder.size(); ++i)
    setup.matrixIndex[setup.nodeOrder[i]] = i;
  return setup;
}

// The modified nodal system for one set of diode states.
class MnaSystem {
 public:
  explicit MnaSystem(std::size_t size) : system_(size) {}

  void add(std::size_t row, std::size_t column, double value) {
    if (row == NONE || column == NONE) return;
    system_.add(row, column, value);
  }
  void addRhs(std::size_t row, double value) {
    if (row != NONE) system_.addRhs(row, value);
  }

  // A conductance between two indices; a missing index is ground or outside the system.
  void conductance(std::size_t a, std::size_t b, double g) {
    add(a, a, g);
    add(b, b, g);
    add(a, b, -g);
    add(b, a, -g);
  }

  // An extra row r forcing V(plus) - V(minus) = volts; its variable is the current through it.
  void voltageConstraint(std::size_t r, std::size_t minus, std::size_t plus, double volts) {
    add(plus, r, 1);
    add(r, plus, 1);
    add(minus, r, -1);
    add(r, minus, -1);
    system_.setRhs(r, volts);
  }

  std::optional<std::vector<double>> solve() && { return std::move(system_).solve(); }

 private:
  LinearSystem system_;
};

std::size_t indexOf(const Setup& setup, std::size_t node) {
  return node == NONE ? NONE : setup.matrixIndex[node];
}

MnaSystem buildMnaSystem(const Setup& setup, const std::vector<bool>& diodeOn,
                         const std::vector<PinDrive>& pinDrives) {
  const std::size_t p = setup.nodeOrder.size();
  MnaSystem system(p + setup.sourceCount + pinDrives.size());
  for (std::size_t e = 0; e < setup.elements.size(); ++e) {
    const Element& element = setup.elements[e];
    if (element.broken) continue;
    const std::size_t a = indexOf(setup, element.nodeA);
    const std::size_t b = indexOf(setup, element.nodeB);
    switch (element.family) {
      case Family::Resistance:
        // A value of 0 or less (or NaN) is an open circuit.
        if (element.value > 0) system.conductance(a, b, 1 / element.value);
        break;
      case Family::Switch:
        if (element.closed) system.conductance(a, b, 1 / CLOSED_SWITCH_RESISTANCE);
        break;
      case Family::VoltageSource:
        system.voltageConstraint(p + element.sourceIndex, a, b, element.value);
        break;
      case Family::Diode:
        // Norton form of the forward voltage in series with the series resistance.
        if (diodeOn[e]) {
          const double g = 1 / element.seriesResistance;
          system.conductance(a, b, g);
          system.addRhs(a, g * *element.forwardVoltage);
          system.addRhs(b, -g * *element.forwardVoltage);
        }
        break;
      case Family::CurrentSource:
        system.addRhs(b, element.value);
        system.addRhs(a, -element.value);
        break;
    }
  }
  for (std::size_t j = 0; j < pinDrives.size(); ++j) {
    system.voltageConstraint(p + setup.sourceCount + j, indexOf(setup, setup.driveGround[j]),
                             indexOf(setup, setup.driveNode[j]), pinDrives[j].volts);
  }
  return system;
}

double voltageAt(const std::vector<double>& voltages, std::size_t node) {
  return node == NONE || std::isnan(voltages[node]) ? 0 : voltages[node];
}

SolveResult failure(std::string_view message, std::vector<std::string> broken) {
  SolveResult result;
  result.converged = false;
  result.error = std::string(message);
  result.brokenComponentIds = std::move(broken);
  return result;
}

}  // namespace

SolveResult solveCircuit(const Circuit& circuit, const std::vector<PinDrive>& pinDrives) {
  const auto& components = componentsOf(circuit);
  if (components.empty()) return EMPTY_SOLVE_RESULT;

  const NodeMap nodes = assignNodes(circuit);
  std::vector<std::string> brokenIds = computeBrokenResistanceIds(components, nodes);
  const std::unordered_set<std::string_view> broken(brokenIds.begin(), brokenIds.end());
  const Setup setup = prepare(components, nodes, broken, pinDrives);
  const std::size_t p = setup.nodeOrder.size();

  std::vector<bool> diodeOn(setup.elements.size(), false);
  // NaN marks a node that has no voltage in the system (read as 0).
  std::vector<double> voltages(nodes.nodeCount);
  for (int iteration = 0; iteration < MAX_DIODE_ITERATIONS; ++iteration) {
    auto solution = buildMnaSystem(setup, diodeOn, pinDrives).solve();
    if (!solution) return failure(SINGULAR_MATRIX_ERROR, std::move(brokenIds));
    std::fill(voltages.begin(), voltages.end(), std::numeric_limits<double>::quiet_NaN());
    if (setup.referenceNode != NONE) voltages[setup.referenceNode] = 0;
    for (std::size_t i = 0; i < p; ++i) voltages[setup.nodeOrder[i]] = (*solution)[i];

    // All diodes decide from the same voltages; the new states apply together.
    bool changed = false;
    std::vector<bool> next = diodeOn;
    for (std::size_t e = 0; e < setup.elements.size(); ++e) {
      const Element& element = setup.elements[e];
      if (element.family != Family::Diode || element.broken || !element.forwardVoltage) continue;
      const double vd = voltageAt(voltages, element.nodeA) - voltageAt(voltages, element.nodeB);
      const double vf = *element.forwardVoltage;
      if (diodeOn[e] && (vd - vf) / element.seriesResistance < 0) next[e] = false;
      if (!diodeOn[e] && vd > vf) next[e] = true;
      changed = changed || next[e] != diodeOn[e];
    }
    if (changed) {
      diodeOn = std::move(next);
      continue;
    }

    SolveResult result;
    // nodeOrder is already in the map's order, so each insertion lands at the end.
    for (std::size_t i = 0; i < p; ++i) {
      result.nodeVoltages.emplace_hint(result.nodeVoltages.end(), nodeName(setup.nodeOrder[i]),
                                       (*solution)[i]);
    }
    if (setup.referenceNode != NONE) result.nodeVoltages[nodeName(setup.referenceNode)] = 0;
    for (std::size_t e = 0; e < setup.elements.size(); ++e) {
      const Element& element = setup.elements[e];
      const double v0 = voltageAt(voltages, element.nodeA);
      const double v1 = voltageAt(voltages, element.nodeB);
      double current = 0;
      if (!element.broken) {
        switch (element.family) {
          case Family::Resistance:
            current = element.value > 0 ? (v0 - v1) / element.value : 0;
            break;
          case Family::VoltageSource:
            current = -(*solution)[p + element.sourceIndex];
            break;
          case Family::Switch:
            current = element.closed ? (v0 - v1) / CLOSED_SWITCH_RESISTANCE : 0;
            break;
          case Family::Diode:
            current =
                diodeOn[e] ? (v0 - v1 - *element.forwardVoltage) / element.seriesResistance : 0;
            break;
          case Family::CurrentSource:
            current = element.value;
            break;
        }
      }
      result.branchCurrents[element.component->id] = current;
    }
    result.brokenComponentIds = std::move(brokenIds);
    return result;
  }
  return failure(DIODE_NOT_CONVERGED_ERROR, std::move(brokenIds));
}

}  // namespace sparkbench
