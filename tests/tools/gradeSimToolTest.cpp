// sparkbench-sim grade: a teacher grades a folder of exports into one table, each file on its
// own row whatever the others hold.
#include <gtest/gtest.h>

#include "lib/records/circuitJson.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "tests/support/toolRun.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;
using testing::slurp;
using testing::ToolRun;
using GradeTool = testing::SimToolTest;

const std::string LED_LOOP = SPARKBENCH_SOURCE_DIR "/examples/led-loop.json";
const std::string BUTTON_CHALLENGE = SPARKBENCH_SOURCE_DIR "/examples/button-led-challenge.json";

// The led-loop example export under another name, its resistor set to `ohms`, or without it.
std::string ledLoopExport(const std::string& name, std::optional<double> ohms) {
  // Parsed anew on each call, so one variant's changes do not reach the next.
  Json project = Json::parse(slurp(LED_LOOP));
  project["name"] = name;
  Json& components = project["circuits"][0]["circuit"]["components"];
  for (auto it = components.begin(); it != components.end(); ++it) {
    if ((*it)["type"] != "resistor") continue;
    if (ohms) {
      (*it)["properties"]["resistance"] = *ohms;
    } else {
      // Erasing invalidates the iterator, so the loop has to end here. The wires are not touched
      // and still name the removed resistor's terminals.
      components.erase(it);
      break;
    }
  }
  return project.dump();
}

// A bare circuit: a battery, a resistor and an LED in a loop, as the window saves none.
std::string bareLedLoop() {
  // Written as a circuit without the project around it, so there is no name, and the project cell
  // of its row stays empty.
  CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
  b.wire(CircuitBuilder::end(led, 1), CircuitBuilder::end(battery, 0));
  return writeJson(circuitToJson(b.circuit()));
}

// A folder with one file for each kind of row: passing, failing, lacking a part, unreadable and
// bare. The leading letters match the order in which the table is expected to list them, and
// notes.txt must leave no trace in it.
class ClassFolder : public GradeTool {
 protected:
  void SetUp() override {
    // The base class sets up first, before its dir_ is used below.
    GradeTool::SetUp();
    std::filesystem::create_directories(dir_ / "class");
    // The quotes and the comma in the name force the CSV writer to quote the cell and double the
    // inner quotes.
    put("a-passes.json", ledLoopExport("Ada's \"first\" LED, done", 220));
    put("b-burnt-out.json", ledLoopExport("Ben", 100));  // over 30 mA: the LED burns out
    put("c-no-resistor.json", ledLoopExport("Cleo", std::nullopt));
    // Cut off after 23 characters, which is why the expected error points at column 24, one past
    // the end.
    put("d-broken.json", "{\"version\": 1, \"name\": ");
    put("e-bare.json", bareLedLoop());
    put("notes.txt", "not a circuit, and not .json");
  }
  void put(const std::string& name, const std::string& text) { write("class/" + name, text); }
  std::string folder() const { return (dir_ / "class").string(); }
};

TEST_F(ClassFolder, GradesEveryExportIntoOneCsvTable) {
  const ToolRun result = run({"grade", "--lesson", "basics:light-an-led", folder()});
  EXPECT_EQ(result.status, 3) << result.err;  // one file could not be read
  const std::string f = folder() + "/";
  // Every row has seven cells: file, project, passed, three checks and the reason. Ben's burnt-out
  // LED carries 0 µA, which is below 30 mA, so the third check says yes while the other two fail
  // the row. Without a resistor there is no current to show for it, hence n/a. The broken file
  // leaves its project and check cells empty but still gets a row with its reason.
  const std::string expected =
      "file,project,passed,The LED lights up,The resistor is in the loop with the LED,"
      "The LED's current stays below 30 mA,reason\r\n" +
      f + "a-passes.json,\"Ada's \"\"first\"\" LED, done\",yes,yes (13.91 mA),yes (13.91 mA)," +
      "yes (13.91 mA),\r\n" + f + "b-burnt-out.json,Ben,no,no (0 µA),no (0 µA),yes (0 µA),\r\n" +
      f +
      "c-no-resistor.json,Cleo,no,no (0 µA),no (n/a),yes (0 µA),the circuit has no Resistor\r\n" +
      f +
      "d-broken.json,,no,,,,\"not valid JSON: the text ends too early at line 1, column 24\"\r\n" +
      f + "e-bare.json,,yes,yes (13.91 mA),yes (13.91 mA),yes (13.91 mA),\r\n";
  EXPECT_EQ(result.out, expected);
}

