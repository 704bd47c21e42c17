// What a sketch's work costs, in the units of its work budget. Work is counted from what the
// sketch does, never timed, so a sketch stops at the same place on every machine. A unit stands
// for about 1.2 to 2.5 ns of work on a desktop machine whatever the operation, so the budget of
// 8,000,000 units is at most about 20 ms: the tick runs on the window's main loop, and a long
// tick is a frozen window. The figures come from the hostileTick benchmarks, one per kind of
// work, each of which spends a whole budget and reports the time a unit stood for (nsPerUnit).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sparkbench {

// Units of one tick, shared by every board of every circuit that the tick steps.
inline constexpr std::uint64_t WORK_BUDGET_PER_TICK = 8000000;

// Each board's share of a tick stepping `boards` boards: the same for all, so what one board may
// do never depends on how the others went.
inline constexpr std::uint64_t workSharePerBoard(std::size_t boards) {
  return boards <= 1 ? WORK_BUDGET_PER_TICK : WORK_BUDGET_PER_TICK / boards;
}

// The machine: one unit per instruction word of a loop pass or of a called function.
inline constexpr std::uint64_t NATIVE_CALL_WORK = 16;  // a board call, before its own work
inline constexpr std::uint64_t PIN_NAME_WORK = 24;     // a pin argument made a pin name

// Text: scanned or copied bytes, bytes compared (one memcmp, the fastest of these) and bytes
// read as a number (trimmed and parsed a byte at a time, the slowest), and the fixed part of
// making a new text.
inline constexpr std::uint64_t TEXT_BYTES_PER_UNIT = 8;
inline constexpr std::uint64_t COMPARED_BYTES_PER_UNIT = 64;
inline constexpr std::uint64_t PARSED_BYTES_PER_UNIT = 2;
inline constexpr std::uint64_t TEXT_MADE_WORK = 16;       // a new text: its allocation
inline constexpr std::uint64_t TEXT_TO_NUMBER_WORK = 16;  // a text read as a number
inline constexpr std::uint64_t NUMBER_TO_TEXT_WORK = 40;  // a number written as text
inline constexpr std::uint64_t SERIAL_LINE_WORK = 56;     // a line added to the serial log

inline constexpr std::uint64_t textBytesWork(std::uint64_t bytes) {
  return bytes / TEXT_BYTES_PER_UNIT;
}
inline constexpr std::uint64_t comparedBytesWork(std::uint64_t bytes) {
  return bytes / COMPARED_BYTES_PER_UNIT;
}
inline constexpr std::uint64_t parsedBytesWork(std::uint64_t bytes) {
  return bytes / PARSED_BYTES_PER_UNIT;
}

}  // namespace sparkbench
