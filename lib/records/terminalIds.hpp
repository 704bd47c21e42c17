// Terminal ids: "t", the time in milliseconds since the epoch in base 36, then a decimal counter
// that is shared by the whole run, so ids stay unique even within one millisecond.
#pragma once

#include <cstdint>
#include <string>

namespace sparkbench {

// "t" + base-36 milliseconds (digits and lower-case letters) + decimal counter.
std::string formatTerminalId(std::int64_t epochMs, std::uint64_t counter);

// A fresh id from the wall clock and the run's counter (the first id of a run gets 1).
std::string nextTerminalId();

}  // namespace sparkbench
