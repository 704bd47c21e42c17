// The diagnostics rules: what is wrong or unfinished in a circuit and its latest solve, told to
// the learner in plain words. The window's diagnostics dialog, live narration and the headless
// tool all list the same findings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

struct Finding {
  // The rule, followed by the component id for findings about one part; unique in one list.
  std::string id;
  std::string severity;  // "error", "warning" or "info"
  std::string message;
  std::vector<std::string> componentIds;  // empty for circuit-wide findings

  bool operator==(const Finding&) const = default;
};

struct SeverityStyle {
  std::string border;
  std::string background;
  std::string text;
};

// How the views show a severity: colours as "#rrggbb", and the icon put before the message.
inline const std::map<std::string, SeverityStyle, std::less<>> SEVERITY_STYLES = {
    {"error", {"#ffa3a3", "#fef2f2", "#9f0712"}},
    {"warning", {"#ffd236", "#fffbeb", "#953d00"}},
    {"info", {"#d1d5dc", "#f9fafb", "#364153"}},
};
inline const std::map<std::string, std::string, std::less<>> SEVERITY_ICONS = {
    {"error", "⛔"},
    {"warning", "⚠"},
    {"info", "ℹ"},
};

// The findings of a circuit graph (from buildGraph) and, when given, its solve result, in rule
// order: what keeps a loop from conducting (open switches, a supply too low for its diodes,
// reversed LEDs and diodes), solver failure, broken parts, no power source, unwired and
// half-wired parts, shorted sources, LEDs without a series resistor. Reads nothing else and never
// throws.
std::vector<Finding> computeFindings(const Graph& graph);
std::vector<Finding> computeFindings(const Graph& graph, const SolveResult& solveResult);

}  // namespace sparkbench
