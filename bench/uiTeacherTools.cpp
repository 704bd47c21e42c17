// What a teacher waits for: grading a class of 40 exported blink projects with the first-sketch
// lesson's stepped check (the whole `sparkbench-sim grade` command, one child process a file),
// and drawing a 100-part circuit into a PNG picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"
#include "ui/circuitPicture.hpp"

namespace sparkbench {
namespace {

// This text becomes the board's `code` property, and D13 is also the pin label that `blinkCircuit`
// wires, so the two must change together.
const char* BLINK = R"(void setup() { pinMode(D13, OUTPUT); }
void loop() {
  digitalWrite(D13, HIGH);
  delay(1000);
  digitalWrite(D13, LOW);
  delay(1000);
}
)";

// A board blinking an LED through a resistor, as the first-sketch lesson asks.
Circuit blinkCircuit() {
  std::vector<ComponentPtr> parts;
  // The part is copied out of its shared pointer so its code can be set, then wrapped as const
  // again like the others.
  Component board = *createComponent("esp32-1", "esp32", 200, 200);
  board.properties["code"] = BLINK;
  parts.push_back(std::make_shared<const Component>(std::move(board)));
  parts.push_back(createComponent("resistor-1", "resistor", 400, 160));
  parts.push_back(createComponent("led-1", "led", 520, 240));
  // Finds the id of the board's first terminal with this label, or an empty string when there is
  // none. It reads `parts` by reference, so it has to be called before the list is moved away
  // below.
  const auto pin = [&](const std::string& label) {
    for (const Terminal& terminal : parts[0]->terminals) {
      if (terminal.label == label) return terminal.id;
    }
    return std::string();
  };
  // One loop: D13, the resistor, the LED from its terminal 0 to its terminal 1, then GND.
  std::vector<WirePtr> wires = {
      std::make_shared<const Wire>(Wire{"w1", pin("D13"), parts[1]->terminals[0].id}),
      std::make_shared<const Wire>(
          Wire{"w2", parts[1]->terminals[1].id, parts[2]->terminals[0].id}),
      std::make_shared<const Wire>(Wire{"w3", parts[2]->terminals[1].id, pin("GND")}),
  };
  return Circuit{makeComponentList(std::move(parts)), makeWireList(std::move(wires))};
}

void BM_GradeClassOf40(benchmark::State& state) {
  // The process id in the name keeps runs going on at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("sparkbench-grade-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string circuit = writeJson(circuitToJson(blinkCircuit()));
  for (int i = 0; i < 40; ++i) {
    // The stream is a temporary that closes at the end of the statement, so each file is
    // completely written before the command reads the folder.
    std::ofstream(folder / ("student-" + std::to_string(100 + i) + ".json")) << circuit;
  }
  const std::string command = std::string(SPARKBENCH_BINARY_DIR "/tools/sparkbench-sim") +
                              " grade --lesson microcontrollers:first-sketch " + folder.string() +
                              " >/dev/null";
  // Every student passes: the bench measures real grading, not a quick refusal.
  const std::string check = std::string(SPARKBENCH_BINARY_DIR "/tools/sparkbench-sim") +
                            " grade --lesson microcontrollers:first-sketch " + folder.string() +
                            " | grep -c ',yes,' | grep -qx 40";
  // The first grep counts the lines with `,yes,` and the second succeeds only if that count is
  // exactly 40. A pipeline's status is that of its last command, so 39 passes give a failure here.
  // After the skip the timed loop does not run, but the folder is still removed.
  if (std::system(check.c_str()) != 0) state.SkipWithError("the class does not pass");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grading failed");
  }
  std::filesystem::remove_all(folder);
}
// The work happens in child processes, whose CPU time is not counted for this one, so wall time
// decides the measurement.
BENCHMARK(BM_GradeClassOf40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPng100Parts(benchmark::State& state) {
  static const char* types[] = {"battery", "resistor", "led", "switch", "diode"};
  std::vector<ComponentPtr> parts;
  std::vector<WirePtr> wires;
  for (int i = 0; i < 100; ++i) {
    // Ten parts to a row: part 37 is an LED (37 % 5 = 2) at x = 640, y = 220.
    parts.push_back(createComponent("p" + std::to_string(i), types[i % 5], 80 + 80 * (i % 10),
                                    40 + 60 * (i / 10)));
    if (i > 0) {
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(i), parts[i - 1]->terminals[1].id, parts[i]->terminals[0].id}));
    }
  }
  // The scene is built once, outside the loop, so an iteration measures drawing and writing the
  // file, not making parts.
  const SceneState scene = pictureScene(makeComponentList(std::move(parts)),
                                        makeWireList(std::move(wires)), PictureOptions{});
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("sparkbench-render-bench-" + std::to_string(getpid()) + ".png"))
                              .string();
  for (auto _ : state) {
    // A result that tests true means failure here.
    if (writeCircuitPicture(scene, PictureFormat::Png, out, std::nullopt)) {
      state.SkipWithError("the picture could not be written");
    }
  }
  std::filesystem::remove(out);
}
BENCHMARK(BM_RenderPng100Parts)->Unit(benchmark::kMillisecond);

