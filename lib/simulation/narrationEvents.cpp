/*
 * Turns the differences between two solves and two lists of findings into sentences. Part states
 * are compared through isOn, once per solve, and findings through sets of their messages, looked
 * up in both directions. Nothing is kept between calls, so the caller passes the previous state
 * along with the current one.
 */
#include "lib/simulation/narrationEvents.hpp"

#include <string_view>
#include <unordered_set>

#include "lib/records/valueLabels.hpp"

namespace sparkbench {
namespace {

bool isOn(const Component& component, const SolveResult& solve) {
  const auto it = solve.branchCurrents.find(component.id);
  // A part without an entry counts as carrying no current, so a solve that lists no currents reads
  // like one full of zeros.
  const double current = it == solve.branchCurrents.end() ? 0.0 : it->second;
  return computeActivity(component.type, current) > ACTIVITY_ON_THRESHOLD;
}

// The views point into the strings of `findings`, which must outlive the set and stay unchanged
// meanwhile.
std::unordered_set<std::string_view> messagesOf(const std::vector<Finding>& findings) {
  std::unordered_set<std::string_view> messages;
  for (const Finding& finding : findings) messages.insert(finding.message);
  return messages;
}

}  // namespace

std::vector<std::string> collectNarrationEvents(const std::vector<ComponentPtr>& components,
                                                const SolveResult& previousSolve,
                                                const SolveResult& currentSolve,
                                                const std::vector<Finding>& previousFindings,
                                                const std::vector<Finding>& currentFindings) {
  std::vector<std::string> events;
  for (const ComponentPtr& component : components) {
    if (!component || !NARRATED_TYPES.contains(component->type)) continue;
    const bool on = isOn(*component, currentSolve);
    if (on == isOn(*component, previousSolve)) continue;
    events.push_back(componentLabel(component->type) + " (" + component->id + ") turned " +
                     (on ? "on." : "off."));
  }

  const auto previousMessages = messagesOf(previousFindings);
  for (const Finding& finding : currentFindings) {
    // The set holds previous messages only, so a new message shared by two current findings is
    // announced twice.
    if (!previousMessages.contains(finding.message)) {
      events.push_back("New " + finding.severity + ": " + finding.message);
    }
  }
  const auto currentMessages = messagesOf(currentFindings);
  for (const Finding& finding : previousFindings) {
    if (!currentMessages.contains(finding.message))
      events.push_back("Resolved: " + finding.message);
  }

  // Two failed solves in a row add nothing, even when their errors differ.
  if (previousSolve.converged && !currentSolve.converged) {
    events.push_back("Circuit stopped solving: " + currentSolve.error.value_or("unknown error") +
                     ".");
  } else if (!previousSolve.converged && currentSolve.converged) {
    events.push_back("Circuit is solving again.");
  }
  return events;
}

}  // namespace sparkbench
