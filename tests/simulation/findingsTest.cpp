// The diagnostics rules on small circuits: each rule's finding with its exact text, the rule
// order, and what each rule leaves alone.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "lib/simulation/findings.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

// Both failedSolve and solverError use this one string, so the error fed in and the error expected
// back can't drift apart when the solver's wording changes.
const std::string SINGULAR(SINGULAR_MATRIX_ERROR);

// Makes a failed result by hand, without running the solver, so a case can pair the singular error
// with any list of broken parts, even ids that its circuit doesn't hold.
SolveResult failedSolve(std::vector<std::string> broken = {}) {
  SolveResult result;
  result.converged = false;
  result.error = SINGULAR;
  result.brokenComponentIds = std::move(broken);
  return result;
}

// Leaves converged and error at their defaults, which the rules take as a solve without an error:
// the cases using this expect no solver-error finding, only those for the broken parts.
SolveResult solvedWithBroken(std::vector<std::string> broken) {
  SolveResult result;
  result.brokenComponentIds = std::move(broken);
  return result;
}

// The id list is empty because the failure belongs to the circuit as a whole and not to one part.
Finding solverError() {
  return {"solver-error", "error", SINGULAR, {}};
}

// The four values are the finding's id, severity, message and the ids of the parts concerned. The
// part's id goes into both the first and the last, while its type only shapes the label in the
// text.
Finding unwired(const std::string& id, const std::string& type) {
  return {"unwired-" + id, "info", componentLabel(type) + " isn't wired to anything yet.", {id}};
}

// The list goes into the text as given: "one lead" for a two-terminal part, or the names of the
// free pins, separated by commas, for a board.
Finding partial(const std::string& id, const std::string& type, const std::string& list) {
  return {"partial-" + id,
          "warning",
          componentLabel(type) + " has an unconnected terminal (" + list + " not wired).",
          {id}};
}

Finding shorted(const std::string& id, const std::string& type) {
  return {"short-" + id,
          "error",
          componentLabel(type) +
              " is short-circuited -- its two terminals are wired directly together.",
          {id}};
}

// Takes no type, since this rule is about LEDs only and its text starts with a fixed label.
Finding ledWithoutResistor(const std::string& id) {
  return {"led-no-resistor-" + id,
          "warning",
          "LED has no current-limiting resistor directly in series with it -- this usually draws "
          "excessive current.",
          {id}};
}

// Expected when no part can drive the circuit. Like the solver's finding it names no part, so its
// id has no suffix.
const Finding NO_POWER_SOURCE{"no-power-source",
                              "info",
                              "This circuit has no power source (battery, solar cell, current "
                              "source, or ESP32) yet, so nothing will be driven.",
                              {}};

// Battery, resistor and LED in a loop, the resistor alone on the LED's anode node.
void ledLoop(PartsBuilder& b, double ohms) {
  // The builder numbers parts in the order they are added, across all types, so here the ids are
  // battery-1, resistor-2 and led-3. Cases that call this helper spell out "resistor-2", so the
  // order of these three lines matters.
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor", {{"resistance", ohms}});
  const auto led = b.add("led");
  // Terminal 1 is the battery's + side and terminal 0 the LED's anode, so the LED conducts in this
  // loop. Swapping the LED's terminals would turn it into the reversed LED tested further down.
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  b.wire(led, 1, battery, 0);
}

// One row of a table test. The rows fill it by position, so a new field in the middle would shift
// the values in each of them.
struct Case {
  std::string name;
  std::function<void(PartsBuilder&)> build;
  // An empty value and a default result are different inputs: {} in a row means that no solve was
  // given, while SolveResult{} passes a result that carries no error.
  std::optional<SolveResult> solve;
  // The complete list in order, not a sample: a finding too many fails the case just like a
  // missing one.
  std::vector<Finding> expected;
};

void expectFindings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh builder for each case starts the numbering again at 1, which the ids written out in
    // the rows rely on.
    PartsBuilder b;
    c.build(b);
    const Graph graph = buildGraph(b.circuit());
    // Picks the overload: without a solve the rules have only the graph to go by, so findings
    // about solver errors and broken parts can't come up.
    const auto findings = c.solve ? computeFindings(graph, *c.solve) : computeFindings(graph);
    EXPECT_EQ(findings, c.expected);
  }
}

