// How long ago a project was saved, in the projects dialog: "just now", "5m ago", "3h ago",
// "2d ago".
#pragma once

#include <string>

namespace sparkbench {

// Whole minutes, then hours, then days, each rounded to the nearest (halves up) from the one
// before; anything under half a minute, or in the future, is "just now". Both times are
// milliseconds since the epoch.
std::string formatRelativeTime(double timeMs, double nowMs);

}  // namespace sparkbench
