/*
 * Judges a circuit against the checks of a challenge. For each check, evaluateCheck puts the
 * switches in position on a working copy, solves that copy once, and measures every expectation
 * from that solve and the matching node map. References are resolved by resolveRefIndex to a
 * position in the component list, and that position also indexes the node map, so circuit, nodes
 * and solve must belong together. A reference that resolves to nothing clears resolvedAllRefs,
 * which fails the check without stopping the other measurements.
 */
#include <cmath>
#include <cstddef>
#include <optional>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/challenge.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"

namespace sparkbench {
namespace {

// Position in the list of the component the reference names.
std::optional<std::size_t> resolveRefIndex(const std::vector<ComponentPtr>& components,
                                           const ComponentRef& ref) {
  const double occurrence = ref.occurrence;
  // Also refuses NaN, and any count too large to be met.
  if (!(occurrence >= 1) || occurrence > static_cast<double>(components.size()) ||
      occurrence != std::floor(occurrence)) {
    return std::nullopt;
  }
  // The cast is in range because the count was just bounded by the list's size.
  auto remaining = static_cast<std::size_t>(occurrence);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const ComponentPtr& component = components[i];
    // Only a part of the right type lowers the count. For occurrence 2 in resistor, LED, resistor,
    // it goes from 2 to 1 at index 0, skips index 1 and reaches 0 at index 2, which is returned.
    if (component && component->type == ref.type && --remaining == 0) return i;
  }
  return std::nullopt;
}

// Exact comparison without tolerance: a measure equal to the threshold fails ">" but meets ">=". A
// NaN measure meets none of them.
bool compareMagnitude(double measure, const std::string& comparator, double threshold) {
  if (comparator == ">") return measure > threshold;
  if (comparator == "<") return measure < threshold;
  if (comparator == ">=") return measure >= threshold;
  if (comparator == "<=") return measure <= threshold;
  return false;
}

// The user's components with each switch that a setting names put in the setting's position;
// every other component is shared with the original list.
std::vector<ComponentPtr> applySwitchSettings(const std::vector<ComponentPtr>& components,
                                              const std::vector<SwitchSetting>& settings,
                                              bool& resolvedAllRefs) {
  // Copies the pointers, not the parts. Positions stay the same, so an index resolved in
  // `components` is valid in `working` too.
  std::vector<ComponentPtr> working = components;
  std::vector<bool> settled(components.size(), false);  // the first setting for a part wins
  for (const SwitchSetting& setting : settings) {
    const std::optional<std::size_t> index = resolveRefIndex(components, setting.ref);
    if (!index) {
      resolvedAllRefs = false;
      continue;
    }
    if (settled[*index]) continue;
    settled[*index] = true;
    const Component& original = *components[*index];
    // A setting on a part that is not a switch counts as resolved and changes nothing.
    if (!isClosedBased(original.type)) continue;
    // The part is shared with the caller's circuit, so the position is written to a copy and only
    // the working list points to it.
    auto copy = std::make_shared<Component>(original);
    // Writing a key into a JSON value that is neither an object nor null throws, so anything but
    // an object is replaced first.
    if (!copy->properties.is_object()) copy->properties = Json::object();
    copy->properties["closed"] = setting.closed;
    working[*index] = std::move(copy);
  }
  return working;
}

// |V(terminal 0) - V(terminal 1)|; a terminal that is missing or whose node has no voltage
// counts as 0 V.
double voltageAcross(const SolveResult& solve, const NodeMap& nodes, std::size_t index) {
  // `index` is a position in the component list, so the node map must come from a circuit with the
  // same order of parts.
  const auto terminalNodes = nodes.terminalNodes(index);
  const auto volts = [&](std::size_t terminal) {
    if (terminal >= terminalNodes.size()) return 0.0;
    const auto it = solve.nodeVoltages.find(nodeName(terminalNodes[terminal]));
    return it == solve.nodeVoltages.end() ? 0.0 : it->second;
  };
  // The absolute value makes terminal order irrelevant: 1.3 V and 3.3 V give 2 V either way round.
  // Terminals after the second are ignored.
  return std::abs(volts(0) - volts(1));
}

}  // namespace

ComponentPtr resolveRef(const std::vector<ComponentPtr>& components, const ComponentRef& ref) {
  const std::optional<std::size_t> index = resolveRefIndex(components, ref);
  return index ? components[*index] : nullptr;
}

// Only ever clears resolvedAllRefs, so the caller must start it at true. A circuit without a wire
// list gets an empty one.
Circuit withSwitchSettings(const Circuit& circuit, const std::vector<SwitchSetting>& settings,
                           bool& resolvedAllRefs) {
  return Circuit{
      makeComponentList(applySwitchSettings(componentsOf(circuit), settings, resolvedAllRefs)),
      circuit.wires ? circuit.wires : makeWireList({})};
}

