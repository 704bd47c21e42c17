// sparkbench-sim --verify: a teacher's challenge file judged on exported projects, with the same
// verdict as the library gives.
#include <gtest/gtest.h>

#include "lib/circuit/persistence.hpp"
#include "lib/simulation/challengeJson.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::slurp;
using testing::ToolRun;
using VerifyTool = testing::SimToolTest;

const std::string STUDENT = SPARKBENCH_SOURCE_DIR "/examples/button-led.json";
const std::string LED_LOOP = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";
const std::string CHALLENGE = SPARKBENCH_SOURCE_DIR "/examples/button-led-challenge.json";

// Picks the circuit by the active id, and gives an empty one if no id matches. The examples used
// here must therefore name a circuit they contain.
Circuit activeCircuitOf(const std::string& path) {
  const ReadResult<Json> document = parseJson(slurp(path));
  const ReadResult<ProjectExport> file = projectExportFromJson(*document.value);
  for (const ProjectCircuit& circuit : file.value->circuits) {
    if (circuit.id == file.value->activeCircuitId) return circuit.circuit;
  }
  return {};
}

// Runs the tool and the library on the same project and challenge and compares the two verdicts as
// JSON, then looks into single fields.
TEST_F(VerifyTool, GradesProjectsWithTheLibrarysVerdict) {
  // Parsed once in this process. The tool reads the same file for itself on each run.
  const Challenge challenge = *challengeFromDocument(*parseJson(slurp(CHALLENGE)).value).value;
  struct Case {
    const char* name;
    std::string project;
    bool passed;
  };
  const Case cases[] = {
      {"LED behind a pushbutton", STUDENT, true},
      {"LED always lit, no button", LED_LOOP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run({c.project, "--verify", CHALLENGE});
    // A failed challenge is a result, not an error, so both projects end with status 0.
    ASSERT_EQ(result.status, 0) << result.err;
    const Json output = Json::parse(result.out);
    EXPECT_TRUE(output.contains("solve"));
    const Json& verdict = output.at("challengeResult");
    EXPECT_EQ(verdict.at("passed"), c.passed);
    // The whole verdict is compared, so a difference in any check or measured value shows, not
    // just in the outcome.
    EXPECT_EQ(verdict,
              challengeResultToJson(verifyChallenge(activeCircuitOf(c.project), challenge)));
  }

  // The verdict in detail for the student's project: each check held.
  const Json verdict =
      Json::parse(run({"--verify=" + CHALLENGE, STUDENT}).out).at("challengeResult");
  // One check with the button held, one with it released.
  ASSERT_EQ(verdict.at("checkResults").size(), 2u);
  const Json& held = verdict["checkResults"][0];
  EXPECT_EQ(held.at("check").at("description"), "The LED lights while the button is held");
  EXPECT_EQ(held.at("resolvedAllRefs"), true);
  // With the button held, the loop carries what the plain LED loop does: 3.2 V over 230 ohms,
  // about 13.9 mA.
  EXPECT_NEAR(held.at("expectationResults")[0].at("actual").get<double>(), 3.2 / 230, 1e-9);
  // Released, the button opens the loop and no current is left.
  EXPECT_EQ(verdict["checkResults"][1].at("expectationResults")[0].at("actual"), 0);

  // Without a button nothing is found to press.
  const Json noButton =
      Json::parse(run({LED_LOOP, "--verify", CHALLENGE}).out).at("challengeResult");
  // The challenge refers to a button that this project lacks, so the reference stays unresolved
  // and the run still gives a verdict.
  EXPECT_EQ(noButton["checkResults"][0].at("resolvedAllRefs"), false);

  // Without --verify there is no verdict; a service answer saved as it came is a challenge file.
  EXPECT_FALSE(Json::parse(run({STUDENT}).out).contains("challengeResult"));
  // Wraps the challenge in an object under the key "challenge", the shape in which the answer
  // arrives.
  const auto answer = write("answer.json", writeJson({{"challenge", challengeToJson(challenge)}}));
  EXPECT_EQ(Json::parse(run({STUDENT, "--verify", answer.string()}).out)
                .at("challengeResult")
                .at("passed"),
            true);
}

// Unfinished parts beside the student's loop make the circuit as a whole unsolvable, yet the
// challenge must still be judged on the loop that works.
TEST_F(VerifyTool, ABoardAndAHalfBuiltCircuitBesideDoNotDarkenTheWorkingLoop) {
  // The student's working circuit, an ESP32 whose pins nobody drives during verification, and a
  // lone LED of a second circuit not wired yet.
  Circuit circuit = activeCircuitOf(STUDENT);
  // The parts are taken out into a vector, extended, and put back as a new list. Neither added
  // part gets a wire.
  std::vector<ComponentPtr> parts = componentsOf(circuit);
  parts.push_back(createComponent("board-extra", "esp32", 600, 400));
  parts.push_back(createComponent("led-extra", "led", 600, 600));
  circuit.components = makeComponentList(std::move(parts));
  Project project{"p", "Busy bench", {{"c", "Circuit 1", circuit}}, "c", 0};
  const auto file = write("busy.json", writeProjectExport(project));

  const Json output = Json::parse(run({file.string(), "--verify", CHALLENGE}).out);
  // The plain solve covers everything at once and fails on the loose parts. The verdict below
  // passes all the same.
  EXPECT_EQ(output.at("solve").at("converged"), false);
  const Json& verdict = output.at("challengeResult");
  EXPECT_EQ(verdict.at("passed"), true);
  EXPECT_NEAR(verdict["checkResults"][0]["expectationResults"][0].at("actual").get<double>(),
              3.2 / 230, 1e-9);
  // The key is there only when a reading comes from something that could not be solved, so a
  // measured current must not carry it.
  EXPECT_FALSE(verdict["checkResults"][0]["expectationResults"][0].contains("unsolved"));
  // Released, the button leaves the LED's loop open: it reads 0 and says why.
  const Json& released = verdict["checkResults"][1]["expectationResults"][0];
  // The zero is what the check wants, so it passes although nothing was solved. The "unsolved"
  // text keeps such a zero apart from a measured one.
  EXPECT_EQ(released.at("actual"), 0);
  EXPECT_EQ(released.at("passed"), true);
  EXPECT_EQ(released.at("unsolved"), std::string(SINGULAR_MATRIX_ERROR));
}

// A challenge file that cannot be used ends with status 3, as a bad project does, while wrong
// arguments end with 2.
TEST_F(VerifyTool, RefusesBadChallengeFilesAndArguments) {
  struct Case {
    const char* name;
    std::string content;
    std::string error;
  };
  // Built as text to go far over the limit of 50 checks.
  std::string thousandChecks = R"({"title": "t", "goal": "g", "checks": [)";
  for (int i = 0; i < 1000; ++i) {
    thousandChecks += R"({"description": "d", "switchSettings": [], "expectations": []},)";
  }
  // Each entry above ends in a comma, so an empty object closes the list and keeps the JSON valid.
  // That makes 1001 entries, and the reason must be their number, not the empty last one.
  thousandChecks += "{}]}";
  const Case cases[] = {
      {"not JSON", "{", "not valid JSON: the text ends too early at line 1, column 2"},
      {"a thousand checks", thousandChecks, "challenge.checks: more than 50 entries"},
      {"no checks", R"({"title": "t", "goal": "g"})",
       "challenge.checks: expected an array, missing"},
      {"threshold as text",
       R"({"title": "t", "goal": "g", "checks": [{"description": "d", "switchSettings": [],
           "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current",
           "comparator": ">", "thresholdAbs": "NaN", "description": "d"}]}]})",
       "challenge.checks[0].expectations[0].thresholdAbs: expected a finite number, found a "
       "string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same file.
    const auto path = write("challenge.json", c.content);
    const ToolRun result = run({STUDENT, "--verify", path.string()});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    // The path in the message is the challenge's, since the student's project is fine.
    EXPECT_EQ(result.err, "sparkbench-sim: " + path.string() + ": " + c.error + "\n");
  }

  const ToolRun missing = run({STUDENT, "--verify", (dir_ / "none.json").string()});
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("none.json: cannot open"), std::string::npos) << missing.err;

  // The file given as a sketch is really a project, but the error must be about the two options,
  // not its content.
  const ToolRun withSketch = run({"--sketch", STUDENT, "--verify", CHALLENGE});
  EXPECT_EQ(withSketch.status, 2);
  EXPECT_NE(withSketch.err.find("--verify cannot be given with --sketch"), std::string::npos);
  // A missing value and an empty one are both argument errors. An empty path must not get as far
  // as being opened, which would give 3.
  EXPECT_EQ(run({STUDENT, "--verify"}).status, 2);
  EXPECT_EQ(run({STUDENT, "--verify="}).status, 2);
}

}  // namespace
}  // namespace sparkbench
