/*
 * Checks the component tables, the creation of new parts and the geometry of their terminals
 * against fixed numbers. createComponent feeds most of the later checks: its parts are moved,
 * turned, hit-tested and searched, with terminal positions held as absolute coordinates.
 * Table-driven tests name the failing row through SCOPED_TRACE. Positions are compared exactly, so
 * the layout code has to land on whole numbers and not near them.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "lib/records/catalogue.hpp"
#include "lib/records/terminalIds.hpp"

namespace sparkbench {
namespace {

TEST(Catalogue, TablesCoverEveryTypeOnceWithAFamilyOrNone) {
  // The list and the set built from it both hold 37, so no type is listed twice. With 37 labels
  // and a label found for each type, there is also no label for an unlisted type.
  EXPECT_EQ(COMPONENT_TYPES.size(), 37u);
  EXPECT_EQ(std::set<std::string>(COMPONENT_TYPES.begin(), COMPONENT_TYPES.end()).size(), 37u);
  EXPECT_EQ(COMPONENT_LABELS.size(), 37u);
  for (const auto& type : COMPONENT_TYPES) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(COMPONENT_LABELS.contains(type));
    // Counting the families, instead of stopping at the first match, also catches a type that sits
    // in two of them: it would give 2.
    int families = 0;
    for (const TypeSet* family : {&RESISTANCE_BASED_TYPES, &VOLTAGE_SOURCE_TYPES,
                                  &SWITCH_LIKE_TYPES, &DIODE_FAMILY_TYPES, &CURRENT_BASED_TYPES}) {
      families += family->contains(type) ? 1 : 0;
    }
    // These four types must be in none of the five families; a new type without a family has to be
    // added here.
    const bool unsimulated =
        type == "esp32" || type == "oled96" || type == "ultrasonic" || type == "rgbled";
    EXPECT_EQ(families, unsimulated ? 0 : 1);
  }
  EXPECT_EQ(COMPONENT_CATEGORIES.front().label, "Power");
  EXPECT_EQ(COMPONENT_CATEGORIES.back().label, "Misc");
  EXPECT_EQ(COMPONENT_LABELS.at("oled96"), "0.96\" OLED Display");
  // An unknown type is its own label, so callers get text to show either way.
  EXPECT_EQ(componentLabel("nonsense"), "nonsense");
}

TEST(Catalogue, Predicates) {
  struct Case {
    const char* type;
    bool resistance, voltage, closed, current;
  };
  // Four falses are a valid answer: led, jumper, ground and esp32 match none of the predicates,
  // while zener counts as a voltage type.
  const Case cases[] = {
      {"resistor", true, false, false, false},      {"photodiode", true, false, false, false},
      {"battery", false, true, false, false},       {"zener", false, true, false, false},
      {"led", false, false, false, false},          {"pushbutton", false, false, true, false},
      {"jumper", false, false, false, false},       {"ground", false, false, false, false},
      {"currentsource", false, false, false, true}, {"esp32", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(isResistanceBased(c.type), c.resistance);
    EXPECT_EQ(isVoltageBased(c.type), c.voltage);
    EXPECT_EQ(isClosedBased(c.type), c.closed);
    EXPECT_EQ(isCurrentBased(c.type), c.current);
  }
}

TEST(Catalogue, NewBatteryHasDefaultsAndUnlabelledTerminals) {
  const auto battery = createComponent("b1", "battery", 200, 120);
  EXPECT_EQ(battery->rotation, 0);
  // The whole object is compared, so an additional default property would fail here too.
  EXPECT_EQ(battery->properties, Json({{"voltage", 5}}));
  ASSERT_EQ(battery->terminals.size(), 2u);
  // A battery's terminals lie 40 to either side of its centre: 200 - 40 = 160 and 200 + 40 = 240.
  EXPECT_EQ(battery->terminals[0].x, 160);
  EXPECT_EQ(battery->terminals[0].y, 120);
  EXPECT_EQ(battery->terminals[1].x, 240);
  for (const auto& terminal : battery->terminals) {
    EXPECT_EQ(terminal.componentId, "b1");
    EXPECT_FALSE(terminal.nodeId.has_value());
    EXPECT_FALSE(terminal.label.has_value());
  }
}

TEST(Catalogue, NewBoardHasThirtyPinsAndTheDefaultSketch) {
  const auto board = createComponent("e1", "esp32", 0, 0);
  ASSERT_EQ(board->terminals.size(), 30u);
  EXPECT_EQ(board->terminals.front().label, "D0");
  EXPECT_EQ(board->terminals[15].label, "SDA");
  EXPECT_EQ(board->terminals[15].y, 150);
  EXPECT_EQ(board->terminals.back().label, "AREF");
  EXPECT_EQ(board->terminals.back().x, 70);
  EXPECT_EQ(board->terminals.back().y, 110);
  EXPECT_EQ(board->properties.at("code").get<std::string>(), DEFAULT_SKETCH);
  EXPECT_EQ(std::count(DEFAULT_SKETCH.begin(), DEFAULT_SKETCH.end(), '\n'), 10);
  // The first 39 characters are exactly two lines, 15 and 24 long with their newlines.
  EXPECT_EQ(DEFAULT_SKETCH.substr(0, 39), "void setup() {\n  pinMode(D13, OUTPUT);\n");
}

TEST(Catalogue, TerminalIdsAreUniqueAndWellFormed) {
  EXPECT_EQ(formatTerminalId(0, 1), "t01");
  // An id is "t", the first number in base 36, then the second in decimal: 36 becomes "10" and 7
  // follows, giving "t107". In the next case 12 stays "12", where base 36 would give "c".
  EXPECT_EQ(formatTerminalId(36, 7), "t107");
  EXPECT_EQ(formatTerminalId(1700000000000, 12), "tloyw3v2812");
  std::set<std::string> ids;
  const std::regex shape("t[0-9a-z]+[0-9]+");
  for (int i = 0; i < 200; ++i) {
    const auto component = createComponent("c", "resistor", 0, 0);
    for (const auto& terminal : component->terminals) {
      EXPECT_TRUE(std::regex_match(terminal.id, shape));
      ids.insert(terminal.id);
    }
  }
  // 200 resistors with two terminals each give 400 ids, and the set would shrink on any repeat.
  // The components share id, type and position, so none of these can be what keeps the ids apart.
  EXPECT_EQ(ids.size(), 400u);
}

TEST(Catalogue, RotationRule) {
  struct Case {
    const char* type;
    double rotation;
    std::size_t terminal;
    double x, y;
  };
  // A turn by 90 takes an offset (x, y) to (-y, x): the resistor's (-40, 0) becomes (0, -40), and
  // the board's first pin goes from (-70, -150) to (150, -70). The unknown type still gets a
  // terminal at (40, 0), as a resistor does.
  const Case cases[] = {
      {"resistor", 0, 0, -40, 0},  {"resistor", 90, 0, 0, -40},    {"resistor", 90, 1, 0, 40},
      {"resistor", 180, 0, 40, 0}, {"resistor", 270, 0, 0, 40},    {"esp32", 90, 0, 150, -70},
      {"oled96", 0, 3, -48, 24},   {"ultrasonic", 0, 0, -30, -21}, {"rgbled", 0, 3, -40, 21},
      {"mystery", 0, 1, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.rotation));
    const auto placements = layoutTerminals(c.type, 0, 0, c.rotation);
    // The index is checked first because the lines below would otherwise read past the end of the
    // layout.
    ASSERT_GT(placements.size(), c.terminal);
    // Exact equality leaves no room for the tiny remainders that sine and cosine leave at quarter
    // turns.
    EXPECT_EQ(placements[c.terminal].x, c.x);
    EXPECT_EQ(placements[c.terminal].y, c.y);
  }
}

TEST(Catalogue, RecomputedTerminalsFollowMovesAndRotations) {
  const auto original = createComponent("r", "resistor", 100, 100);
  Component moved = *original;
  moved.x = 180;
  moved.y = 60;
  // Setting x and y does not shift the stored terminals; this call does. Ids must survive it,
  // since wires refer to terminals by id.
  moved = withRecomputedTerminals(moved);
  EXPECT_EQ(moved.terminals[0].x - original->terminals[0].x, 80);
  EXPECT_EQ(moved.terminals[1].y - original->terminals[1].y, -40);
  EXPECT_EQ(moved.terminals[0].id, original->terminals[0].id);

  Component turned = *original;
  turned.rotation = 180;
  turned = withRecomputedTerminals(turned);
  // A half turn swaps the ends of a resistor, so terminal 0 lands where terminal 1 was, at (140,
  // 100).
  EXPECT_EQ(turned.terminals[0].x, original->terminals[1].x);
  EXPECT_EQ(turned.terminals[0].y, original->terminals[1].y);

  // Terminals beyond the layout keep their place; node ids and labels are untouched.
  Component extra = *original;
  extra.terminals.push_back({"tx", "r", 7, 9, std::string("n4"), std::string("X")});
  extra.terminals[0].nodeId = "n1";
  extra.x = 0;
  extra = withRecomputedTerminals(extra);
  EXPECT_EQ(extra.terminals[0].x, -40);
  EXPECT_EQ(extra.terminals[0].nodeId, "n1");
  EXPECT_EQ(extra.terminals[2].x, 7);
  EXPECT_EQ(extra.terminals[2].label, "X");
}

TEST(Catalogue, BoundsAndHitTests) {
  struct Case {
    const char* type;
    double rotation;
    double width, height;
  };
  // Quarter turns swap width and height while a half turn keeps them: oled96 is 96 by 68 upright
  // and 68 by 96 at 270.
  const Case cases[] = {{"esp32", 0, 140, 320},     {"esp32", 90, 320, 140},
                        {"oled96", 270, 68, 96},    {"ultrasonic", 0, 80, 40},
                        {"ultrasonic", 90, 40, 80}, {"led", 180, 80, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.rotation));
    const Bounds bounds = componentBounds(c.type, 100, 200, c.rotation);
    EXPECT_EQ(bounds.width, c.width);
    EXPECT_EQ(bounds.height, c.height);
    // The position is the centre of the box: an upright esp32 at (100, 200) starts at left 30 and
    // top 40.
    EXPECT_EQ(bounds.left, 100 - c.width / 2);
    EXPECT_EQ(bounds.top, 200 - c.height / 2);
  }
  const auto resistor = createComponent("r", "resistor", 100, 100);
  EXPECT_TRUE(hitTestComponent(*resistor, 140, 120));  // corner, edges included
  EXPECT_FALSE(hitTestComponent(*resistor, 140.01, 100));
}

TEST(Catalogue, FindsTerminalsByPositionAndId) {
  const auto below = createComponent("a", "resistor", 0, 0);   // terminal 1 at (40, 0)
  const auto above = createComponent("b", "resistor", 80, 0);  // terminal 0 at (40, 0)
  const std::vector<ComponentPtr> components = {below, above};

  auto hit = findTerminalAt(components, 40, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->component->id, "b");  // the later component is on top
  EXPECT_EQ(hit->terminal->id, above->terminals[0].id);
  EXPECT_TRUE(findTerminalAt(components, -40, 8));  // exactly 8 pixels away
  EXPECT_FALSE(findTerminalAt(components, -40, 8.01));

  // The upper resistor is centred on x 80, so its second terminal is at 80 + 40 = 120.
  EXPECT_EQ(findTerminalById(components, above->terminals[1].id)->x, 120);
  EXPECT_FALSE(findTerminalById(components, "missing"));
  const auto owner = findTerminalOwner(components, above->terminals[1].id);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->component, above);
  EXPECT_EQ(owner->index, 1u);
  EXPECT_FALSE(findTerminalOwner(components, "missing"));
}

TEST(Catalogue, LedColors) {
  ASSERT_EQ(LED_COLORS.size(), 7u);
  EXPECT_EQ(LED_COLORS.front().key, "red");
  EXPECT_EQ(LED_COLORS.back().key, "infrared");
  EXPECT_EQ(ledDisplayColor("rgb"), "#a855f7");
  // An unknown colour key gives no value, unlike componentLabel, which hands back what it was
  // given.
  EXPECT_FALSE(ledDisplayColor("purple"));
}

}  // namespace
}  // namespace sparkbench
