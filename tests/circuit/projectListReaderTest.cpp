/*
 * Checks that two ways of reading a stored project list agree. The first test runs
 * readPlainProjectList and readStoredProjectsThroughJson on the same text and compares their
 * records through describeProjects, then holds readStoredProjects to the same result. The second
 * test feeds texts for which readPlainProjectList has to return nothing, and follows two of them
 * through readStoredProjects to see what is converted and what is set aside. Both build most of
 * their input with listOf, which wraps raw component text in a complete one-project list.
 */
#include <gtest/gtest.h>

#include "lib/circuit/persistence.hpp"
#include "lib/circuit/projectListReader.hpp"
#include "lib/records/catalogue.hpp"
#include "support/projectRecordsText.hpp"

namespace sparkbench {
namespace {

// Both arguments are pasted in as raw JSON, so each must be a whole array; this lets a case hold
// number spellings, repeated keys or bytes that a JSON library would not write. The result ends in
// 5}], which the second test relies on when it cuts characters off the end.
std::string listOf(const std::string& components, const std::string& wires = "[]") {
  return R"([{"id":"p","name":"P","circuits":[{"id":"c","name":"C","circuit":{"components":)" +
         components + R"(,"wires":)" + wires + R"(}}],"activeCircuitId":"c","updatedAt":5}])";
}

// Texts the quick reader takes must give exactly what the general reader gives.
TEST(ProjectListReader, GivesTheRecordsOfTheGeneralReader) {
  std::vector<ComponentPtr> parts = {createComponent("e", "esp32", 400, 400),
                                     createComponent("r", "resistor", 80.5, -40)};
  // 0.1 + 0.2 is 0.30000000000000004 as a double, so it changes if written with too few digits,
  // and -0.0 differs from 0 by its sign alone.
  Component odd = *createComponent("odd", "led", 0.1 + 0.2, -0.0);
  odd.rotation = 1e300;
  // The text is a raw string, so \n, \" and \t here are JSON escapes that Json::parse decodes.
  // 18446744073709551615 is the largest unsigned 64-bit integer and does not fit a signed one.
  odd.properties = Json::parse(R"({"resistance":220,"voltage":0.7,"closed":true,"code":"a\nb",
      "nested":{"list":[1,2.5,null,"x"]},"big":18446744073709551615,"neg":-3,"nan":null,
      "text":"quote\" back\\ tab\t ünïcode ⚡"})");
  parts.push_back(std::make_shared<const Component>(odd));
  std::vector<WirePtr> wires = {std::make_shared<const Wire>(Wire{"w\"", "a", "b"})};
  Project written{"p1", "Name \"quoted\"", {}, "c2", 1734567890123.0};
  written.circuits.push_back(
      ProjectCircuit{"c1", "One", Circuit{makeComponentList(parts), makeWireList(wires)}});
  written.circuits.push_back(ProjectCircuit{"c2", "Two", Circuit{}});