// Apart from the empty circuit, these cases pass no solve, so they show what follows from the
// wiring and the part types alone. The empty circuit gives no findings, not even the one about a
// missing power source.
TEST(Findings, WiringAndPowerRules) {
  expectFindings({
      {"empty circuit", [](PartsBuilder&) {}, SolveResult{}, {}},
      {"lone battery",
       [](PartsBuilder& b) { b.add("battery"); },
       {},
       {unwired("battery-1", "battery")}},
      {"only a board counts as powered",
       [](PartsBuilder& b) { b.add("esp32"); },
       {},
       {unwired("esp32-1", "esp32")}},
      {"lone LED: no source, unwired, no resistor finding",
       [](PartsBuilder& b) { b.add("led"); },
       {},
       {NO_POWER_SOURCE, unwired("led-1", "led")}},
      {"half-wired resistor on a battery",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         // Joins one lead of each part and leaves battery terminal 0 and resistor terminal 1 alone
         // on their nodes, so both parts get the partial finding, in the order they were added.
         b.wire(battery, 1, resistor, 0);
       },
       {},
       {partial("battery-1", "battery", "one lead"),
        partial("resistor-2", "resistor", "one lead")}},
      {"a part wired to itself counts as connected",
       [](PartsBuilder& b) {
         const auto resistor = b.add("resistor");
         // Each terminal now shares its node with another one, which is all the wiring rule asks,
         // even though both belong to the same part. The short rule doesn't report a resistor
         // wired this way.
         b.wire(resistor, 0, resistor, 1);
       },
       {},
       {NO_POWER_SOURCE}},
      {"board with only D13 and GND wired lists every other pin in order",
       [](PartsBuilder& b) {
         const auto board = b.add("esp32");
         const auto resistor = b.add("resistor");
         // Board pins are looked up by name, not by number. With D13 and GND used, 28 names remain
         // in the expected text, in the board's own order and not sorted. The resistor has both
         // ends wired and the board counts as a source, so nothing else is reported.
         b.wire(b.pin(board, "D13"), b.terminal(resistor, 0));
         b.wire(b.terminal(resistor, 1), b.pin(board, "GND"));
       },
       {},
       {partial("esp32-1", "esp32",
                "D0, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, SCL, SDA, A0, A1, A2, A3, "
                "A4, A5, A6, A7, VIN, 5V, 3V3, RST, AREF")}},
      {"current source alone is a power source",
       [](PartsBuilder& b) { b.add("currentsource"); },
       {},
       {unwired("currentsource-1", "currentsource")}},
  });
}

// The short rule and the LED resistor rule both look at which terminals share a node, so most
// cases here need no solve result.
TEST(Findings, ShortsAndSeriesResistors) {
  expectFindings({
      {"battery wired across itself, the solver's error first",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         // Puts both battery terminals on one node. The result is passed in ready-made, so the
         // case fixes only the order: the solver's error, then the short that explains it.
         b.wire(battery, 0, battery, 1);
       },
       failedSolve(),
       {solverError(), shorted("battery-1", "battery")}},
      {"solar cell bridged by a closed switch is no short",
       [](PartsBuilder& b) {
         const auto cell = b.add("solarcell");
         const auto sw = b.add("switch");
         b.wire(cell, 0, sw, 0);
         // The cell's terminals stay on two separate nodes, each shared with one end of the
         // switch. The rule asks for a direct wire between them, so a path through another part
         // doesn't count.
         b.wire(sw, 1, cell, 1);
       },
       {},
       {}},
      {"LED straight across a battery",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         const auto led = b.add("led");
         // Each LED lead shares its node with the battery alone, so no resistor is found on either
         // side.
         b.wire(battery, 1, led, 0);
         b.wire(led, 1, battery, 0);
       },
       {},
       {ledWithoutResistor("led-2")}},
      {"LED with its 220 ohm resistor",
       [](PartsBuilder& b) { ledLoop(b, 220); },
       SolveResult{},
       {}},
      {"a resistor shared with a third terminal does not limit the LED",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto led = b.add("led");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, led, 0);
         b.wire(led, 0, battery, 0);  // anode node: resistor, LED and battery
         // This wire also brings the LED's cathode onto the node of its anode, which then holds
         // four terminals. The expected list still has only the resistor finding and no short for
         // the LED.
         b.wire(led, 1, battery, 0);
       },
       {},
       {ledWithoutResistor("led-3")}},
      {"a series resistor of another LED on its node is enough",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         const auto first = b.add("led");
         const auto resistor = b.add("resistor");
         const auto second = b.add("led");
         b.wire(battery, 1, first, 0);
         b.wire(first, 1, resistor, 0);  // alone with the first LED: in the series set
         // The resistor qualifies through its other end, where it is alone with the first LED.
         // Once it qualifies, the second LED is satisfied by having it on its node, although that
         // node holds more terminals. Compare the case above, where the resistor is alone with no
         // LED and the finding appears.
         b.wire(resistor, 1, second, 0);
         b.wire(resistor, 1, battery, 0);  // the second LED's node also holds the battery
         b.wire(second, 1, battery, 0);
       },
       {},
       {}},
  });
}

