// Readers of option values shared by sparkbench-sim's commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sparkbench::sim {

// A whole number in [min, max], written in plain decimal digits.
std::optional<long> parseCount(std::string_view text, long min, long max);

// Why a lesson key cannot be graded, or nothing when it can.
std::optional<std::string> checkLessonKey(std::string_view key);

}  // namespace sparkbench::sim
