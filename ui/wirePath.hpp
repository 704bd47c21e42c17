// Where a wire runs on the canvas and which wire a click lands on. A wire between two parts is
// a straight line from terminal to terminal. One whose two ends are on the same part would lie on
// that part's own leads, out of sight, so it bows out beside the part as an arc instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/records/records.hpp"
#include "ui/wireDrawing.hpp"

namespace sparkbench {

// A click this close to a wire's line picks the wire.
inline constexpr double WIRE_HIT_DISTANCE = 5;
// How far an arc's crest stands clear of its part's box.
inline constexpr double WIRE_ARC_CLEARANCE = 14;

// The line as points joined by straight pieces: two for a straight wire, more for an arc.
using WirePath = std::vector<CanvasPoint>;

// The path from terminal `from` to terminal `to`; `owner` is the part holding both ends, or null
// when they are on different parts.
WirePath wirePath(const Terminal& from, const Terminal& to, const Component* owner);

// The shortest distance from the point to the path.
double distanceToPath(const WirePath& path, CanvasPoint point);

// The wire whose line passes within WIRE_HIT_DISTANCE of the point, the nearest one (of equally
// near ones the later, drawn on top); wires with a missing end are never hit.
std::optional<std::string> findWireAt(const std::vector<ComponentPtr>& components,
                                      const std::vector<WirePtr>& wires, double x, double y);

}  // namespace sparkbench
