// Text as the user meant it: without white space at either end.
#pragma once

#include <string>
#include <string_view>

namespace sparkbench {

inline std::string trimWhiteSpace(std::string_view text) {
  constexpr std::string_view SPACE = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

}  // namespace sparkbench
