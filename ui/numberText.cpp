#include "ui/numberText.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace sparkbench {
namespace {

struct Suffix {
  std::string_view text;
  int exponent;
};

// clang-format off
constexpr Suffix SUFFIXES[] = {
    {"p", -12}, {"n", -9},
    {"u", -6}, {"\u00b5", -6}, {"\u03bc", -6},  // the micro sign and the Greek mu look alike
    {"m", -3},
    {"k", 3}, {"K", 3},
    {"M", 6}, {"G", 9},
};
// clang-format on

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<double> parseNumberText(std::string_view text,
                                      std::span<const std::string_view> units) {
  text = trimmed(text);
  if (text.empty()) return 0.0;
  for (std::string_view unit : units) {
    if (!text.ends_with(unit)) continue;
    text = trimmed(text.substr(0, text.size() - unit.size()));
    if (text.empty()) return std::nullopt;  // a unit alone is no number
    break;
  }
  std::optional<int> exponent;
  for (const Suffix& suffix : SUFFIXES) {
    if (!text.ends_with(suffix.text)) continue;
    text = trimmed(text.substr(0, text.size() - suffix.text.size()));
    exponent = suffix.exponent;
    break;
  }
  std::string number(text);
  if (number.empty()) return std::nullopt;
  if (number.front() == '+') {
    number.erase(0, 1);  // from_chars takes no plus sign
    if (number.empty() || number.front() == '-') return std::nullopt;
  }
  // A decimal comma, unless the text already has a point ("1.000,5" is not read at all).
  if (std::size_t comma = number.find(','); comma != std::string::npos) {
    if (number.find('.') != std::string::npos) return std::nullopt;
    number[comma] = '.';
  }
  if (exponent) {
    // "2.2k" is read as "2.2e3", so the value is the nearest double to what was typed rather
    // than a product carrying the rounding of both factors.
    if (number.find_first_of("eE") != std::string::npos) return std::nullopt;
    number += "e" + std::to_string(*exponent);
  }
  double value = 0;
  const char* end = number.data() + number.size();
  auto [stop, error] = std::from_chars(number.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sparkbench