  // The numbers sit at the edges of their types: 9007199254740993 is 2^53 + 1, which a double
  // rounds to 9007199254740992, -9223372036854775808 is the smallest signed 64-bit integer and
  // 5e-324 the smallest positive double. For the repeated key "k" the expected outcome is whatever
  // the general reader makes of it.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"the program's own list", serializeProjects({written, written})},
      {"an empty list", " [ ] "},
      {"spaces and fields in another order",
       " [ {\"updatedAt\" : 1.5e3 ,\"activeCircuitId\":\"x\", \"circuits\" :[ "
       "{\"circuit\":{\"wires\""
       ":[{\"toTerminal\":\"b\",\"id\":\"w\",\"fromTerminal\":\"a\"}],\"components\":[]},"
       "\"name\":\"n\",\"id\":\"i\"}],\"name\":\"N\",\"id\":\"I\"}]\n"},
      {"terminals before their part's id, without componentId, nodeId or rotation",
       listOf(R"([{"terminals":[{"id":"t","x":1,"y":2},{"id":"u","x":-0,"y":-0.0,"nodeId":null,)"
              R"("label":null}],"type":"led","x":0,"y":0,"id":"late"}])")},
      {"numbers of every kind",
       listOf(R"([{"id":"n","type":"t","x":1E2,"y":-12.5e-3,"rotation":9007199254740993,)"
              R"("properties":{"a":-9223372036854775808,"b":0,"c":-0,"d":1.0,"e":5e-324,)"
              R"("f":18446744073709551615,"g":[-0,1.0],"h":{}}}])")},
      {"repeated property keys and null properties",
       listOf(R"([{"id":"a","type":"t","x":0,"y":0,"properties":{"k":1,"j":2,"k":"last"}},)"
              R"({"id":"b","type":"t","x":0,"y":0,"properties":null}])")},
      {"escapes", listOf(R"([{"id":"\"\\\/\b\f\n\r\t","type":"t","x":0,"y":0}])")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::optional<std::vector<Project>> quick = readPlainProjectList(text);
    StoredProjects general = readStoredProjectsThroughJson(text);
    // Stops the test here on failure, because quick is dereferenced below.
    ASSERT_TRUE(quick.has_value());
    // If the general reader had set something aside, the comparison would be against a shortened
    // list.
    EXPECT_FALSE(general.unreadable.has_value());
    EXPECT_EQ(testing::describeProjects(*quick), testing::describeProjects(general.projects));
    EXPECT_EQ(testing::describeProjects(readStoredProjects(text).projects),
              testing::describeProjects(general.projects));
  }
}

// Whatever the quick reader turns away is read the general way, with what cannot be read kept
// aside as before.
TEST(ProjectListReader, LeavesEverythingElseToTheGeneralReader) {
  // Dropping the last character removes the closing bracket, so another element can be appended;
  // dropping three leaves the text ending at "updatedAt": with no value.
  const std::string good = listOf("[]");
  const std::string legacy = R"({"id":"old","name":"Old","updatedAt":1,)"
                             R"("circuit":{"components":[],"wires":[]}})";
  // The number case is one below the smallest signed 64-bit integer. The \xff byte comes from an
  // ordinary literal, since a raw string would keep the backslash and letters as text.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"\\u escape", listOf(R"([{"id":"\u00e9","type":"t","x":0,"y":0}])")},
      {"a field the records do not have", listOf(R"([{"id":"a","type":"t","x":0,"y":0,"z":1}])")},
      {"a repeated field", listOf(R"([{"id":"a","id":"b","type":"t","x":0,"y":0}])")},
      {"a number too large for its kind", listOf(R"([{"id":"a","type":"t","x":0,"y":0,)"
                                                 R"("properties":{"n":-9223372036854775809}}])")},
      {"a byte order mark", "\xEF\xBB\xBF" + good},
      {"the single-circuit form", "[" + legacy + "]"},
      {"a project beside an unreadable one", good.substr(0, good.size() - 1) + ",{\"id\":3}]"},
      {"text after the list", good + "x"},
      {"a cut list", good.substr(0, good.size() - 3)},
      {"not UTF-8", listOf(R"([{"id":"a)" + std::string("\xff") + R"(","type":"t","x":0,"y":0}])")},
      {"nested too deeply", listOf(R"([{"id":"a","type":"t","x":0,"y":0,"properties":{"d":)" +
                                   std::string(600, '[') + std::string(600, ']') + "}}]")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readPlainProjectList(text).has_value());
  }
  // Two of them read through the general reader: the old form converted, the bad one aside.
  StoredProjects legacyList = readStoredProjects("[" + legacy + "]");
  ASSERT_EQ(legacyList.projects.size(), 1u);
  // The converted circuit's id is the project's id "old" followed by "-circuit-1".
  EXPECT_EQ(legacyList.projects[0].activeCircuitId, "old-circuit-1");
  EXPECT_FALSE(legacyList.unreadable.has_value());
  StoredProjects mixed = readStoredProjects(good.substr(0, good.size() - 1) + ",{\"id\":3}]");
  EXPECT_EQ(mixed.projects.size(), 1u);
  // What is set aside is itself a JSON array holding just the rejected element, while the good
  // project stays in the list.
  EXPECT_EQ(mixed.unreadable, "[{\"id\":3}]");
}

}  // namespace
}  // namespace sparkbench
