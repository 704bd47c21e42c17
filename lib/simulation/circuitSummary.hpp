// The plain-text description of a circuit that assistant requests carry, so the service knows
// what is on the canvas: the parts with their values and terminal nodes, then which parts share
// a node. The headless tool prints the same text with --summary.
#pragma once

#include <cstddef>
#include <string>

#include "lib/records/records.hpp"

namespace sparkbench {

inline constexpr std::size_t SUMMARY_COMPONENT_LIMIT = 60;
inline constexpr const char* EMPTY_CIRCUIT_SUMMARY =
    "The circuit canvas is empty -- no components placed yet.";

// Lines joined by a line feed, none at the end. Wires are not listed; only the node groups
// show what is connected. Parts past the limit are counted but neither listed nor grouped.
std::string buildCircuitSummary(const Circuit& circuit);

}  // namespace sparkbench
