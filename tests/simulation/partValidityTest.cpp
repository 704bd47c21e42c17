/*
 * Checks which parts count as having a broken resistance. A resistor in series with an LED is held
 * to a narrow range, and other parts to the range of their type, if they have one. Circuits go
 * through buildGraph first, because the series search needs the node ids that it assigns to the
 * terminals. The set from findLedSeriesResistorIds is what makes getEffectiveRange choose the
 * narrow range, and computeBrokenResistanceIds reports the parts outside theirs.
 */
#include <gtest/gtest.h>

#include "lib/simulation/partValidity.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// Battery, resistor and red LED in a loop.
Circuit ledLoop(const Json& resistance) {
  // The builder numbers parts in the order they are added, whatever their type, so the resistor
  // here is "resistor-2". Adding a part before it would change the ids the tests expect.
  PartsBuilder b;
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor", {{"resistance", resistance}});
  const auto led = b.add("led");
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  b.wire(led, 1, battery, 0);
  return b.circuit();
}

std::vector<std::string> broken(const Circuit& circuit) {
  return computeBrokenResistanceIds(buildGraph(circuit).components);
}

TEST(PartValidity, SeriesResistorOfAnLedHasTheNarrowRange) {
  struct Case {
    Json resistance;
    bool broken;
  };
  // 110 is the lowest value allowed, and 109.99 already fails. At the top 400 passes and 470
  // fails. 470 and 1000 would be fine for a free resistor, so they also prove that the narrow
  // range is in use.
  const Case cases[] = {{220, false}, {110, false}, {400, false}, {109.99, true},
                        {100, true},  {470, true},  {1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resistance.dump());
    const Circuit circuit = ledLoop(c.resistance);
    const auto series = findLedSeriesResistorIds(buildGraph(circuit).components);
    EXPECT_EQ(series, IdSet{"resistor-2"});
    EXPECT_EQ(broken(circuit),
              c.broken ? std::vector<std::string>{"resistor-2"} : std::vector<std::string>{});
  }
}