std::optional<double> measureExpectation(const Expectation& expectation, const Circuit& circuit,
                                         const NodeMap& nodes, const SolveResult& solve) {
  const std::vector<ComponentPtr>& parts = componentsOf(circuit);
  const std::optional<std::size_t> index = resolveRefIndex(parts, expectation.ref);
  if (!index) return std::nullopt;
  if (expectation.metric == CURRENT_METRIC) {
    const auto it = solve.branchCurrents.find(parts[*index]->id);
    // A part that exists but has no solved current measures 0, not "none"; none is kept for a
    // reference that resolves to nothing. The sign, which only tells direction, is dropped.
    return it == solve.branchCurrents.end() ? 0.0 : std::abs(it->second);
  }
  return voltageAcross(solve, nodes, *index);
}

std::optional<std::string> unsolvedError(const Expectation& expectation, const Circuit& circuit,
                                         const NodeMap& nodes, const SolveResult& solve) {
  if (solve.converged) return std::nullopt;
  const std::vector<ComponentPtr>& parts = componentsOf(circuit);
  const std::optional<std::size_t> index = resolveRefIndex(parts, expectation.ref);
  if (!index) return std::nullopt;
  if (expectation.metric == CURRENT_METRIC) {
    const auto it = solve.unsolvedComponents.find(parts[*index]->id);
    if (it != solve.unsolvedComponents.end()) return it->second;
    return std::nullopt;
  }
  const auto terminalNodes = nodes.terminalNodes(*index);
  // Looks at the same two terminals voltageAcross measures; if both nodes are unsolved, the first
  // terminal's error is returned.
  for (std::size_t terminal = 0; terminal < 2 && terminal < terminalNodes.size(); ++terminal) {
    const auto it = solve.unsolvedNodes.find(nodeName(terminalNodes[terminal]));
    if (it != solve.unsolvedNodes.end()) return it->second;
  }
  return std::nullopt;
}

bool requiredPartsFound(const ChallengeCheck& check, const Circuit& circuit) {
  const std::vector<ComponentPtr>& parts = componentsOf(circuit);
  for (const ComponentRef& ref : check.requiredParts) {
    if (!resolveRefIndex(parts, ref)) return false;
  }
  return true;
}

// Takes no absolute value itself, so `measure` must already be a magnitude, as measureExpectation
// returns it.
bool expectationHolds(const Expectation& expectation, double measure) {
  return compareMagnitude(measure, expectation.comparator, expectation.thresholdAbs);
}

CheckResult evaluateCheck(const ChallengeCheck& check, const Circuit& circuit) {
  CheckResult result;
  result.check = check;
  const Circuit working = withSwitchSettings(circuit, check.switchSettings, result.resolvedAllRefs);
  // A missing part fails the check but does not end it, so the expectations are still measured and
  // can be shown.
  if (!requiredPartsFound(check, working)) result.resolvedAllRefs = false;
  const SolveResult solve = solveCircuit(working);
  // The node of every terminal, as buildGraph would give it, without copying the parts.
  const NodeMap nodes = assignNodes(working);

  bool allPassed = true;
  result.expectationResults.reserve(check.expectations.size());
  for (const Expectation& expectation : check.expectations) {
    ExpectationResult measured{expectation, measureExpectation(expectation, working, nodes, solve),
                               false, unsolvedError(expectation, working, nodes, solve)};
    if (measured.actual) {
      // A part in an unsolved piece measures 0 and is compared like any other: "< 0.001" passes
      // and "> 0.001" fails, with `unsolved` saying why.
      measured.passed = expectationHolds(expectation, *measured.actual);
    } else {
      result.resolvedAllRefs = false;
    }
    // No early exit: every expectation gets its result, in order, even after one has failed.
    allPassed = allPassed && measured.passed;
    result.expectationResults.push_back(std::move(measured));
  }
  // Without expectations allPassed stays true, so such a check passes when all its references were
  // found.
  result.passed = result.resolvedAllRefs && allPassed;
  return result;
}

ChallengeResult verifyChallenge(const Circuit& circuit, const Challenge& challenge) {
  ChallengeResult result;
  result.checkResults.reserve(challenge.checks.size());
  for (const ChallengeCheck& check : challenge.checks) {
    // Each check starts again from the caller's circuit, so switch positions set for one check do
    // not carry over to the next. Later checks are still evaluated after a failure.
    result.checkResults.push_back(evaluateCheck(check, circuit));
    result.passed = result.passed && result.checkResults.back().passed;
  }
  return result;
}

}  // namespace sparkbench