// The list of broken parts comes from the result passed in, while the value in the text is read
// from the part in the graph. That is why the last case, whose "resistor-9" isn't in its empty
// circuit, expects the solver's error and nothing about that id.
TEST(Findings, BrokenParts) {
  expectFindings({
      {"1 kOhm in series with an LED shows the LED range",
       [](PartsBuilder& b) { ledLoop(b, 1000); },
       failedSolve({"resistor-2"}),
       {solverError(),
        {"broken-resistance-resistor-2",
         "warning",
         "Resistor is out of its valid resistance range at 1 kΩ (valid range: 110 Ω–400 Ω) and "
         "is being treated as an open circuit.",
         {"resistor-2"}}}},
      {"photoresistor at 10 ohm",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         // A photoresistor is judged by its own range: 10 Ω is below its lower limit of 50 Ω. The
         // result has no error, so the broken part is the only finding.
         const auto sensor = b.add("photoresistor", {{"resistance", 10}});
         b.wire(battery, 1, sensor, 0);
         b.wire(sensor, 1, battery, 0);
       },
       solvedWithBroken({"photoresistor-2"}),
       {{"broken-resistance-photoresistor-2",
         "warning",
         "Photoresistor is out of its valid resistance range at 10 Ω (valid range: 50 Ω–1 MΩ) "
         "and is being treated as an open circuit.",
         {"photoresistor-2"}}}},
      {"a part without a range and without a resistance",
       [](PartsBuilder& b) {
         const auto battery = b.add("battery");
         // A null resistance has to show as 0 Ω, and a part type without a range must leave out
         // the bracketed "valid range" instead of printing an empty one.
         const auto meter = b.add("ammeter", {{"resistance", nullptr}});
         b.wire(battery, 1, meter, 0);
         b.wire(meter, 1, battery, 0);
       },
       solvedWithBroken({"ammeter-2"}),
       {{"broken-resistance-ammeter-2",
         "warning",
         "Ammeter is out of its valid resistance range at 0 Ω and is being treated as an open "
         "circuit.",
         {"ammeter-2"}}}},
      {"an empty circuit still shows what the solve result carries",
       [](PartsBuilder&) {},
       failedSolve({"resistor-9"}),
       {solverError()}},
  });
}

// Parts are added in an order that differs from the order of the rules, so a list sorted by part
// would fail. The LED comes first in the circuit and last in the findings.
TEST(Findings, RuleOrderDoesNotFollowComponentOrder) {
  PartsBuilder b;
  const auto led = b.add("led");  // across the battery below: no resistor
  const auto battery = b.add("battery");
  b.wire(battery, 1, led, 0);
  b.wire(led, 1, battery, 0);
  const auto cell = b.add("solarcell");  // shorted
  b.wire(cell, 0, cell, 1);
  const auto loose = b.add("resistor");  // one end on the battery
  // The LED's cathode node now holds three terminals: LED, battery and this resistor. The resistor
  // is therefore not alone with the LED and doesn't count as its series resistor, so the LED's
  // finding stays.
  b.wire(loose, 0, battery, 0);
  const auto hot = b.add("lightbulb", {{"resistance", 5000}});  // broken, wired nowhere
  const auto stray = b.add("resistor", {{"resistance", 0}});    // broken, wired nowhere

  // The broken ids are given in another order than the parts were added: stray comes before hot
  // here, and after it in the circuit. The broken findings keep the order of this list, while the
  // unwired ones follow the circuit. "gone-7" matches no part and must be passed over without a
  // finding.
  const auto findings =
      computeFindings(buildGraph(b.circuit()), failedSolve({stray, "gone-7", hot}));
  std::vector<std::string> ids;
  for (const Finding& finding : findings) ids.push_back(finding.id);
  const std::vector<std::string> expected = {
      "solver-error",
      "broken-resistance-" + stray,
      "broken-resistance-" + hot,
      "partial-" + loose,
      "unwired-" + hot,
      "unwired-" + stray,
      "short-" + cell,
      "led-no-resistor-" + led,
  };
  EXPECT_EQ(ids, expected);
}

