// What the solver is given by the boards and what it returns.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sparkbench {

// One board pin holding its node at a voltage above the board's ground terminal, directly
// (an ideal source, seriesOhms 0) or through a resistance (a pull-up: a source of `volts` behind
// `seriesOhms`).
struct PinDrive {
  std::string terminalId;
  std::string groundTerminalId;
  double volts = 0;
  double seriesOhms = 0;
};

// Each connected piece of a circuit is solved on its own: the pieces that solve report their
// voltages and currents even when another piece fails. `converged` holds when every piece solved
// and `error` is the failure of the circuit (a singular piece before one that did not settle).
struct SolveResult {
  std::map<std::string, double> nodeVoltages;    // the nodes of the pieces that solved
  std::map<std::string, double> branchCurrents;  // the parts of the pieces that solved
  bool converged = true;
  std::optional<std::string> error;             // only when not converged
  std::vector<std::string> brokenComponentIds;  // in circuit order
  // The nodes and simulated parts of the pieces that did not solve, each with its piece's error.
  std::map<std::string, std::string> unsolvedNodes;
  std::map<std::string, std::string> unsolvedComponents;

  bool operator==(const SolveResult&) const = default;
};

// The result of an empty circuit, and what a circuit shows before its first solve.
inline const SolveResult EMPTY_SOLVE_RESULT{};

}  // namespace sparkbench
