// One canvas frame at full load: 60 parts (two OLED displays fully lit, an ESP32, lit LEDs and a
// glowing buzzer among them) and 70 wires with moving current dots, drawn into a 960 x 640 image.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "lib/records/catalogue.hpp"
#include "ui/sceneCache.hpp"
#include "ui/sceneDrawing.hpp"

namespace sparkbench {
namespace {

// Builds one fixed, fully loaded scene by hand, with no solver run, and times how long drawing it
// takes. The scene is made once; the timed loop then changes only its clock before each redraw
// into the same in-memory image, so the frames differ just in what depends on time.
SceneState benchScene() {
  static const char* twoTerminalTypes[] = {
      "battery",       "resistor",      "led",  "diode",   "switch", "buzzer", "motor",
      "potentiometer", "photoresistor", "fuse", "ammeter", "ground", "led",    "thermistor"};
  std::vector<ComponentPtr> parts;
  std::map<std::string, double> currents;
  for (int i = 0; i < 56; ++i) {
    const std::string id = "p" + std::to_string(i);
    const std::string type = twoTerminalTypes[i % std::size(twoTerminalTypes)];
    // Seven columns by eight rows: part 55 lands in column 6, row 7, at (800, 620).
    parts.push_back(createComponent(id, type, 80 + 120 * (i % 7), 60 + 80 * (i / 7)));
    // Runs from 0.004 to 0.023 and repeats every 20 parts; the four parts added below get no
    // entry.
    currents[id] = 0.004 + 0.001 * (i % 20);
  }
  parts.push_back(createComponent("oled1", "oled96", 880, 60));
  parts.push_back(createComponent("oled2", "oled96", 880, 150));
  parts.push_back(createComponent("board", "esp32", 880, 420));
  parts.push_back(createComponent("rgb", "rgbled", 60, 620));

  std::vector<WirePtr> wires;
  for (int i = 0; i + 1 < 56; ++i) {
    wires.push_back(std::make_shared<const Wire>(
        Wire{"w" + std::to_string(i), parts[i]->terminals[1].id, parts[i + 1]->terminals[0].id}));
  }
  // Index 58 is the ESP32, after the 56 grid parts and two displays, so adding parts before it
  // shifts this index.
  const ComponentPtr& board = parts[58];
  // The chain above gives 55 wires, so this adds 15, from board terminals 0 to 14.
  for (int i = 0; wires.size() < 70; ++i) {
    // Picks the grid's rightmost column, parts 6, 13 up to 55, starting over after eight wires.
    wires.push_back(std::make_shared<const Wire>(Wire{
        "b" + std::to_string(i), board->terminals[i].id, parts[6 + 7 * (i % 8)]->terminals[1].id}));
  }

  auto frame = std::make_shared<OledFramebuffer>();
  frame->pixels.fill(1);
  frame->textCommands.push_back({0, 0, "Temp 23.5 C", 1, false});
  frame->textCommands.push_back({0, 16, "OK", 2, false});

  auto result = std::make_shared<SolveResult>();
  result->branchCurrents = currents;

  SceneState scene;
  scene.components = makeComponentList(std::move(parts));
  scene.wires = makeWireList(std::move(wires));
  scene.selectedId = "p3";
  scene.solveResult = result;
  scene.oledFramebuffers = makeIdMap<OledFramebufferPtr>({{"oled1", frame}, {"oled2", frame}});
  scene.rgbActivity = makeIdMap<RgbLevel>({{"rgb", RgbLevel{1, 0.5, 0.2}}});
  return scene;
}

void BM_DrawScene(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, CANVAS_WIDTH, CANVAS_HEIGHT);
  auto cr = Cairo::Context::create(surface);
  SceneState scene = benchScene();
  drawScene(cr, scene);  // the first frame fills the text and glow caches
  double time = 0;
  for (auto _ : state) {
    // Advances a sixtieth of a second per frame, whatever the real drawing time.
    time += 1.0 / 60;
    scene.time = time;
    drawScene(cr, scene);
    // Finishes any pending Cairo drawing inside the timed section.
    surface->flush();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// N parts in rows 80 px apart, each wired to the next and carrying current: a large circuit of
// which the canvas shows its corner.
SceneState largeScene(int count) {
  static const char* types[] = {"battery", "resistor", "led", "switch", "diode", "motor"};
  std::vector<ComponentPtr> parts;
  std::vector<WirePtr> wires;
  std::map<std::string, double> currents;
  const int perRow = 100;
  for (int i = 0; i < count; ++i) {
    const std::string id = "p" + std::to_string(i);
    parts.push_back(
        createComponent(id, types[i % 6], 40 + 80 * (i % perRow), 40 + 80 * (i / perRow)));
    currents[id] = 0.002 + 0.0001 * (i % 50);
    if (i > 0) {
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + std::to_string(i), parts[i - 1]->terminals[1].id, parts[i]->terminals[0].id}));
    }
  }
  auto result = std::make_shared<SolveResult>();
  result->branchCurrents = std::move(currents);
  SceneState scene;
  scene.components = makeComponentList(std::move(parts));
  scene.wires = makeWireList(std::move(wires));
  scene.solveResult = result;
  return scene;
}

// A frame through the canvas's cache: cold draws every layer (the circuit or its results
// changed), warm only the moving ones (dots and turning motors) over the kept layers.
void BM_FrameCold(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, CANVAS_WIDTH, CANVAS_HEIGHT);
  auto cr = Cairo::Context::create(surface);
  SceneState scene = largeScene(static_cast<int>(state.range(0)));
  SceneCache cache;
  cache.draw(cr, scene, CANVAS_WIDTH, CANVAS_HEIGHT);  // fills the text and glow caches
  for (auto _ : state) {
    cache.clear();
    cache.draw(cr, scene, CANVAS_WIDTH, CANVAS_HEIGHT);
    surface->flush();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCold)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameWarm(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, CANVAS_WIDTH, CANVAS_HEIGHT);
  auto cr = Cairo::Context::create(surface);
  SceneState scene = largeScene(static_cast<int>(state.range(0)));
  SceneCache cache;
  cache.draw(cr, scene, CANVAS_WIDTH, CANVAS_HEIGHT);
  double time = 0;
  for (auto _ : state) {
    time += 1.0 / 60;
    scene.time = time;
    cache.draw(cr, scene, CANVAS_WIDTH, CANVAS_HEIGHT);
    surface->flush();
    benchmark::ClobberMemory();
  }
  if (cache.lastDrawRebuilt()) state.SkipWithError("the warm frame drew the still layers again");
}
BENCHMARK(BM_FrameWarm)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