// Runs the real solver on the circuit that the table above tests with a ready-made failure. If the
// solver stopped reporting this error for a shorted battery, the made-up results would no longer
// stand for real ones, and this test would show it.
TEST(Findings, RealSolverErrorOfAShortedBatteryComesFirst) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  b.wire(battery, 0, battery, 1);
  const Circuit circuit = b.circuit();
  const auto findings = computeFindings(buildGraph(circuit), solveCircuit(circuit));
  const std::vector<Finding> expected = {solverError(), shorted("battery-1", "battery")};
  EXPECT_EQ(findings, expected);
}

TEST(Findings, HandMadeGraphsAreJudgedByTheirNodeIds) {
  // A terminal without a node id is alone; unusual ids still join the terminals that share them;
  // a node count larger than the terminals is not trusted.
  PartsBuilder b;
  // The builder serves only as a source of complete parts here. No wires are added, as the node
  // ids are set by hand below.
  const auto battery = b.add("battery");
  const auto resistor = b.add("resistor");
  Graph graph;
  // Far more than the four terminals in this graph. Code that reserved memory by this count would
  // fail here, so the rules have to go by the terminals themselves.
  graph.nodeCount = 1'000'000'000'000;
  for (const auto* id : {&battery, &resistor}) {
    // A copy is needed because the graph holds its parts as pointers to const, so the node ids
    // must be set before the part goes in.
    Component copy = b.component(*id);
    // Not a number, so the rules have to compare node ids as text and can't use them as an index.
    copy.terminals[0].nodeId = "joined";
    // Both parts have a terminal without an id. If missing ids counted as equal, these two would
    // look joined and neither part would get its partial finding.
    copy.terminals[1].nodeId = std::nullopt;
    graph.components.push_back(std::make_shared<const Component>(std::move(copy)));
  }
  const std::vector<Finding> expected = {partial(battery, "battery", "one lead"),
                                         partial(resistor, "resistor", "one lead")};
  EXPECT_EQ(computeFindings(graph), expected);
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// The findings of a circuit as the dialog computes them: with its own solve.
std::vector<Finding> findingsOf(const Circuit& circuit) {
  return computeFindings(buildGraph(circuit), solveCircuit(circuit));
}

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged.
// A null result means that no finding has this id; passing a temporary vector would leave the
// pointer dangling.
const Finding* findingWithId(const std::vector<Finding>& findings, const std::string& id) {
  for (const Finding& finding : findings) {
    if (finding.id == id) return &finding;
  }
  return nullptr;
}

// Unlike the tables above, these cases run the real solver and look up a single finding by id, so
// further findings in the same circuit don't fail them.
TEST(Findings, CommonMistakesAreExplained) {
  struct Case {
    const char* name;
    // Returns the circuit and hands back the id of the part to be judged through its argument, so
    // it must run before that id is used.
    std::function<Circuit(std::string& part)> build;
    std::string id;  // the finding's id before the part's id; empty: no such finding at all
    std::string severity;
    std::string message;
  };
  const Case cases[] = {
      {"a reversed LED in a loop",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         part = b.add("led");
         b.wire(battery, 1, resistor, 0);
         // Terminal 1, the cathode, faces the battery's + side here; this swap is the whole
         // mistake.
         b.wire(resistor, 1, part, 1);
         b.wire(part, 0, battery, 0);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED is connected the wrong way round: its + side (green) must face the battery's +"},
      {"an open switch in the loop",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto led = b.add("led");
         // The finding belongs to the switch, so its id is the one handed back, while the text
         // also names the LED that stays dark.
         part = b.add("switch", {{"closed", false}});
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, led, 0);
         b.wire(led, 1, part, 0);
         b.wire(part, 1, battery, 0);
         return b.circuit();
       },
       "open-switch-", "info",
       "Switch is open, so no current flows through LED \u2014 close it to light the LED"},
      {"three red LEDs on 5 V",
       [](std::string& part) {
         PartsBuilder b;
         // The battery is the part reported. Three LEDs needing about 5.4 V means about 1.8 V
         // each: two in series would need 3.6 V and fit into 5 V, the third goes beyond it.
         part = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto a = b.add("led");
         const auto c = b.add("led");
         const auto d = b.add("led");
         b.wire(part, 1, resistor, 0);
         b.wire(resistor, 1, a, 0);
         b.wire(a, 1, c, 0);
         b.wire(c, 1, d, 0);
         b.wire(d, 1, part, 0);
         return b.circuit();
       },
       "supply-too-low-", "warning", "the LEDs in series need about 5.4 V; the battery gives 5 V"},
      {"three red LEDs on 5 V, one of them measured",
       [](std::string& part) {
         PartsBuilder b;
         part = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto meter = b.add("ammeter");
         const auto a = b.add("led");
         const auto c = b.add("led");
         const auto d = b.add("led");
         const auto volts = b.add("voltmeter");
         b.wire(part, 1, resistor, 0);
         // The ammeter adds a node to the chain but needs no voltage worth counting, so the
         // expected text is the same as without it.
         b.wire(resistor, 1, meter, 0);
         b.wire(meter, 1, a, 0);
         b.wire(a, 1, c, 0);
         b.wire(c, 1, d, 0);
         b.wire(d, 1, part, 0);
         // The voltmeter puts a third terminal on both nodes of the middle LED. The three LEDs
         // must still be seen as one series chain, or the sum of 5.4 V would not come out.
         b.wire(volts, 0, c, 0);
         b.wire(volts, 1, c, 1);
         return b.circuit();
       },
       "supply-too-low-", "warning", "the LEDs in series need about 5.4 V; the battery gives 5 V"},
      {"a voltmeter across the series resistor",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         part = b.add("led");
         const auto meter = b.add("voltmeter");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, part, 0);
         b.wire(part, 1, battery, 0);
         // With the meter, the node between resistor and LED holds three terminals. A voltmeter
         // must not count as a branch there, or the LED would wrongly seem to lack its resistor; a
         // battery lead as third terminal does count, as tested above.
         b.wire(meter, 0, resistor, 0);
         b.wire(meter, 1, resistor, 1);
         return b.circuit();
       },
       "", "", ""},
      {"an ammeter between the LED and its resistor",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto meter = b.add("ammeter");
         part = b.add("led");
         b.wire(battery, 1, resistor, 0);
         // Resistor and LED no longer share a node, so the rule has to look through the ammeter as
         // if it were a wire.
         b.wire(resistor, 1, meter, 0);
         b.wire(meter, 1, part, 0);
         b.wire(part, 1, battery, 0);
         return b.circuit();
       },
       "", "", ""},
      {"an ammeter between the LED's cathode and the resistor",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         part = b.add("led");
         const auto meter = b.add("ammeter");
         const auto resistor = b.add("resistor");
         b.wire(battery, 1, part, 0);
         // The same with the resistor after the LED: the search through the ammeter has to work
         // from the cathode too.
         b.wire(part, 1, meter, 0);
         b.wire(meter, 1, resistor, 0);
         b.wire(resistor, 1, battery, 0);
         return b.circuit();
       },
       "", "", ""},
      {"an ammeter across the series resistor, shorting it",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         part = b.add("led");
         const auto meter = b.add("ammeter");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, part, 0);
         b.wire(part, 1, battery, 0);
         // Looking through the ammeter as a wire also means that it bypasses the resistor here:
         // both resistor ends fall together, so it limits nothing and the LED's finding must
         // appear.
         b.wire(meter, 0, resistor, 0);
         b.wire(meter, 1, resistor, 1);
         return b.circuit();
       },
       "led-no-resistor-", "warning",
       "LED has no current-limiting resistor directly in series with it -- this usually draws "
       "excessive current."},
      {"a reversed LED behind an ammeter",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         const auto meter = b.add("ammeter");
         part = b.add("led");
         b.wire(battery, 1, resistor, 0);
         // The ammeter is turned round as well, with terminal 1 towards the battery's + side. Its
         // direction must not affect how the LED's is judged.
         b.wire(resistor, 1, meter, 1);
         b.wire(meter, 0, part, 1);
         b.wire(part, 0, battery, 0);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED is connected the wrong way round: its + side (green) must face the battery's +"},
      {"a reversed LED in a loop that an open switch keeps from solving",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         part = b.add("led");
         // With this switch open no current can flow round the loop, so the LED's direction has to
         // be found from the wiring and not from a solved current.
         const auto open = b.add("switch", {{"closed", false}});
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, part, 1);
         b.wire(part, 0, open, 0);
         b.wire(open, 1, battery, 0);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED is connected the wrong way round: its + side (green) must face the battery's +"},
      {"a reversed LED in a loop with a second LED hanging from one lead",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         const auto resistor = b.add("resistor");
         part = b.add("led");
         const auto loose = b.add("led");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, part, 1);
         b.wire(part, 0, battery, 0);
         // The second LED hangs on the node between resistor and reversed LED with its other lead
         // free. It also changes the text: with two LEDs in the circuit the label gets a number,
         // "LED 1", which counts LEDs only, although the id counts all parts.
         b.wire(loose, 0, resistor, 1);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED 1 is connected the wrong way round: its + side (green) must face the battery's +"},
      {"a reversed LED beside a broken series resistor",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery");
         // 1000 Ω is outside the 110 Ω–400 Ω shown for a resistor in series with an LED, so it is
         // treated as an open circuit. The reversed LED must be reported all the same.
         const auto resistor = b.add("resistor", {{"resistance", 1000}});
         part = b.add("led");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, part, 1);
         b.wire(part, 0, battery, 0);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED is connected the wrong way round: its + side (green) must face the battery's +"},
      {"the second of two reversed LEDs in series",
       [](std::string& part) {
         PartsBuilder b;
         const auto battery = b.add("battery", {{"voltage", 9}});
         const auto resistor = b.add("resistor");
         const auto first = b.add("led");
         // The fourth part but the second LED, so the finding's id ends in led-4 while its text
         // says "LED 2".
         part = b.add("led");
         b.wire(battery, 1, resistor, 0);
         b.wire(resistor, 1, first, 1);
         b.wire(first, 0, part, 1);
         b.wire(part, 0, battery, 0);
         return b.circuit();
       },
       "reversed-", "warning",
       "LED 2 is connected the wrong way round: its + side (green) must face the battery's +"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string part;
    // Kept in a variable because the pointers found below lead into it.
    const std::vector<Finding> findings = findingsOf(c.build(part));
    // With an empty id the case passes when the LED has no resistor finding; severity and message
    // are not looked at, and other findings are allowed.
    if (c.id.empty()) {
      EXPECT_EQ(findingWithId(findings, "led-no-resistor-" + part), nullptr);
      continue;
    }
    const Finding* finding = findingWithId(findings, c.id + part);
    // Must be an assertion that stops, since the next lines read through the pointer. It leaves
    // the whole test, so the cases after a missing finding don't run.
    ASSERT_NE(finding, nullptr);
    EXPECT_EQ(finding->severity, c.severity);
    EXPECT_EQ(finding->message, c.message);
    // A cause of a singular solve is listed before the solver's own finding.
    if (const Finding* solver = findingWithId(findings, "solver-error")) {
      // Both pointers lead into the same vector, so taking away its start gives each finding's
      // position in the list.
      EXPECT_LT(finding - findings.data(), solver - findings.data());
    }
  }
}

