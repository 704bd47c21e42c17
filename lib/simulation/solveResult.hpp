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

struct SolveResult {
  std::map<std::string, double> nodeVoltages;
  std::map<std::string, double> branchCurrents;
  bool converged = true;
  std::optional<std::string> error;             // only when not converged
  std::vector<std::string> brokenComponentIds;  // in circuit order

  bool operator==(const SolveResult&) const = default;
};

// The result of an empty circuit, and what a circuit shows before its first solve.
inline const SolveResult EMPTY_SOLVE_RESULT{};

}  // namespace sparkbench
