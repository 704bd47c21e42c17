// Verifying a challenge with five checks on a 40-part circuit: a battery feeding thirteen
// branches of a resistor and an LED, each LED bridged by a pushbutton that darkens it while held;
// the learner holds every third button down.
#include "lib/simulation/challenge.hpp"

#include <benchmark/benchmark.h>

#include <istream>
#include <streambuf>
#include <string>

#include "lib/records/catalogue.hpp"
#include "lib/simulation/challengeJson.hpp"

namespace sparkbench {
namespace {

constexpr int BRANCHES = 13;

Circuit buttonBranches() {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  const auto add = [&](const std::string& type) {
    components.push_back(
        createComponent(type + "-" + std::to_string(components.size()), type, 0, 0));
    return components.back();
  };
  const auto wire = [&](const ComponentPtr& a, std::size_t ta, const ComponentPtr& b,
                        std::size_t tb) {
    wires.push_back(std::make_shared<Wire>(
        Wire{"w" + std::to_string(wires.size()), a->terminals[ta].id, b->terminals[tb].id}));
  };
  const ComponentPtr battery = add("battery");
  for (int i = 0; i < BRANCHES; ++i) {
    ComponentPtr button = add("pushbutton");
    if (i % 3 == 0) {
      auto held = std::make_shared<Component>(*button);
      held->properties["closed"] = true;
      components.back() = button = held;
    }
    const ComponentPtr resistor = add("resistor");
    const ComponentPtr led = add("led");
    wire(battery, 1, resistor, 0);
    wire(resistor, 1, led, 0);
    wire(led, 1, battery, 0);
    wire(led, 0, button, 0);
    wire(led, 1, button, 1);
  }
  return Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
}

// Each check holds one button, releases another and measures both branches.
Challenge fiveChecks() {
  Challenge challenge{"Branches", "Each button darkens its own LED.", {}};
  for (int k = 1; k <= 5; ++k) {
    const double pressed = k;
    const double released = k + 5;
    challenge.checks.push_back(
        {"button " + std::to_string(k),
         {{{"pushbutton", pressed}, true}, {{"pushbutton", released}, false}},
         {{{"led", pressed}, "current", "<", 0.0001, "dark LED current (A)"},
          {{"resistor", pressed}, "voltage", ">", 4.9, "resistor voltage (V)"},
          {{"led", released}, "current", ">", 0.005, "lit LED current (A)"}}});
  }
  return challenge;
}

void BM_VerifyChallenge(benchmark::State& state) {
  const Circuit circuit = buttonBranches();
  const Challenge challenge = fiveChecks();
  if (circuit.components->size() != 40 || !verifyChallenge(circuit, challenge).passed) {
    state.SkipWithError("the benchmark circuit does not meet its challenge");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(verifyChallenge(circuit, challenge));
}
BENCHMARK(BM_VerifyChallenge)->Unit(benchmark::kMicrosecond);

// A challenge file of a million checks, made as it is read; counts the bytes read.
class MillionChecks : public std::streambuf {
 public:
  MillionChecks() { give(R"({"title": "t", "goal": "g", "checks": [)"); }
  std::size_t given = 0;

 protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    --left_;
    give(std::string(CHECK) + (left_ > 0 ? ", " : "]}"));
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr const char* CHECK =
      R"j({"description": "The LED lights", "switchSettings": [], "expectations": [{"ref": )j"
      R"j({"type": "led", "occurrence": 1}, "metric": "current", "comparator": ">", )j"
      R"j("thresholdAbs": 0.001, "description": "LED current (A)"}]})j";
  void give(std::string text) {
    chunk_ = std::move(text);
    given += chunk_.size();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
  }
  std::size_t left_ = 1'000'000;
  std::string chunk_;
};

// A file of a million checks (214 MB) is refused at its 51st check, as it is read.
void BM_RefuseMillionCheckChallenge(benchmark::State& state) {
  std::size_t bytesRead = 0;
  for (auto _ : state) {
    MillionChecks file;
    std::istream in(&file);
    const ReadResult<Challenge> read = readChallengeDocument(in);
    if (read) state.SkipWithError("a million checks were accepted");
    bytesRead = file.given;
  }
  state.counters["bytes_read"] = static_cast<double>(bytesRead);
}
BENCHMARK(BM_RefuseMillionCheckChallenge)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sparkbench
