// What a plot of a part reads from one solve: its branch current and the voltage across its
// first two terminals, or, for a board, the volts of its pins above its GND. One reading per
// tick makes a trace; the headless tool prints traces and the window plots them over the
// time-travel history, both through these functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/records/records.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/simulation/solveResult.hpp"

namespace sparkbench {

struct PartReading {
  std::optional<double> current;  // through the part from terminal 0 to 1; none when not solved
  std::optional<double> voltage;  // terminal 0 minus terminal 1; none when a node has no voltage
};

// A board is read pin by pin rather than as one branch.
bool isPinBoard(const Component& part);

// `part` is a graph copy (Graph::components), whose terminals carry their node ids.
PartReading readPart(const Component& part, const SolveResult& solve);

// Every labelled pin of a board (a graph copy) other than GND whose node has a voltage in the
// solve, relative to the board's GND. After a failed solve there are none.
PinValueMap readBoardPins(const Component& board, const SolveResult& solve);

// The board's labelled pins in its own terminal order that `pins` names, GND left out: the
// columns of a board's trace.
std::vector<std::string> boardPinsInOrder(const Component& board, const PinValueMap& pins);

}  // namespace sparkbench