// A 9 V battery with `parts` resistors: as a star, branches of two in series from its plus to
// its minus side; as a chain, all of them in one series loop.
Circuit largeCircuit(int parts, bool star) {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  components.push_back(createComponent("battery-1", "battery", 0, 0));
  auto wire = [&](const std::string& from, const std::string& to) {
    // Numbering by the current size gives each wire its own id, from w0 up.
    wires.push_back(
        std::make_shared<const Wire>(Wire{"w" + std::to_string(wires.size()), from, to}));
  };
  const std::string minus = components[0]->terminals[0].id;
  const std::string plus = components[0]->terminals[1].id;
  // Starting at the plus side lets the chain's first resistor connect to the battery with no
  // special case.
  std::string last = plus;
  for (int i = 0; i < parts; ++i) {
    // Rows of 500, starting one row below the battery: resistor 1234 lands at x = 9360, y = 120.
    components.push_back(createComponent("r" + std::to_string(i), "resistor", 40.0 * (i % 500),
                                         40.0 * (i / 500 + 1)));
    const Component& part = *components.back();
    const bool firstOfPair = i % 2 == 0;
    if (star) {
      // In a star, r0 hangs on plus, r1 on the end of r0, and r1's far end goes to minus: three
      // wires a pair, so 20,000 resistors make 10,000 branches and 30,000 wires. `parts` has to be
      // even, or the last resistor is left with an open end.
      wire(firstOfPair ? plus : last, part.terminals[0].id);
      if (!firstOfPair) wire(part.terminals[1].id, minus);
    } else {
      wire(last, part.terminals[0].id);
    }
    last = part.terminals[1].id;
  }
  // Closes the chain's loop, giving one wire more than there are resistors; the star's branches
  // already end at minus.
  if (!star) wire(last, minus);
  return Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
}

// The whole `sparkbench-sim FILE` report of a large circuit: reading, solving and writing.
void reportOf(benchmark::State& state, bool star) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("sparkbench-report-bench-" + std::to_string(getpid()) + ".json");
  // Written once before the timing starts, so building the circuit and its JSON is not measured.
  std::ofstream(file) << writeJson(
      circuitToJson(largeCircuit(static_cast<int>(state.range(0)), star)));
  const std::string command =
      std::string(SPARKBENCH_BINARY_DIR "/tools/sparkbench-sim ") + file.string() + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("the report failed");
  }
  std::filesystem::remove(file);
}
void BM_ReportStar(benchmark::State& state) {
  reportOf(state, true);
}
void BM_ReportChain(benchmark::State& state) {
  reportOf(state, false);
}
BENCHMARK(BM_ReportStar)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
// A single run is fixed here, so the library does not repeat the chain of 200,000 resistors to
// settle its timing.
BENCHMARK(BM_ReportChain)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sparkbench
