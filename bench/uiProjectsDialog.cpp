// Opening "My Projects" with many stored projects: the dialog built, laid out and drawn in a
// real window (run it under scripts/with-xvfb.sh), and scrolled to the end of the list.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "ui/projectsDialog.hpp"

namespace sparkbench {
namespace {

// Keeps the stored values in a map, so no disk access enters the measured time. The map is public
// so that a bench can plant the project list directly, before a store is built on top of it.
class MemoryStorage : public KeyValueStore {
 public:
  std::optional<std::string> get(const std::string& key) override {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool set(const std::string& key, const std::string& value) override {
    values[key] = value;
    return true;
  }
  bool remove(const std::string& key) override { return values.erase(key) > 0; }
  std::map<std::string, std::string> values;
};

// One object stands in for the timers, both clocks and the theme, which is why the benches pass
// `time` several times. Scheduled callbacks are dropped, so work that waits on a timer never runs
// here, and both clocks stand still.
class NoTimers : public TimerScheduler, public Clock, public MonotonicClock, public ThemeApplier {
 public:
  TimerId schedule(double, std::function<void()>) override { return ++last; }
  void cancel(TimerId) override {}
  double nowMs() override { return 1'700'000'000'000; }
  double monotonicMs() override { return 0; }
  void applyTheme(const std::string&) override {}
  TimerId last = 0;
};

// Fills the remaining service slots. The callbacks are dropped without being called, so a file
// choice, a save or a request started here never finishes, and each confirmation is answered with
// no.
class Unused : public FileInput, public FileOutput, public ConfirmationBox, public RequestBridge {
 public:
  void chooseFile(const std::string&, const FileTypeFilter&, FileReadMode,
                  std::function<void(FileChoice)>) override {}
  void saveTextFile(const std::string&, const std::string&, const std::string&,
                    std::function<void(FileSaveOutcome)>) override {}
  bool confirm(const std::string&) override { return false; }
  RequestId send(HttpRequest, std::function<void(HttpOutcome)>) override { return 1; }
  void cancel(RequestId) override {}
};

// `count` stored projects of one small circuit each, saved a minute apart.
std::string storedProjects(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    const std::string id = "p" + std::to_string(i);
    if (i > 0) text += ",";
    // The `LL` makes the product 64-bit before it is added; as an int it would overflow from i =
    // 35,792. With 10,000 projects the newest is stamped 1,600,599,940,000, still earlier than the
    // fixed `nowMs` of `NoTimers`. The circuit's id repeats `activeCircuitId`, as in p7 and p7-c.
    text += R"({"id":")" + id + R"(","name":"Project )" + std::to_string(i) + R"(","updatedAt":)" +
            std::to_string(1'600'000'000'000 + i * 60'000LL) + R"(,"activeCircuitId":")" + id +
            R"(-c","circuits":[{"id":")" + id +
            R"(-c","name":"Circuit 1","circuit":{"components":[],"wires":[]}}]})";
  }
  return text + "]";
}

// Runs the main loop without blocking until nothing is queued, so layout and drawing that are
// already pending happen before the caller goes on.
void pumpPending() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Reads the status file word by word; the word after `VmRSS:` is the resident size in kB. Without
// that entry the result is 0.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

void BM_OpenMyProjects(benchmark::State& state) {
  // Unlike `gtk_init`, this reports a missing display instead of ending the process, so the bench
  // can be skipped with a message.
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs an X display: run it under scripts/with-xvfb.sh");
    return;
  }
  // GTK was started through its C function, so gtkmm's own type and wrapper tables still have to
  // be set up before the first gtkmm object is made.
  Gtk::Main::init_gtkmm_internals();
  MemoryStorage storage;
  storage.values[PROJECTS_KEY] = storedProjects(static_cast<int>(state.range(0)));
  NoTimers time;
  Unused unused;
  CircuitStore store(StorePlatform{storage, time, time, time});
  store.initProjects();
  WorkbenchServices services{storage, time, time, time, unused, unused, unused, unused};
  Gtk::Window window;
  window.set_default_size(1280, 800);
  window.show();
  pumpPending();
  // Taken once the empty window has been shown and its events handled, so the window's own memory
  // does not count as growth.
  const long before = residentKiB();
  long grown = 0;
  for (auto _ : state) {
    auto dialog = std::make_unique<ProjectsDialog>(store, services, [] {});
    window.add(*dialog);
    dialog->show();
    // Until it is on the screen with its rows laid out and drawn.
    while (!dialog->get_mapped()) Gtk::Main::iteration(true);
    pumpPending();
    // Sampled while the dialog is still up; the largest value over the iterations is kept, and it
    // cannot fall below 0.
    grown = std::max(grown, residentKiB() - before);
    // A window holds a single child, so the dialog is detached before it is destroyed and the next
    // iteration can add its own. This teardown is part of the measured time.
    window.remove();
    dialog.reset();
    pumpPending();
  }
  state.counters["rss_growth_MiB"] = static_cast<double>(grown) / 1024.0;
}
BENCHMARK(BM_OpenMyProjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scrolling the open dialog from the top of the list to its end and back, one page at a time,
// each page drawn: what paging through the list costs per page.
void BM_PageThroughMyProjects(benchmark::State& state) {
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("needs an X display: run it under scripts/with-xvfb.sh");
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  MemoryStorage storage;
  storage.values[PROJECTS_KEY] = storedProjects(static_cast<int>(state.range(0)));
  NoTimers time;
  Unused unused;
  CircuitStore store(StorePlatform{storage, time, time, time});
  store.initProjects();
  WorkbenchServices services{storage, time, time, time, unused, unused, unused, unused};
  Gtk::Window window;
  window.set_default_size(1280, 800);
  ProjectsDialog dialog(store, services, [] {});
  window.add(dialog);
  window.show_all();
  while (!dialog.get_mapped()) Gtk::Main::iteration(true);
  pumpPending();
  Glib::RefPtr<Gtk::Adjustment> scroll = dialog.scroller().get_vadjustment();
  long pages = 0;
  for (auto _ : state) {
    // The sizes are read again on each pass because layout can change them; 400 replaces a page
    // size that is still zero.
    const double step = scroll->get_page_size() > 0 ? scroll->get_page_size() : 400;
    const double end = scroll->get_upper() - scroll->get_page_size();
    // The position starts over every 100 pages: with a page of 600 px, page 7 and page 107 both go
    // to 4200. An offset beyond the end is held at the end.
    const double offset = static_cast<double>(pages % 100) * step;
    scroll->set_value(std::min(end, offset));
    pumpPending();
    ++pages;
  }
  state.counters["rows_made"] = static_cast<double>(dialog.rows().size());
}
BENCHMARK(BM_PageThroughMyProjects)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkbench
