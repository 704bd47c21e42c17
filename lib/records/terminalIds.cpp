/*
 * Makes terminal ids: nextTerminalId reads the clock and advances the counter, and
 * formatTerminalId, which keeps no state, spells both out.
 */
#include "lib/records/terminalIds.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace sparkbench {

namespace {
std::atomic<std::uint64_t> terminalCounter{0};
}

std::string formatTerminalId(std::int64_t epochMs, std::uint64_t counter) {
  static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string base36;
  // Clocks before the epoch do not happen in practice; keep the id well-formed anyway.
  auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(epochMs, 0));
  // Runs once even for 0, which gives "0".
  do {
    base36.push_back(DIGITS[value % 36]);
    value /= 36;
  } while (value != 0);
  // The digits came lowest first: 71 gave "z1", turned here into "1z".
  std::reverse(base36.begin(), base36.end());
  return "t" + base36 + std::to_string(counter);
}

std::string nextTerminalId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // The increment is one atomic step, so concurrent calls get different counters.
  return formatTerminalId(ms, ++terminalCounter);
}

}  // namespace sparkbench
