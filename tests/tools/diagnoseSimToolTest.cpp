// sparkbench-sim --diagnose on the window's own export files: the findings a teacher reads are
// the ones the diagnostics dialog lists for the same circuit.
#include <gtest/gtest.h>

#include "lib/simulation/findings.hpp"
#include "lib/simulation/solver.hpp"
#include "support/fakePlatform.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::ToolRun;
using DiagnoseTool = testing::SimToolTest;

// Rebuilds the shape the tool prints, so whole arrays can be compared. Array order counts in that
// comparison, which means the order of the findings is tested too.
Json findingsToJson(const std::vector<Finding>& findings) {
  Json list = Json::array();
  for (const Finding& finding : findings) {
    list.push_back({{"id", finding.id},
                    {"severity", finding.severity},
                    {"message", finding.message},
                    {"componentIds", finding.componentIds}});
  }
  return list;
}

// Looks the component up by id and returns the id of its terminal number i. An unknown id and an
// index past the last terminal both throw std::out_of_range, so a mistake in the set-up stops the
// test.
const std::string& terminalOf(const CircuitStore& store, const std::string& id, std::size_t i) {
  for (const auto& component : *store.getState().components) {
    if (component->id == id) return component->terminals.at(i).id;
  }
  throw std::out_of_range(id);
}

// A learner's project of two circuits: the first holds a lone LED, the second (active) a battery
// and an LED but no resistor, and a resistor hanging from the battery by one lead.
struct LearnerProject {
  // Battery end 1 to LED end 0 and LED end 1 to battery end 0 close a loop without a resistor. The
  // loose resistor has its end 0 wired and its end 1 free.
  LearnerProject() {
    store.initProjects();
    store.addComponent("led", 200, 200);
    store.addCircuit("Second");
    const std::string battery = store.addComponent("battery", 200, 200);
    const std::string led = store.addComponent("led", 400, 200);
    store.addWire(terminalOf(store, battery, 1), terminalOf(store, led, 0));
    store.addWire(terminalOf(store, led, 1), terminalOf(store, battery, 0));
    const std::string loose = store.addComponent("resistor", 400, 320);
    store.addWire(terminalOf(store, loose, 0), terminalOf(store, battery, 0));
    active = store.getCircuit();
    ids = {battery, led, loose};
    // Saved after the last edit, so that what is saved has all three parts and their wires.
    store.saveActiveCircuit();
  }

  // Declared before the store, which is initialised from it: members are built in this order and
  // destroyed in reverse.
  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  Circuit active;
  std::vector<std::string> ids;
};

TEST_F(DiagnoseTool, ListsTheFindingsTheWindowShowsForTheActiveCircuit) {
  LearnerProject project;
  const std::optional<std::string> exported =
      project.store.exportProject(*project.store.getState().activeProjectId);
  ASSERT_TRUE(exported);
  const auto file = write("project.json", *exported);

  const ToolRun result = run({file.string(), "--diagnose"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json output = Json::parse(result.out);
  // The expected list comes from the library directly, applied to the circuit as it was in memory,
  // while the tool works from the exported text.
  const Json expected =
      findingsToJson(computeFindings(buildGraph(project.active), solveCircuit(project.active)));
  EXPECT_EQ(output.at("findings"), expected);
  std::vector<std::string> ids;
  for (const Json& finding : output.at("findings")) ids.push_back(finding.at("id"));
  // Spelled out by hand, because two empty or equally wrong lists would pass the comparison above.
  // The exact list also shows that the lone LED of the first circuit adds nothing: ids[2] is the
  // loose resistor and ids[1] the LED in the loop.
  const std::vector<std::string> expectedIds = {"partial-" + project.ids[2],
                                                "led-no-resistor-" + project.ids[1]};
  EXPECT_EQ(ids, expectedIds);

  // Without the option the report has no findings; with ticks they come from the last solve.
  const ToolRun plain = run({file.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(Json::parse(plain.out).contains("findings"));
  const ToolRun ticked = run({"--ticks", "3", "--diagnose", file.string()});
  ASSERT_EQ(ticked.status, 0) << ticked.err;
  // Three ticks leave the findings as they were, and the option works before the file name as well
  // as after it.
  EXPECT_EQ(Json::parse(ticked.out).at("findings"), expected);
}

// One wire joins both ends of a 5 V battery. Such a circuit cannot be solved, yet the tool exits
// with 0, because a diagnosis was still produced.
TEST_F(DiagnoseTool, ShortedBatteryWithTheSolversErrorFirstAndWrongCombinations) {
  const auto file = write("short.json", R"({"components": [
      {"id": "b1", "type": "battery", "x": 0, "y": 0, "rotation": 0, "properties": {"voltage": 5},
       "terminals": [{"id": "ta", "componentId": "b1", "x": -40, "y": 0, "nodeId": null},
                     {"id": "tb", "componentId": "b1", "x": 40, "y": 0, "nodeId": null}]}],
      "wires": [{"id": "w1", "fromTerminal": "ta", "toTerminal": "tb"}]})");
  const ToolRun result = run({"--diagnose", file.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The solver's finding names no component and must come before the one about the battery.
  const Json expected = Json::parse(R"([
      {"id": "solver-error", "severity": "error",
       "message": "Singular matrix — check for floating nodes or short circuits.",
       "componentIds": []},
      {"id": "short-b1", "severity": "error",
       "message": "Battery is short-circuited -- its two terminals are wired directly together.",
       "componentIds": ["b1"]}])");
  EXPECT_EQ(Json::parse(result.out).at("findings"), expected);

  const auto sketch = write("blink.ino", "void setup() {}\nvoid loop() {}\n");
  // A sketch has no circuit to diagnose, so the pair is refused with status 2 and a message naming
  // the option.
  const ToolRun wrong = run({"--sketch", sketch.string(), "--diagnose"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--diagnose"), std::string::npos) << wrong.err;
  // The option is a plain switch, so giving it a value is a usage error too.
  EXPECT_EQ(run({"--diagnose=yes", file.string()}).status, 2);
}

}  // namespace
}  // namespace sparkbench
