// The words in which a challenge's or a lesson's verdict is shown, shared by the dialogs that
// show one.
#pragma once

#include <charconv>
#include <optional>
#include <string>

#include "lib/simulation/challenge.hpp"

namespace sparkbench {

inline constexpr const char* MISSING_COMPONENT_TEXT =
    "Your circuit is missing a component this check needs (e.g. not enough switches/LEDs of the "
    "expected type placed yet).";

// A measured magnitude with four decimals, or "n/a" when the part was not found.
inline std::string formatMeasure(const std::optional<double>& actual) {
  if (!actual) return "n/a";
  // to_chars, not printf: the desktop's locale must not turn the point into a comma.
  char text[400];
  return std::string(
      text, std::to_chars(text, text + sizeof text, *actual, std::chars_format::fixed, 4).ptr);
}

// What an expectation's line shows for its part: the measure, and why it is 0 when the part's
// piece of the circuit did not solve.
inline std::string formatMeasure(const ExpectationResult& result) {
  const std::string measure = formatMeasure(result.actual);
  if (!result.unsolved) return measure;
  return measure + " (this part's circuit did not solve: " + *result.unsolved + ")";
}

}  // namespace sparkbench
