// Exports and bare circuits read as they stream in, their parts made into records entry by
// entry: the same records, or the same first error, as reading the whole parsed value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lib/circuit/persistence.hpp"
#include "lib/records/circuitStream.hpp"

namespace sparkbench {
namespace {

// What a reading gave, as text that compares whole: the error, or every circuit written out.
std::string outcome(const ReadResult<ProjectExport>& read) {
  // A failed read has no value to write out, so the error has to be returned before anything below
  // uses read.value.
  if (!read) return "error: " + read.error;
  std::string text = read.value->name + " active " + read.value->activeCircuitId + "\n";
  for (const ProjectCircuit& circuit : read.value->circuits) {
    text +=
        circuit.id + " " + circuit.name + " " + writeJson(circuitToJson(circuit.circuit)) + "\n";
  }
  return text;
}

std::string outcome(const ReadResult<Circuit>& read) {
  return read ? writeJson(circuitToJson(*read.value)) : "error: " + read.error;
}

// The second terminal leaves out nodeId and label and names another component, and the properties
// nest lists and objects. A reader that takes entries one by one must therefore find the brace
// that closes the part itself, not an inner one.
const std::string LED = R"({"id": "led-1", "type": "led", "x": 1.5, "y": 2, "rotation": 90,
    "terminals": [{"id": "ta", "x": 0, "y": 0, "nodeId": "n1", "label": "A"},
                  {"id": "tb", "componentId": "other", "x": 4, "y": 0}],
    "properties": {"color": "red", "nested": {"list": [1, [2, {"deep": null}]]}, "on": true}})";
// Only x has the wrong type, a string where a number belongs, so the error can come from one field
// alone.
const std::string BAD_X = R"({"id": "r", "type": "resistor", "x": "left", "y": 0})";
const std::string WIRE = R"({"id": "w1", "fromTerminal": "ta", "toTerminal": "tb"})";
const std::string BAD_WIRE = R"({"id": "w2", "fromTerminal": 7, "toTerminal": "tb"})";

// Both arguments are pasted in as raw JSON. Text in rest follows the circuits value directly, so
// it must bring its own leading comma.
std::string exportWith(const std::string& circuits, const std::string& rest = "") {
  return R"({"version": 2, "name": "P", "activeCircuitId": "c1", "circuits": )" + circuits + rest +
         "}";
}

// The id is pasted between quotes without escaping, so it must not contain quotes or backslashes.
std::string projectCircuit(const std::string& id, const std::string& circuit) {
  return R"({"id": ")" + id + R"(", "name": "N", "circuit": )" + circuit + "}";
}

