// The short value texts drawn under parts and shown in the inspector, and the activity level
// that makes LEDs glow, motors spin and buzzers sound.
#pragma once

#include <string>
#include <string_view>

#include "lib/records/records.hpp"

namespace sparkbench {

// The value rounded to two decimals (an exact half away from zero) in its shortest decimal form:
// 4.70 -> "4.7", 10.00 -> "10", -0.001 -> "0". Non-finite values print as "Infinity",
// "-Infinity" and "NaN".
std::string formatRoundedNumber(double value);

// The shortest decimal form that reads back as the same double ("20", "0.1", "1e+21").
std::string formatShortestNumber(double value);

std::string formatOhms(double ohms);    // "220 Ω", "4.7 kΩ", "1 MΩ"
std::string formatVolts(double volts);  // "5 V"
std::string formatAmps(double amps);    // "1.5 A", "10 mA", "500 µA"

// The value text of a part, empty for parts that show none.
std::string getValueLabel(const Component& component);

// 0 to 1: full at 20 mA for an LED, 50 mA for a motor, 30 mA for a buzzer, 100 mA for a light
// bulb; 0 for every other type. The direction of the current does not matter.
double computeActivity(std::string_view type, double current);

}  // namespace sparkbench
