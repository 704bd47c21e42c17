// sparkbench-sim --summary: the active circuit's summary, word for word what the window sends.
#include <gtest/gtest.h>

#include "lib/records/circuitJson.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::ToolRun;
using SummaryTool = testing::SimToolTest;

const std::string EXAMPLE = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";

// The option follows the file here and comes before it in the next test, and both orders work.
TEST_F(SummaryTool, AddsTheActiveCircuitsSummary) {
  const ToolRun result = run({EXAMPLE, "--summary"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json output = Json::parse(result.out);
  // The literals join into one string without a final newline. The loop closes at n0, which is why
  // the battery and the LED both name it, and why each of the three nodes lists two parts.
  EXPECT_EQ(output.at("circuitSummary"),
            "3 component(s):\n"
            "- Battery (id battery-1), value: 5 V, terminals on nodes: n0, n1\n"
            "- Resistor (id resistor-1), value: 220 \u03a9, terminals on nodes: n1, n2\n"
            "- LED (id led-1), value: red, terminals on nodes: n2, n0\n"
            "Nodes with more than one component attached (i.e. wired together):\n"
            "- n0: Battery (battery-1), LED (led-1)\n"
            "- n1: Battery (battery-1), Resistor (resistor-1)\n"
            "- n2: Resistor (resistor-1), LED (led-1)");
  // The other sections are still there.
  EXPECT_TRUE(output.contains("solve"));

  // Without the option the key is left out altogether, not set to null or an empty text.
  EXPECT_FALSE(Json::parse(run({EXAMPLE}).out).contains("circuitSummary"));
}

TEST_F(SummaryTool, EmptyCircuitAndWrongCombination) {
  // An empty canvas gets a sentence of its own instead of a list of zero parts.
  const auto empty = write("empty.json", R"({"components": [], "wires": []})");
  const ToolRun result = run({"--summary", empty.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Json::parse(result.out).at("circuitSummary"),
            "The circuit canvas is empty -- no components placed yet.");

  // The sketch itself is well formed, so the refusal is about the pair of options: a sketch run
  // has no circuit to summarise.
  const auto sketch = write("s.ino", "void setup() {}\nvoid loop() {}\n");
  const ToolRun refused = run({"--sketch", sketch.string(), "--summary"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--summary"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace sparkbench
