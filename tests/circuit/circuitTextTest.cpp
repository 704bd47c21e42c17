/*
 * Holds two direct text writers to the output of the general JSON path: appendCircuitText against
 * writeJson of circuitToJson, and ProjectListWriter against serializeProjects. The first test
 * sends awkward strings, extreme numbers and an empty circuit through both ways. The second calls
 * one writer three times, so that whatever it keeps between calls may neither alter the text nor
 * hide an edit.
 */
#include <gtest/gtest.h>

#include "lib/circuit/circuitText.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

// The fast writer must give exactly the text of the general one, or stored files would change
// depending on which path wrote them.
TEST(CircuitText, MatchesTheGeneralWriter) {
  Component odd;
  odd.id = "quote\" back\\ tab\t nl\n ctl\x01 del\x7f";
  odd.type = "ünïcode ⚡";
  odd.x = 0.1 + 0.2;
  odd.y = -0.0;
  odd.rotation = 1e300;
  odd.terminals.push_back(Terminal{"t1", "c", 1e21, -5e-324, std::string("n0"), std::string("D0")});
  // The first terminal fills both trailing optional fields and this one leaves them empty, so both
  // shapes are compared. 12345678901234567 lies above 2^53, where doubles are 2 apart, and is held
  // as 12345678901234568.
  odd.terminals.push_back(Terminal{"bad\xff utf8", "c", 12345678901234567.0, 2.5, {}, {}});
  odd.properties = Json::parse(R"({"resistance":220,"voltage":0.7,"closed":true,"code":"a\nb",
      "nested":{"list":[1,2.5,null,"x"]},"big":18446744073709551615,"neg":-3,"nan":null})");
  Component notAnObject = odd;
  notAnObject.properties = Json::array({1});
  std::vector<ComponentPtr> components = {
      std::make_shared<const Component>(odd), std::make_shared<const Component>(notAnObject),
      createComponent("e", "esp32", 400, 400), createComponent("r", "resistor", 80, 40)};
  std::vector<WirePtr> wires = {std::make_shared<const Wire>(Wire{"w\"", "a", "b"})};
  Circuit circuit{makeComponentList(components), makeWireList(wires)};
  std::string fast;
  appendCircuitText(circuit, fast);
  EXPECT_EQ(fast, writeJson(circuitToJson(circuit)));

  std::string empty;
  appendCircuitText(Circuit{}, empty);
  EXPECT_EQ(empty, R"({"components":[],"wires":[]})");
}

TEST(CircuitText, ProjectListReusesUnchangedCircuitsAndSeesChangedOnes) {
  Circuit one{makeComponentList({createComponent("a", "led", 0, 0)}), makeWireList({})};
  Project project{"p",
                  "Name \"quoted\"",
                  {{"c1", "One", one}, {"c2", "Two", Circuit{}}},
                  "c1",
                  1700000000123.5};
  ProjectListWriter writer;
  std::string first = writer.write({project});
  EXPECT_EQ(first, serializeProjects({project}));
  Json parsed = Json::parse(first);
  EXPECT_EQ(parsed[0]["circuits"][0]["circuit"], Json::parse(writeJson(circuitToJson(one))));
  EXPECT_EQ(writer.write({project}), first);

  // The component's id and the project's other fields stay as they were; x going from 0 to 40
  // inside a new list is the sole sign that text kept for this circuit no longer fits.
  project.circuits[0].circuit.components = makeComponentList({createComponent("a", "led", 40, 0)});
  std::string second = writer.write({project});
  EXPECT_NE(second, first);
  EXPECT_EQ(second, serializeProjects({project}));
}

}  // namespace
}  // namespace sparkbench
