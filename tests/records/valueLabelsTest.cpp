/*
 * Checks the short texts shown for a part's value and the activity level computed from its
 * current. Numbers are rounded to at most two decimals, the unit formatters add a scaled unit, and
 * getValueLabel picks the property and wording by component type. computeActivity stands apart: it
 * turns a type and a current into a level from 0 to 1.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"

namespace sparkbench {
namespace {

TEST(ValueLabels, NumberFormatting) {
  struct Case {
    double value;
    const char* expected;
  };
  // Rounding goes by the exact stored double. Multiplying by 100 first would go wrong: 2.675 * 100
  // comes out as 267.5 and would round up to 2.68. Trailing zeros are dropped, and a negative that
  // rounds to zero loses its sign.
  const Case cases[] = {
      {220, "220"},
      {4.70, "4.7"},
      {10.00, "10"},
      {-0.001, "0"},
      {-4.7, "-4.7"},
      {0.125, "0.13"},  // an exact half goes away from zero
      {-0.125, "-0.13"},
      {0.375, "0.38"},
      {1.005, "1"},  // 1.005 is stored just below
      {2.675, "2.67"},
      {0.994, "0.99"},
      {0.995, "0.99"},
      {9.995, "9.99"},
      {99.999, "100"},
      {1e21, "1e+21"},
      {123456789012345678.9, "123456789012345680"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatRoundedNumber(c.value), c.expected);
  }
}

TEST(ValueLabels, UnitFormatters) {
  EXPECT_EQ(formatOhms(220), "220 Ω");
  EXPECT_EQ(formatOhms(4700), "4.7 kΩ");
  EXPECT_EQ(formatOhms(1000000), "1 MΩ");
  // There is no unit below the ohm, so small resistances stay decimals, while currents go down to
  // µA.
  EXPECT_EQ(formatOhms(0.01), "0.01 Ω");
  EXPECT_EQ(formatOhms(999999), "1000 kΩ");  // the unit is chosen before rounding
  EXPECT_EQ(formatVolts(5), "5 V");
  EXPECT_EQ(formatVolts(0.7), "0.7 V");
  EXPECT_EQ(formatAmps(1.5), "1.5 A");
  EXPECT_EQ(formatAmps(0.01), "10 mA");
  EXPECT_EQ(formatAmps(0.0005), "500 µA");
  EXPECT_EQ(formatAmps(0), "0 µA");
}

TEST(ValueLabels, LabelsOfNewAndEditedParts) {
  struct Case {
    const char* type;
    Json properties;  // null keeps the defaults
    const char* expected;
  };
  // The defaults belong to creation, not to the label: a new resistor reads 220 Ω, but one with
  // empty properties reads 0 Ω. An led without a colour still reads red.
  const Case cases[] = {
      {"pushbutton", nullptr, "open"},
      {"switch", nullptr, "closed"},
      {"fuse", nullptr, "intact"},
      {"fuse", {{"closed", false}}, "blown"},
      {"breaker", {{"closed", false}}, "tripped"},
      // Without `closed` a part conducts, and says so; anything but true is open.
      {"pushbutton", Json::object(), "closed"},
      {"fuse", Json::object(), "intact"},
      {"breaker", Json::object(), "closed"},
      {"switch", {{"closed", "false"}}, "open"},
      {"fuse", {{"closed", 0}}, "blown"},
      {"breaker", {{"closed", "true"}}, "tripped"},
      {"voltmeter", nullptr, "1 MΩ"},
      {"resistor", nullptr, "220 Ω"},
      {"resistor", Json::object(), "0 Ω"},
      {"resistor", {{"resistance", "lots"}}, "0 Ω"},
      {"currentsource", nullptr, "10 mA"},
      {"battery", nullptr, "5 V"},
      {"zener", nullptr, "5.1 V"},
      {"ultrasonic", nullptr, "20 cm"},
      {"ultrasonic", {{"distance", 12.5}}, "12.5 cm"},
      {"led", nullptr, "red"},
      {"led", Json::object(), "red"},
      {"led", {{"color", "blue"}}, "blue"},
      {"esp32", nullptr, ""},
      {"ground", nullptr, ""},
      {"mystery", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.properties.dump());
    Component component = *createComponent("c", c.type, 0, 0);
    // Replaces the whole property object and does not merge, so defaults missing from the case are
    // gone.
    if (!c.properties.is_null()) component.properties = c.properties;
    EXPECT_EQ(getValueLabel(component), c.expected);
  }
}

TEST(ValueLabels, Activity) {
  // The sign of the current is ignored and the level stops at 1. The values fit a full scale of
  // 0.02 for led, 0.05 for motor, 0.03 for buzzer and 0.1 for lightbulb: 0.025 / 0.05 = 0.5.
  EXPECT_EQ(computeActivity("led", 0.02), 1);
  EXPECT_EQ(computeActivity("led", -0.01), 0.5);
  EXPECT_EQ(computeActivity("led", 3), 1);
  EXPECT_EQ(computeActivity("motor", 0.025), 0.5);
  // A third has no exact double, so this case allows for the last bits.
  EXPECT_DOUBLE_EQ(computeActivity("buzzer", 0.01), 1.0 / 3);
  EXPECT_EQ(computeActivity("lightbulb", -0.05), 0.5);
  EXPECT_EQ(computeActivity("lightbulb", 0.2), 1);
  EXPECT_EQ(computeActivity("resistor", 1), 0);
  // NaN must give 0, as it would slip through a plain comparison with the limit; infinity counts
  // as full.
  EXPECT_EQ(computeActivity("led", std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(computeActivity("led", -std::numeric_limits<double>::infinity()), 1);
}

}  // namespace
}  // namespace sparkbench
