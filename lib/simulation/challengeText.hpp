// The words in which a challenge's or a lesson's verdict is shown, shared by the dialogs that
// show one.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace sparkbench {

inline constexpr const char* MISSING_COMPONENT_TEXT =
    "Your circuit is missing a component this check needs (e.g. not enough switches/LEDs of the "
    "expected type placed yet).";

// A measured magnitude with four decimals, or "n/a" when the part was not found.
inline std::string formatMeasure(const std::optional<double>& actual) {
  if (!actual) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", *actual);
  return text;
}

}  // namespace sparkbench
