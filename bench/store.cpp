// Costs of the circuit store on a workspace of realistic size: 20 projects of 5 circuits of
// 40 parts each.
#include <benchmark/benchmark.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/records/catalogue.hpp"
#include "tests/support/fakePlatform.hpp"

using namespace sparkbench;

namespace {

// `parts` parts (40 unless told), one in `40 / boards` of them an ESP32 board with its 30 pins
// and sketch, each wired to the one before.
Circuit sampleCircuit(int seed, int boards, int parts = 40) {
  static const char* TYPES[] = {"resistor", "battery", "led", "switch", "motor"};
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  for (int i = 0; i < parts; ++i) {
    std::string id = "c" + std::to_string(seed) + "-" + std::to_string(i);
    const char* type = i % (40 / boards) == 0 ? "esp32" : TYPES[i % 5];
    components.push_back(createComponent(id, type, 40.0 * (i % 10), 80.0 * (i / 10)));
    if (i > 0) {
      wires.push_back(std::make_shared<const Wire>(
          Wire{"w" + id, components[i - 1]->terminals.back().id, components[i]->terminals[0].id}));
    }
  }
  return Circuit{makeComponentList(std::move(components)), makeWireList(std::move(wires))};
}

// A store with the whole workspace loaded from storage.
struct Workspace {
  explicit Workspace(int boards = 8) {
    std::vector<Project> projects;
    for (int p = 0; p < 20; ++p) {
      Project project{"p" + std::to_string(p), "Project " + std::to_string(p), {}, "", 0};
      for (int c = 0; c < 5; ++c) {
        project.circuits.push_back(ProjectCircuit{project.id + "-" + std::to_string(c),
                                                  "Circuit " + std::to_string(c),
                                                  sampleCircuit(p * 5 + c, boards)});
      }
      project.activeCircuitId = project.circuits[0].id;
      projects.push_back(std::move(project));
    }
    fake.storage.values[PROJECTS_KEY] = serializeProjects(projects);
    store.initProjects();
  }
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
};

// What an auto-save after an edit pays: the whole list as JSON into storage, where only the
// edited circuit's text is new.
void BM_SaveProjects(benchmark::State& state) {
  Workspace workspace;
  std::string id = (*workspace.store.getState().components)[0]->id;
  double x = 0;
  for (auto _ : state) {
    state.PauseTiming();
    workspace.store.moveComponent(id, x += 40, 0);
    state.ResumeTiming();
    workspace.store.saveActiveCircuit();
    benchmark::DoNotOptimize(workspace.fake.storage.values[PROJECTS_KEY].size());
  }
  state.counters["bytes"] = static_cast<double>(workspace.fake.storage.values[PROJECTS_KEY].size());
}
BENCHMARK(BM_SaveProjects)->Unit(benchmark::kMillisecond);

// The same list written from nothing, as the first save after start-up does; the argument is
// the number of boards per circuit.
void BM_SerializeProjectsCold(benchmark::State& state) {
  Workspace workspace(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(serializeProjects(*workspace.store.getState().projects));
  }
}
BENCHMARK(BM_SerializeProjectsCold)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_InitProjects(benchmark::State& state) {
  Workspace workspace;
  for (auto _ : state) workspace.store.initProjects();
}
BENCHMARK(BM_InitProjects)->Unit(benchmark::kMillisecond);

// Start-up with one large project: a single circuit of the given number of parts, one board in
// 40, read from storage and opened.
void BM_InitLargeProject(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0));
  Project project{"big", "Big project", {}, "", 0};
  project.circuits.push_back(ProjectCircuit{"big-0", "Circuit 0", sampleCircuit(0, 1, parts)});
  project.activeCircuitId = project.circuits[0].id;
  testing::FakePlatform fake;
  fake.storage.values[PROJECTS_KEY] = serializeProjects({project});
  CircuitStore store{fake.platform()};
  for (auto _ : state) store.initProjects();
  state.counters["bytes"] = static_cast<double>(fake.storage.values[PROJECTS_KEY].size());
}
BENCHMARK(BM_InitLargeProject)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Only the reading of that stored text into records.
void BM_ReadLargeProject(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0));
  Project project{"big", "Big project", {}, "", 0};
  project.circuits.push_back(ProjectCircuit{"big-0", "Circuit 0", sampleCircuit(0, 1, parts)});
  project.activeCircuitId = project.circuits[0].id;
  const std::string text = serializeProjects({project});
  for (auto _ : state) benchmark::DoNotOptimize(readStoredProjects(text));
}
BENCHMARK(BM_ReadLargeProject)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reading that project's export file as Import does: parts become records as the text is read.
void BM_ReadLargeExport(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0));
  Project project{"big", "Big project", {}, "", 0};
  project.circuits.push_back(ProjectCircuit{"big-0", "Circuit 0", sampleCircuit(0, 1, parts)});
  project.activeCircuitId = project.circuits[0].id;
  const std::string text = writeProjectExport(project);
  for (auto _ : state) {
    if (!readProjectExport(text)) state.SkipWithError("the export was refused");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadLargeExport)->Arg(20000)->Unit(benchmark::kMillisecond);

// One mouse move of a drag: one new component list, one new record.
void BM_DragMove(benchmark::State& state) {
  Workspace workspace;
  std::string id = (*workspace.store.getState().components)[20]->id;
  workspace.store.beginTransaction();
  double x = 0;
  for (auto _ : state) {
    x += 40;
    workspace.store.moveComponent(id, x, 0);
  }
  workspace.store.endTransaction();
  workspace.store.flushPendingSave();
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State& state) {
  Workspace workspace;
  std::string id = (*workspace.store.getState().components)[0]->id;
  workspace.store.rotateComponent(id);
  for (auto _ : state) {
    workspace.store.undo();
    workspace.store.redo();
  }
  workspace.store.flushPendingSave();
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);

}  // namespace