TEST_F(ClassFolder, GradesIntoJsonWithTheSameRows) {
  const ToolRun result = run({"grade", "--json", "--lesson", "basics:light-an-led",
                              folder() + "/a-passes.json", folder() + "/d-broken.json"});
  // One unreadable file is enough for status 3, although the other one was graded.
  EXPECT_EQ(result.status, 3) << result.err;
  const Json rows = Json::parse(result.out).at("results");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("project"), "Ada's \"first\" LED, done");
  EXPECT_EQ(rows[0].at("graded"), true);
  EXPECT_EQ(rows[0].at("passed"), true);
  EXPECT_EQ(rows[0].at("checks").size(), 3u);
  EXPECT_EQ(rows[0].at("checks")[0].at("measures"), Json::array({"13.91 mA"}));
  // A file that could not be read is marked as not graded, which sets it apart from a circuit that
  // was graded and failed.
  EXPECT_EQ(rows[1].at("graded"), false);
  EXPECT_TRUE(rows[1].at("reason").get<std::string>().starts_with("not valid JSON"));

  // Every file readable: exit status 0, passed or not.
  EXPECT_EQ(run({"grade", "--verify", BUTTON_CHALLENGE, folder() + "/a-passes.json"}).status, 0);
}

// Usage errors end with status 2, where unreadable files give 3. Standard output must stay empty,
// so that a table redirected to a file does not fill up with messages.
TEST_F(GradeTool, RefusesWrongArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Naming neither lesson nor challenge and naming both get the same message. Some entries hold
  // just the start of the text, as the check looks for a substring.
  const Case cases[] = {
      {{"grade", LED_LOOP}, "grade needs one of --lesson or --verify"},
      {{"grade", "--lesson", "basics:light-an-led", "--verify", BUTTON_CHALLENGE, LED_LOOP},
       "grade needs one of --lesson or --verify"},
      {{"grade", "--lesson", "basics:light-an-led"}, "no file or folder given"},
      {{"grade", "--lesson", "basics:nothing", LED_LOOP}, "unknown lesson basics:nothing"},
      {{"grade", "--lesson", "basics:light-an-led", "--csv", "--json", LED_LOOP},
       "--csv cannot be given with --json"},
      {{"grade", "--verify", BUTTON_CHALLENGE, "--ticks", "5", LED_LOOP}, "--ticks needs --lesson"},
      {{"grade", "--lesson", "basics:light-an-led", "--ticks", "0", LED_LOOP}, "--ticks: expected"},
      {{"grade", "--frobnicate", LED_LOOP}, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    // Names the failing case in the test output, since all of them share the assertions below.
    SCOPED_TRACE(c.error);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

// A missing circuit costs its own row and the rest are still graded. A missing challenge leaves
// nothing to grade against, so it is reported on standard error instead.
TEST_F(GradeTool, AMissingFileOrChallengeIsNamed) {
  const ToolRun missing =
      run({"grade", "--lesson", "basics:light-an-led", LED_LOOP, (dir_ / "absent.json").string()});
  EXPECT_EQ(missing.status, 3);
  // Matched from the file name on, because the folder in front of it differs from run to run.
  EXPECT_NE(missing.out.find("absent.json,,no,,,,cannot open"), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("led-loop.json,LED loop,yes"), std::string::npos) << missing.out;

  const ToolRun noChallenge = run({"grade", "--verify", (dir_ / "none.json").string(), LED_LOOP});
  EXPECT_EQ(noChallenge.status, 3);
  EXPECT_NE(noChallenge.err.find("none.json: cannot open"), std::string::npos) << noChallenge.err;
}

}  // namespace
}  // namespace sparkbench
