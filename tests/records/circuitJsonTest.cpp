/*
 * Checks the way from JSON text to circuit records and back, including what is tolerated and how
 * failures are worded. Text goes through parseJson, the resulting value through circuitFromJson or
 * componentFromJson, and records return through circuitToJson or componentToJson and writeJson.
 * Failures come back as a result that tests false and carries an error text, which the tests
 * compare word for word or by its beginning.
 */
#include <gtest/gtest.h>

#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

// Takes the value out without looking at the error, so it is only for text known to be valid JSON.
// Text that must fail goes to parseJson directly.
Json parse(const char* text) {
  return *parseJson(text).value;
}

TEST(CircuitJson, StoredFormRoundTripsWithUnknownValuesUnchanged) {
  const char* text = R"({
  "components": [
    {
      "id": "r1",
      "type": "resistor",
      "x": 120,
      "y": 80.5,
      "rotation": 90,
      "terminals": [
        {
          "id": "ta1",
          "componentId": "r1",
          "x": 120,
          "y": 40.5,
          "nodeId": null
        },
        {
          "id": "ta2",
          "componentId": "r1",
          "x": 120,
          "y": 120.5,
          "nodeId": null,
          "label": "B"
        }
      ],
      "properties": {
        "resistance": "not a number",
        "future": {
          "nested": [1, 2.5, true, null, "é"]
        },
        "tiny": 1e-300
      }
    }
  ],
  "wires": [
    {
      "id": "w1",
      "fromTerminal": "ta1",
      "toTerminal": "ta2"
    }
  ]
})";
  const auto circuit = circuitFromJson(parse(text));
  // The assertion ends the test here on failure, because the next lines dereference the value.
  ASSERT_TRUE(circuit) << circuit.error;
  const Component& resistor = *circuit.value->components->at(0);
  EXPECT_EQ(resistor.y, 80.5);
  EXPECT_EQ(resistor.terminals[1].label, "B");
  EXPECT_FALSE(resistor.terminals[0].label);
  // The text stays in the properties as it was read; only the numeric lookup falls back to the
  // default passed in, here 0.
  EXPECT_EQ(numberProperty(resistor, "resistance", 0), 0);  // not a number: the default

  // Compact and indented output both read back to the same value; the properties are as read.
  const Json written = circuitToJson(*circuit.value);
  EXPECT_EQ(written.at("components").at(0).at("properties"),
            parse(text)["components"][0]["properties"]);
  EXPECT_EQ(parse(writeJson(written).c_str()), written);
  EXPECT_EQ(parse(writeJson(written, 2).c_str()), written);
  // The nested array keeps nlohmann's layout of one element per line, which is the file's too
  // apart from the inline array above.
  EXPECT_NE(writeJson(written, 2).find("\"nodeId\": null\n"), std::string::npos);
}

