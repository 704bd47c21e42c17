// The circuit summary sent with assistant requests: exact texts for the cases that matter.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "lib/simulation/circuitSummary.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// Lines come without their newline, and a newline at the very end of the text adds no empty last
// line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// No label and an empty label are different inputs here, and one of the cases below uses the empty
// one.
Terminal term(std::string id, std::optional<std::string> label = std::nullopt) {
  Terminal terminal;
  terminal.id = std::move(id);
  terminal.label = std::move(label);
  return terminal;
}

ComponentPtr part(std::string id, std::string type, std::vector<Terminal> terminals,
                  Json properties = Json::object()) {
  auto component = std::make_shared<Component>();
  component->id = std::move(id);
  component->type = std::move(type);
  // Reads the id back from the component because the parameter was moved from above. The
  // back-reference is set by hand since these parts don't come from the builder.
  for (Terminal& terminal : terminals) terminal.componentId = component->id;
  component->terminals = std::move(terminals);
  component->properties = std::move(properties);
  return component;
}

struct Case {
  const char* name;
  // A function rather than a finished circuit, so each one is built inside the loop, under the
  // trace that names its case.
  std::function<Circuit()> circuit;
  std::string expected;
};

// Node names are handed out as n0, n1 and so on, in the order the terminals are first met while
// walking the parts. Reordering the parts or their terminals in a case therefore renames nodes
// throughout its expected text.
TEST(CircuitSummary, ExactTexts) {
  const Case cases[] = {
      {"empty canvas, even with wires left over",
       [] {
         // The wire's ends "a" and "b" belong to no part; the early text for an empty canvas must
         // come out regardless of them.
         return Circuit{makeComponentList({}),
                        makeWireList({std::make_shared<Wire>(Wire{"w1", "a", "b"})})};
       },
       "The circuit canvas is empty -- no components placed yet."},
      {"battery and resistor sharing a node",
       [] {
         // The wire joins b1 and r0. Walking the terminals gives b0 = n0, b1 = n1, r0 = n1 again
         // and r1 = n2, and only n1 has two different parts on it.
         return Circuit{
             makeComponentList(
                 {part("B", "battery", {term("b0"), term("b1")}, {{"voltage", 5}}),
                  part("R", "resistor", {term("r0"), term("r1")}, {{"resistance", 220}})}),
             makeWireList({std::make_shared<Wire>(Wire{"w1", "b1", "r0"})})};
       },
       "2 component(s):\n"
       "- Battery (id B), value: 5 V, terminals on nodes: n0, n1\n"
       "- Resistor (id R), value: 220 \u03a9, terminals on nodes: n1, n2\n"
       "Nodes with more than one component attached (i.e. wired together):\n"
       "- n1: Battery (B), Resistor (R)"},
      {"a part wired to itself makes no group; an unknown type shows its key",
       [] {
         // Both resistor ends are n0, but a group needs two different parts, so the whole "Nodes
         // with" section is left out. The empty label on x0 prints as a plain "n1", as if there
         // were none, and the unknown type gets no value.
         return Circuit{makeComponentList(
                            {part("R", "resistor", {term("r0"), term("r1")}, {{"resistance", 100}}),
                             part("X", "flux", {term("x0", "")})}),
                        makeWireList({std::make_shared<Wire>(Wire{"w1", "r0", "r1"})})};
       },
       "2 component(s):\n"
       "- Resistor (id R), value: 100 \u03a9, terminals on nodes: n0, n0\n"
       "- flux (id X), terminals on nodes: n1"},
      {"groups in the order their nodes are met, each part once",
       [] {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto r = b.add("resistor");
         const auto led = b.add("led");
         b.wire(battery, 1, r, 0);
         b.wire(r, 1, led, 0);
         b.wire(led, 1, battery, 0);
         // Battery terminal 1, both resistor ends and LED terminal 0 all become n1, while n0 keeps
         // battery terminal 0 and LED terminal 1. The resistor touches n1 twice but is listed
         // there once.
         b.wire(r, 0, r, 1);  // shorts the resistor: one node holds all three parts
         return b.circuit();
       },
       "3 component(s):\n"
       "- Battery (id battery-1), value: 5 V, terminals on nodes: n0, n1\n"
       "- Resistor (id resistor-2), value: 220 \u03a9, terminals on nodes: n1, n1\n"
       "- LED (id led-3), value: red, terminals on nodes: n1, n0\n"
       "Nodes with more than one component attached (i.e. wired together):\n"
       "- n0: Battery (battery-1), LED (led-3)\n"
       "- n1: Battery (battery-1), Resistor (resistor-2), LED (led-3)"},
      {"an ESP32's labelled terminals and no value part",
       [] {
         PartsBuilder b;
         const auto board = b.add("esp32");
         const auto r = b.add("resistor");
         // The board's 30 pins come first and take n0 to n29. The resistor's wired end reuses
         // D13's n13, so its free end is the next new node, n30.
         b.wire(b.pin(board, "D13"), b.terminal(r, 0));
         return b.circuit();
       },
       "2 component(s):\n"
       "- ESP32 (Arduino-compatible) (id esp32-1), terminals on nodes: D0=n0, D1=n1, D2=n2, "
       "D3=n3, D4=n4, D5=n5, D6=n6, D7=n7, D8=n8, D9=n9, D10=n10, D11=n11, D12=n12, D13=n13, "
       "SCL=n14, SDA=n15, A0=n16, A1=n17, A2=n18, A3=n19, A4=n20, A5=n21, A6=n22, A7=n23, "
       "VIN=n24, 5V=n25, 3V3=n26, GND=n27, RST=n28, AREF=n29\n"
       "- Resistor (id resistor-2), value: 220 \u03a9, terminals on nodes: n13, n30\n"
       "Nodes with more than one component attached (i.e. wired together):\n"
       "- n13: ESP32 (Arduino-compatible) (esp32-1), Resistor (resistor-2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(buildCircuitSummary(c.circuit()), c.expected);
  }
}

TEST(CircuitSummary, ListsSixtyPartsAndCountsTheRest) {
  PartsBuilder b;
  // The builder numbers ids from 1, so the parts run from resistor-1 to resistor-61, the names the
  // wire below relies on.
  for (int i = 0; i < 61; ++i) b.add("resistor");
  // Only the unlisted 61st part shares a node with the first: that makes no group.
  b.wire("resistor-1", 0, "resistor-61", 0);
  const std::vector<std::string> lines = linesOf(buildCircuitSummary(b.circuit()));
  // One heading, 60 parts and the closing line make 62. A group section would add lines, so the
  // count also shows that there is none.
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines.front(), "61 component(s):");
  EXPECT_EQ(lines[60].rfind("- Resistor (id resistor-60),", 0), 0u) << lines[60];
  EXPECT_EQ(lines.back(), "... and 1 more component(s) not listed.");
}

}  // namespace
}  // namespace sparkbench
