#include "lib/records/valueLabels.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "lib/records/catalogue.hpp"

namespace sparkbench {

namespace {

std::string nonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// The decimal digits of round(|value| * 100), the value in hundredths, rounded on the exact
// binary value with an exact half going away from zero.
std::string hundredthsDigits(double value) {
  if constexpr (std::numeric_limits<long double>::digits >= 64) {
    // 53 mantissa bits times the 7 of 100 fit the 64 of the extended format, so the product is
    // exact and roundl decides the half exactly.
    const long double hundredths = std::roundl(std::fabs(static_cast<long double>(value)) * 100);
    // Everyday values are whole numbers of hundredths that fit an integer: printing that is
    // exact and far cheaper than formatting the long double (the diagnostics list formats
    // several values per broken part on every change).
    if (hundredths < 1e18L) {
      std::array<char, 24> digits{};
      const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                     static_cast<unsigned long long>(hundredths))
                           .ptr;
      return std::string(digits.data(), end);
    }
    std::array<char, 5000> buffer{};
    return std::string(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                    hundredths, std::chars_format::fixed, 0)
                                          .ptr);
  } else {
    // Without an extended format: the exact decimal expansion, then decide on its third decimal.
    std::vector<char> buffer(1500);
    std::string text(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                  std::fabs(value), std::chars_format::fixed, 1100)
                                        .ptr);
    const auto point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, 2);
    if (text[point + 3] >= '5') {
      int i = static_cast<int>(digits.size()) - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[i];
      }
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return digits;
  }
}

std::string withUnit(double value, const char* unit) {
  return formatRoundedNumber(value) + " " + unit;
}

}  // namespace

std::string formatShortestNumber(double value) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  if (value == 0) return "0";
  std::array<char, 400> buffer{};
  const double magnitude = std::fabs(value);
  // Plain digits for the everyday range, an exponent only for the very large and very small.
  const auto format = magnitude >= 1e-7 && magnitude < 1e21 ? std::chars_format::fixed
                                                            : std::chars_format::scientific;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
  return std::string(buffer.data(), result.ptr);
}

std::string formatRoundedNumber(double value) {
  if (!std::isfinite(value)) return nonFiniteText(value);
  std::string digits = hundredthsDigits(value);
  if (digits == "0") return "0";
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::string text = value < 0 ? "-" : "";
  text += std::string_view(digits).substr(0, digits.size() - 2);
  std::string fraction = digits.substr(digits.size() - 2);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  // Beyond what a double holds exactly, print the double nearest to the rounded value.
  if (digits.size() > 15) {
    // from_chars, not strtod: the locale's decimal separator must not cut the number short.
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    return formatShortestNumber(nearest);
  }
  return text;
}

std::string formatOhms(double ohms) {
  if (ohms >= 1000000) return withUnit(ohms / 1000000, "MΩ");
  if (ohms >= 1000) return withUnit(ohms / 1000, "kΩ");
  return withUnit(ohms, "Ω");
}

std::string formatVolts(double volts) {
  return withUnit(volts, "V");
}

std::string formatAmps(double amps) {
  if (amps >= 1) return withUnit(amps, "A");
  if (amps >= 0.001) return withUnit(amps * 1000, "mA");
  return withUnit(amps * 1000000, "µA");
}

std::string getValueLabel(const Component& component) {
  const std::string& type = component.type;
  if (isResistanceBased(type)) return formatOhms(numberProperty(component, "resistance", 0));
  if (isVoltageBased(type)) return formatVolts(numberProperty(component, "voltage", 0));
  if (isCurrentBased(type)) return formatAmps(numberProperty(component, "current", 0));
  if (type == "led") return stringProperty(component, "color", "red");
  const bool closed = isClosed(component);
  if (type == "fuse") return closed ? "intact" : "blown";
  if (type == "breaker") return closed ? "closed" : "tripped";
  if (isClosedBased(type)) return closed ? "closed" : "open";
  if (type == "ultrasonic") {
    return formatShortestNumber(numberProperty(component, "distance", 0)) + " cm";
  }
  return "";
}

double computeActivity(std::string_view type, double current) {
  double fullAt = 0;
  if (type == "led") {
    fullAt = 0.02;
  } else if (type == "motor") {
    fullAt = 0.05;
  } else if (type == "buzzer") {
    fullAt = 0.03;
  } else if (type == "lightbulb") {
    fullAt = 0.1;
  } else {
    return 0;
  }
  // NaN would leak into the drawing code as an alpha; a part without a usable current is idle.
  if (std::isnan(current)) return 0;
  return std::min(1.0, std::fabs(current) / fullAt);
}

}  // namespace sparkbench
