// Everything that belongs to one open circuit of the active project, in one object: the view
// state it shows again when its tab is chosen, the sketch runtimes of its boards, the node
// voltages those sketches read next, and what its solves keep. A circuit's session is made the
// first time the circuit is shown or stepped and goes in one call when the circuit is deleted or
// its project is left or deleted, so nothing of it can outlive the circuit. Opening another
// project without leaving this one (creating, duplicating) keeps the sessions, so the boards
// resume where they were when the project is shown again, with fresh views.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "lib/circuit/circuitState.hpp"
#include "lib/simulation/circuitStep.hpp"
#include "lib/simulation/solveCache.hpp"

namespace sparkbench {

struct CircuitSession {
  // The circuit's view while another circuit is active. While the circuit itself is active its
  // view is the store's own state and this one holds nothing of interest.
  CircuitView view;
  BoardRuntimes sketchRuntimes;  // by board id
  NodeVoltages lastNodeVoltages;
  SolveCache solveCache;
};

class CircuitSessions {
 public:
  // The circuit's session, made afresh when it has none.
  CircuitSession& open(const std::string& circuitId);
  // Null when the circuit has no session.
  const CircuitSession* find(const std::string& circuitId) const;

  // Keeps the view of the circuit being left in its session and hands out the view of the
  // circuit being shown (a fresh one when it was never shown).
  CircuitView swapActive(const std::optional<std::string>& leavingId, CircuitView leavingView,
                         const std::string& shownId);

  void dispose(const std::string& circuitId);
  // Disposes the sessions of every circuit of the project.
  void disposeProject(const Project& project);
  // Every session's remembered view goes back to a fresh one; the boards keep running.
  void forgetViews();
  std::size_t size() const { return sessions_.size(); }

 private:
  std::map<std::string, CircuitSession> sessions_;
};

}  // namespace sparkbench