// Switches the learner left open, however many: each is named with the LED it keeps dark, also
// when an LED needs two of them closed, and not when closing it would light nothing.
TEST(Findings, EveryOpenSwitchThatKeepsAnLedDarkIsNamed) {
  PartsBuilder b;
  const auto battery = b.add("battery");
  std::vector<std::string> switches;
  // Twelve separate loops on one battery, each with its own switch. Closing one lights only its
  // own LED, so each switch needs a finding of its own.
  for (int branch = 0; branch < 12; ++branch) {
    const auto resistor = b.add("resistor");
    const auto led = b.add("led");
    switches.push_back(b.add("switch", {{"closed", false}}));
    b.wire(battery, 1, resistor, 0);
    b.wire(resistor, 1, led, 0);
    b.wire(led, 1, switches.back(), 0);
    b.wire(switches.back(), 1, battery, 0);
  }
  // A loop that needs both of its switches.
  const auto resistor = b.add("resistor");
  const auto led = b.add("led");
  const auto first = b.add("switch", {{"closed", false}});
  const auto second = b.add("switch", {{"closed", false}});
  b.wire(battery, 1, resistor, 0);
  b.wire(resistor, 1, led, 0);
  // The two switches are in series, so closing either one alone leaves the loop open. Each message
  // must therefore name the other switch as well.
  b.wire(led, 1, first, 0);
  b.wire(first, 1, second, 0);
  b.wire(second, 1, battery, 0);
  // Pushed in the order they were added, as the expected numbers below are worked out from the
  // position in this list.
  switches.push_back(first);
  switches.push_back(second);
  // On a battery of its own, a loop whose switch lights its LED beside a switch that would short
  // the battery: with every switch closed this piece does not solve.
  const auto other = b.add("battery");
  const auto otherResistor = b.add("resistor");
  const auto otherLed = b.add("led");
  switches.push_back(b.add("switch", {{"closed", false}}));
  b.wire(other, 1, otherResistor, 0);
  b.wire(otherResistor, 1, otherLed, 0);
  b.wire(otherLed, 1, switches.back(), 0);
  b.wire(switches.back(), 1, other, 0);
  // Left out of the list because no finding is expected for it, but it still takes number 16 among
  // the switches.
  const auto shorting = b.add("switch", {{"closed", false}});
  b.wire(shorting, 0, other, 0);
  b.wire(shorting, 1, other, 1);
  // A loop whose LED a pushbutton across it would put out: the loop's switch is still named.
  const auto third = b.add("battery");
  const auto thirdResistor = b.add("resistor");
  const auto thirdLed = b.add("led");
  const auto button = b.add("pushbutton");
  switches.push_back(b.add("switch", {{"closed", false}}));
  b.wire(third, 1, thirdResistor, 0);
  b.wire(thirdResistor, 1, thirdLed, 0);
  b.wire(thirdLed, 1, switches.back(), 0);
  b.wire(switches.back(), 1, third, 0);
  // The button lies across the LED, so pressing it would carry the current past the LED. A trial
  // with every contact closed would leave this LED dark and miss the loop's switch.
  b.wire(button, 0, thirdLed, 0);
  b.wire(button, 1, thirdLed, 1);

  const std::vector<Finding> findings = findingsOf(b.circuit());
  std::vector<std::string> named;
  for (const Finding& finding : findings) {
    // Collects whole messages in the order given, so the comparison below checks numbers, wording,
    // order and that no other switch is named.
    if (finding.id.starts_with("open-switch-")) named.push_back(finding.message);
  }
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < switches.size(); ++k) {
    // Positions 0 to 11 have an LED each, 1 to 12. Positions 12 and 13 share LED 13, position 14
    // has LED 14 and position 15 has LED 15.
    const std::size_t ledNumber = k < 12 ? k + 1 : k < 14 ? 13 : k < 15 ? 14 : 15;
    // Positions 0 to 14 give Switch 1 to 15. Position 15 gives 17, which also shows that the
    // pushbutton isn't counted as a switch.
    const std::size_t switchNumber = k < 15 ? k + 1 : 17;  // the shorting one is 16
    // Only the pair in series gets this addition: position 12 is Switch 13 and names 14, position
    // 13 is Switch 14 and names 13.
    const std::string also = k == 12 ? " and Switch 14" : k == 13 ? " and Switch 13" : "";
    expected.push_back("Switch " + std::to_string(switchNumber) +
                       " is open, so no current flows through LED " + std::to_string(ledNumber) +
                       " \u2014 close it" + also + " to light the LED");
  }
  EXPECT_EQ(named, expected);
  EXPECT_EQ(findingWithId(findings, "open-switch-" + shorting), nullptr);
  EXPECT_EQ(findingWithId(findings, "open-switch-" + button), nullptr);
}

}  // namespace
}  // namespace sparkbench
