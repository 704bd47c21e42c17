#include "ui/relativeTime.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace sparkbench {

namespace {

double roundHalfUp(double value) {
  return std::floor(value + 0.5);
}

// Printed rather than cast, so that the odd huge time a stored file may hold cannot overflow.
std::string whole(double value) {
  char text[400];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0).ptr);
}

}  // namespace

std::string formatRelativeTime(double timeMs, double nowMs) {
  const double minutes = roundHalfUp((nowMs - timeMs) / 60000);
  // A time that is not a number compares false everywhere: it reads like one in the future.
  if (!(minutes >= 1)) return "just now";
  if (minutes < 60) return whole(minutes) + "m ago";
  const double hours = roundHalfUp(minutes / 60);
  if (hours < 24) return whole(hours) + "h ago";
  const double days = roundHalfUp(hours / 24);
  return whole(days) + "d ago";
}

}  // namespace sparkbench
