// The serial output the workbench keeps per board: the last SERIAL_HISTORY_LIMIT lines, oldest
// first. Each board's lines are an immutable list, replaced whole when the board prints.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/sketchRuntime.hpp"

namespace sparkbench {

// As many lines as a sketch can hand over in one tick: one limit for both.
inline constexpr std::size_t SERIAL_HISTORY_LIMIT = SERIAL_LOG_LIMIT;

using SerialLines = std::shared_ptr<const std::vector<std::string>>;
// Board id to its kept lines.
using SerialHistory = std::map<std::string, SerialLines>;
// Board id to the lines it completed during one step.
using NewSerialLines = std::map<std::string, std::vector<std::string>>;

// Every board of `added` gets its old lines followed by the new ones, trimmed to the last
// SERIAL_HISTORY_LIMIT. Boards that printed nothing keep their very list; boards missing from
// `added` (removed ones too) keep theirs.
SerialHistory appendSerialLines(const SerialHistory& existing, const NewSerialLines& added);

}  // namespace sparkbench