// No expected text is written down for any case: the result of reading the whole parsed value is
// the expectation, and the streamed reading must equal it, error message included.
TEST(StreamedExport, ReadsAsTheParsedValueReads) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string good =
      R"({"components": [)" + LED + "," + LED + R"(], "wires": [)" + WIRE + "]}";
  // Every text must be well-formed JSON, because the loop stops at one that does not parse; the
  // faults lie only in the shape of the data. Several cases put the faults in an order that
  // differs from the order of reporting. With bad wires ahead of a bad part, a streaming reader
  // meets the wire first, yet must still name the part. With a repeated components key, BAD_X in
  // the first array must leave no error behind once the second array replaces it.
  const Case cases[] = {
      {"two circuits",
       exportWith("[" + projectCircuit("c1", good) + "," +
                  projectCircuit("c2", R"({"wires": [], "components": [], "extra": [1]})") + "]")},
      {"wires before components, both bad: the parts are named first",
       exportWith("[" +
                  projectCircuit("c1", R"({"wires": [)" + BAD_WIRE + R"(], "components": [)" + LED +
                                           "," + BAD_X + "]}") +
                  "]")},
      {"a bad wire", exportWith("[" +
                                projectCircuit("c1", R"({"components": [], "wires": [)" + WIRE +
                                                         "," + BAD_WIRE + "]}") +
                                "]")},
      {"a bad part in the second circuit and no active id: the id is named first",
       R"({"version": 2, "name": "P", "circuits": [)" + projectCircuit("c1", good) + "," +
           projectCircuit("c2", R"({"components": [)" + BAD_X + R"(], "wires": []})") + "]}"},
      {"a bad part before the circuit's missing name",
       exportWith(R"([{"id": "c1", "circuit": {"components": [)" + BAD_X + R"(], "wires": []}}])")},
      {"a part that is no object",
       exportWith("[" +
                  projectCircuit("c1", R"({"components": [)" + LED + R"(, 7], "wires": []})") +
                  "]")},
      {"a bad terminal",
       exportWith("[" + projectCircuit("c1", R"({"components": [{"id": "a", "type": "led", "x": 0,
           "y": 0, "terminals": [{"id": "t", "x": 0}]}], "wires": []})") +
                  "]")},
      {"a repeated components key: the last one counts",
       exportWith("[" +
                  projectCircuit("c1", R"({"components": [)" + BAD_X +
                                           R"(], "wires": [], "components": [)" + LED + "]}") +
                  "]")},
      {"a repeated components key that is no array",
       exportWith("[" +
                  projectCircuit(
                      "c1", R"({"components": [)" + LED + R"(], "wires": [], "components": "x"})") +
                  "]")},
      {"a repeated circuits key",
       exportWith("[" + projectCircuit("c1", R"({"components": [)" + BAD_X + R"(], "wires": []})") +
                      "," + projectCircuit("c2", good) + "]",
                  R"(, "circuits": [)" + projectCircuit("c1", good) + "]")},
      {"a circuit without wires",
       exportWith("[" + projectCircuit("c1", R"({"components": [)" + LED + "]}") + "]")},
      {"parts beside the circuits are not the export's",
       exportWith("[" + projectCircuit("c1", good) + "]",
                  R"(, "components": [)" + BAD_X + R"(], "wires": 3)")},
      {"no circuits", exportWith("[]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asserted, not just expected, since the lines below dereference the parsed value.
    const ReadResult<Json> parsed = parseJson(c.text);
    ASSERT_TRUE(parsed) << parsed.error;
    const std::string whole = outcome(projectExportFromJson(*parsed.value));
    EXPECT_EQ(outcome(readProjectExport(c.text)), whole);

    // A bare circuit reads its own parts the same way, whether streamed or whole.
    std::istringstream in(c.text);
    // Here the same text is read as if its top level were a circuit. Only the case with parts
    // beside its circuits has components there; the others come without that key, and both
    // readings must treat that alike.
    const ReadResult<StreamedDocument> streamed = readStreamedDocument(in);
    ASSERT_TRUE(streamed) << streamed.error;
    // Both readings get the same "circuit" label for the place being read, so that their messages
    // can match word for word.
    EXPECT_EQ(outcome(streamed.value->circuit(streamed.value->outline, "circuit")),
              outcome(circuitFromJson(*parsed.value, "circuit")));
  }
}

TEST(StreamedExport, TheOutlineHoldsNoParts) {
  const std::string text = exportWith("[" +
                                      projectCircuit("c1", R"({"components": [)" + LED + "," + LED +
                                                               R"(], "wires": [)" + WIRE + "]}") +
                                      "]");
  std::istringstream in(text);
  const ReadResult<StreamedDocument> streamed = readStreamedDocument(in);
  ASSERT_TRUE(streamed) << streamed.error;
  // A reference into the outline, valid only while streamed lives; the loop below hands this same
  // node back to the document.
  const Json& circuit = streamed.value->outline.at("circuits").at(0).at("circuit");
  // Both keys remain with empty arrays, so the outline still shows that the circuit had components
  // and wires although their entries were taken out.
  EXPECT_EQ(circuit, Json::parse(R"({"components": [], "wires": []})"));
  // The records are made once and can be read again.
  for (int i = 0; i < 2; ++i) {
    const ReadResult<Circuit> read = streamed.value->circuit(circuit, "circuits[0].circuit");
    ASSERT_TRUE(read) << read.error;
    // The outline's array is empty, so these two parts come from the records made during
    // streaming. Both entries carry the id "led-1", and neither is dropped as a duplicate.
    EXPECT_EQ(read.value->components->size(), 2u);
    EXPECT_EQ(read.value->wires->size(), 1u);
  }
}

}  // namespace
}  // namespace sparkbench
