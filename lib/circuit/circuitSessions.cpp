/*
 * Maps circuit ids to sessions: open makes a missing entry, find only looks, and swapActive moves
 * views between the store and the map when another circuit is shown.
 */
#include "lib/circuit/circuitSessions.hpp"

#include <utility>

namespace sparkbench {

CircuitSession& CircuitSessions::open(const std::string& circuitId) {
  return sessions_[circuitId];
}

const CircuitSession* CircuitSessions::find(const std::string& circuitId) const {
  auto it = sessions_.find(circuitId);
  return it == sessions_.end() ? nullptr : &it->second;
}

CircuitView CircuitSessions::swapActive(const std::optional<std::string>& leavingId,
                                        CircuitView leavingView, const std::string& shownId) {
  if (leavingId && *leavingId != shownId) open(*leavingId).view = std::move(leavingView);
  // Leaves a fresh view behind, so the session does not hold on to the undo stacks and outputs the
  // caller now has.
  return std::exchange(open(shownId).view, CircuitView{});
}

void CircuitSessions::dispose(const std::string& circuitId) {
  sessions_.erase(circuitId);
}

void CircuitSessions::disposeProject(const Project& project) {
  for (const ProjectCircuit& circuit : project.circuits) dispose(circuit.id);
}

void CircuitSessions::forgetViews() {
  for (auto& [id, session] : sessions_) session.view = CircuitView{};
}

}  // namespace sparkbench