TEST(PartValidity, FreeResistorsUseTheirTypeRange) {
  struct Case {
    const char* type;
    Json properties;
    bool broken;
  };
  // For a plain resistor both limits belong to the range: 1 and 10000000 pass, 0.5 and 10000001
  // fail.
  const Case cases[] = {
      {"resistor", {{"resistance", 1}}, false},
      {"resistor", {{"resistance", 10000000}}, false},
      {"resistor", {{"resistance", 0.5}}, true},
      {"resistor", {{"resistance", 10000001}}, true},
      {"resistor", Json::object(), true},           // absent counts as 0
      {"resistor", {{"resistance", "220"}}, true},  // not a number: the default, 0
      {"photoresistor", {{"resistance", 49}}, true},
      {"motor", {{"resistance", 501}}, true},
      {"ammeter", {{"resistance", -5}}, false},  // meters are never broken
      {"voltmeter", {{"resistance", 1e300}}, false},
      {"potentiometer", {{"resistance", 1000000}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.properties.dump());
    PartsBuilder b;
    const auto id = b.add(c.type);
    // `add` gives a part default properties, so the test replaces the whole object on a copy. That
    // is the way to get a resistor with no resistance at all. The copy then goes alone into a
    // second builder, which leaves at most one id to report.
    Component part = b.component(id);
    part.properties = c.properties;
    PartsBuilder only;
    only.addComponent(std::make_shared<Component>(part));
    EXPECT_EQ(broken(only.circuit()).size(), c.broken ? 1u : 0u);
  }
}

TEST(PartValidity, WhatCountsAsInSeries) {
  {
    // LED, resistor, LED in a chain: the resistor is in series.
    PartsBuilder b;
    const auto led1 = b.add("led");
    const auto resistor = b.add("resistor");
    const auto led2 = b.add("led");
    b.wire(led1, 1, resistor, 0);
    b.wire(resistor, 1, led2, 0);
    EXPECT_EQ(findLedSeriesResistorIds(buildGraph(b.circuit()).components), IdSet{resistor});
  }
  {
    // A third terminal on the LED node (a battery) takes the resistor out of the series set.
    PartsBuilder b;
    const auto battery = b.add("battery");
    // 1000 lies outside the narrow range but inside the free one, so an empty broken list below
    // proves that the wide range was applied.
    const auto resistor = b.add("resistor", {{"resistance", 1000}});
    const auto led = b.add("led");
    // The resistor lies in parallel with the LED: each of the two nodes joins an LED end, a
    // resistor end and a battery end.
    b.wire(led, 0, resistor, 1);
    b.wire(led, 0, battery, 1);
    b.wire(led, 1, resistor, 0);
    b.wire(led, 1, battery, 0);
    const auto components = buildGraph(b.circuit()).components;
    EXPECT_TRUE(findLedSeriesResistorIds(components).empty());
    EXPECT_TRUE(computeBrokenResistanceIds(components).empty());
  }
  {
    // An ammeter between the LED and its resistor, on either side of the LED, is wire: the
    // resistor stays in series, narrow range included; one across the LED's node to a third part
    // joins that part too.
    for (const bool anodeSide : {true, false}) {
      SCOPED_TRACE(anodeSide ? "anode side" : "cathode side");
      PartsBuilder b;
      const auto battery = b.add("battery");
      const auto resistor = b.add("resistor", {{"resistance", 1000}});
      const auto meter = b.add("ammeter");
      const auto led = b.add("led");
      // Terminal 0 is the LED's anode. The battery ends below swap along with it, so the LED faces
      // the same way in both rounds and only the side of the meter and resistor changes.
      const std::size_t ledEnd = anodeSide ? 0 : 1;
      b.wire(led, ledEnd, meter, 0);
      b.wire(meter, 1, resistor, 0);
      b.wire(resistor, 1, battery, anodeSide ? 1 : 0);
      b.wire(led, 1 - ledEnd, battery, anodeSide ? 0 : 1);
      const auto components = buildGraph(b.circuit()).components;
      EXPECT_EQ(findLedSeriesResistorIds(components), IdSet{resistor});
      EXPECT_EQ(computeBrokenResistanceIds(components), std::vector<std::string>{resistor});
    }
    PartsBuilder b;
    const auto battery = b.add("battery");
    const auto resistor = b.add("resistor");
    const auto meter = b.add("ammeter");
    const auto led = b.add("led");
    b.wire(led, 0, meter, 0);
    // The meter's far end meets both the resistor and the battery. Taken as wire, the meter puts
    // LED, resistor and battery on one node, the same three-way junction as in the block above.
    b.wire(meter, 1, resistor, 0);
    b.wire(meter, 1, battery, 1);
    EXPECT_TRUE(findLedSeriesResistorIds(buildGraph(b.circuit()).components).empty());
  }
  {
    // Only the type "resistor" counts.
    PartsBuilder b;
    const auto led = b.add("led");
    const auto pot = b.add("potentiometer");
    // Wired one to one, as a series resistor would be, so the type is the only thing that rules it
    // out.
    b.wire(led, 1, pot, 0);
    EXPECT_TRUE(findLedSeriesResistorIds(buildGraph(b.circuit()).components).empty());
  }
}

// The valid resistor in second place is left out but still uses up a number, hence motor-1,
// buzzer-3 and lightbulb-4.
TEST(PartValidity, BrokenIdsFollowCircuitOrder) {
  PartsBuilder b;
  b.add("motor", {{"resistance", 0}});
  b.add("resistor");
  b.add("buzzer", {{"resistance", 900}});
  b.add("lightbulb", {{"resistance", 2000}});
  EXPECT_EQ(broken(b.circuit()), (std::vector<std::string>{"motor-1", "buzzer-3", "lightbulb-4"}));
}

TEST(PartValidity, EffectiveRange) {
  PartsBuilder b;
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  // The series set is passed in by hand and no circuit is wired: membership alone switches the
  // same resistor from the wide range to the narrow one.
  EXPECT_EQ(getEffectiveRange(b.component(resistor), {resistor}), LED_SERIES_RESISTOR_RANGE);
  EXPECT_EQ(getEffectiveRange(b.component(resistor), {}), (ResistanceRange{1, 10000000}));
  // An LED has no resistance range, and being listed in the set does not give it one.
  EXPECT_FALSE(getEffectiveRange(b.component(led), {led}));
}

}  // namespace
}  // namespace sparkbench