TEST(CircuitJson, WritesNumbersTheWayPeopleReadThem) {
  struct Case {
    Json value;
    const char* expected;
  };
  // Whole doubles lose their fraction, where nlohmann's own dump would write 200.0, and negative
  // zero loses its sign. Other numbers keep the digits needed to read back the same double. NaN
  // and infinity have no JSON form and become null, and the invalid byte becomes the replacement
  // character U+FFFD instead of making the write fail.
  const Case cases[] = {
      {200.0, "200"},
      {-3.0, "-3"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {3.2 / 230, "0.01391304347826087"},
      {1e25, "1e+25"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {Json::array(), "[]"},
      {Json::object(), "{}"},
      {"quote \" and \n", "\"quote \\\" and \\n\""},
      {std::string("bad \xff byte"), "\"bad \xEF\xBF\xBD byte\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(writeJson(c.value), c.expected);
  }
  // Empty containers stay closed up on one line even when indenting.
  EXPECT_EQ(writeJson(parse(R"({"a":[1,{"b":2}],"c":{}})"), 2),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ],\n  \"c\": {}\n}");
}

TEST(CircuitJson, ToleratesMissingOptionalFields) {
  const auto component = componentFromJson(parse(R"({"id": "c", "type": "mystery", "x": 1, "y": 2,
                "terminals": [{"id": "t", "x": 0, "y": 0}]})"));
  ASSERT_TRUE(component) << component.error;
  EXPECT_EQ((*component.value)->rotation, 0);
  EXPECT_EQ((*component.value)->properties, Json::object());
  // The terminal names no owner in the text, so it takes the id of the component around it.
  EXPECT_EQ((*component.value)->terminals[0].componentId, "c");
}

TEST(CircuitJson, BadShapesGiveAnErrorNamingThePath) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The path leads to the innermost bad value, with list positions counted from 0, and the message
  // tells a missing field from one of the wrong type. Nothing is converted: the text "1" is
  // refused as x. The terminal with id 3 also lacks x and y, but only the id is reported.
  const Case cases[] = {
      {"[]", "circuit: expected an object, found an array"},
      {R"({"components": []})", "circuit.wires: expected an array, missing"},
      {R"({"components": {}, "wires": []})",
       "circuit.components: expected an array, found an object"},
      {R"({"components": [5], "wires": []})",
       "circuit.components[0]: expected an object, found a number"},
      {R"({"components": [{"id": "a", "type": "led", "x": "1", "y": 0}], "wires": []})",
       "circuit.components[0].x: expected a number, found a string"},
      {R"({"components": [{"id": "a", "type": "led", "x": 1, "y": 0, "terminals": [{"id": 3}]}],
           "wires": []})",
       "circuit.components[0].terminals[0].id: expected a string, found a number"},
      {R"({"components": [{"id": "a", "type": "led", "x": 1, "y": 0, "properties": []}],
           "wires": []})",
       "circuit.components[0].properties: expected an object, found an array"},
      {R"({"components": [], "wires": [{"id": "w", "fromTerminal": "a"}]})",
       "circuit.wires[0].toTerminal: expected a string, missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = circuitFromJson(parse(c.text));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, c.error);
  }
  // isCircuitData looks no deeper than the two lists: a number as a component passes here, though
  // circuitFromJson refuses one.
  EXPECT_TRUE(isCircuitData(parse(R"({"components": [1], "wires": []})")));
  EXPECT_FALSE(isCircuitData(parse(R"({"components": [], "wires": null})")));
}

TEST(CircuitJson, ParsingNeverThrows) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "not valid JSON: the text is empty"},
      {"{\"a\": ", "not valid JSON: the text ends too early at line 1, column 7"},
      {"{\n  \"a\": x\n}", "not valid JSON: unexpected text at line 2, column 8"},
      {"[1e999]", "a number is too large for this program"},
      {"{\"a\": \"\xc3\x28\"}", "not UTF-8 text"},
      {"\xed\xa0\x80", "not UTF-8 text"},  // a surrogate
      {"\xc0\xaf", "not UTF-8 text"},      // overlong
      {std::string(100000, '['), "JSON nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const auto result = parseJson(c.text);
    EXPECT_FALSE(result);
    // Only the beginning is compared, so a message may go on with further detail.
    EXPECT_EQ(result.error.substr(0, std::string(c.error).size()), c.error);
  }
  // The size check holds for a bare number too, not just inside a list.
  EXPECT_FALSE(parseJson("1e999"));
  EXPECT_TRUE(parseJson("\xEF\xBB\xBF{\"ok\": \"\xE2\x82\xAC\"}"));  // byte order mark, euro sign
  // 500 levels are still accepted, so the depth limit lies between this and the 100000 refused
  // above.
  EXPECT_TRUE(parseJson(std::string(500, '[') + std::string(500, ']')));
}

TEST(CircuitJson, CreatedPartsWriteTheStoredForm) {
  const auto board = createComponent("e", "esp32", 0, 0);
  const Json json = componentToJson(*board);
  EXPECT_EQ(json.at("terminals").at(0).at("label"), "D0");
  EXPECT_TRUE(json.at("terminals").at(0).at("nodeId").is_null());
  const auto battery = componentToJson(*createComponent("b", "battery", 0, 0));
  // A missing label is left out, while a missing node is written as null.
  EXPECT_FALSE(battery.at("terminals").at(0).contains("label"));
  std::vector<std::string> keys;
  for (const auto& item : battery.items()) keys.push_back(item.key());
  // The keys must come in this order, which relies on Json keeping insertion order; sorted keys
  // would put properties second.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "x", "y", "rotation", "terminals",
                                            "properties"}));
  const auto back = componentFromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back.value)->terminals, board->terminals);
  EXPECT_EQ((*back.value)->properties, board->properties);
}

}  // namespace
}  // namespace sparkbench
