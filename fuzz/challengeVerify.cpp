// Hostile challenge files through the reader, and whatever it accepts through verification on a
// small circuit: never a crash, one result per check, the circuit itself untouched, and what was
// read writes back to the same challenge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/challengeJson.hpp"

using namespace sparkbench;

namespace {

// A battery, a resistor, an LED and a pushbutton in one loop.
Circuit buttonLoop() {
  std::vector<ComponentPtr> parts = {
      createComponent("b", "battery", 0, 0), createComponent("r", "resistor", 0, 0),
      createComponent("d", "led", 0, 0), createComponent("p", "pushbutton", 0, 0)};
  std::vector<WirePtr> wires;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ComponentPtr& next = parts[(i + 1) % parts.size()];
    wires.push_back(std::make_shared<Wire>(
        Wire{"w" + std::to_string(i), parts[i]->terminals[1].id, next->terminals[0].id}));
  }
  return Circuit{makeComponentList(std::move(parts)), makeWireList(std::move(wires))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ReadResult<Json> document =
      parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const ReadResult<Challenge> challenge = challengeFromDocument(*document.value);
  if (!challenge) {
    if (challenge.error.empty()) std::abort();
    return 0;
  }
  const ReadResult<Challenge> again = challengeFromJson(challengeToJson(*challenge.value));
  if (!again || challengeToJson(*again.value) != challengeToJson(*challenge.value)) std::abort();

  static const Circuit circuit = buttonLoop();
  static const Json before = circuitToJson(circuit);
  const ChallengeResult result = verifyChallenge(circuit, *challenge.value);
  if (result.checkResults.size() != challenge.value->checks.size()) std::abort();
  bool all = true;
  for (const CheckResult& check : result.checkResults) all = all && check.passed;
  if (result.passed != all) std::abort();
  challengeResultToJson(result);
  if (circuitToJson(circuit) != before) std::abort();
  return 0;
}
