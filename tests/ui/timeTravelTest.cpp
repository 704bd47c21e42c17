// Time travel in the whole window: the dialog from the toolbar, stepping back into a paused
// past with the canvas banner, everything standing still while paused, "● Live" resuming with
// the paused time passed, and the pause outliving the dialog.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "ui/theme.hpp"
#include "ui/timeTravelDialog.hpp"

namespace sparkbench {
namespace {

using testing::CircuitBuilder;
using testing::findButton;
using testing::pumpEvents;
using testing::pumpFor;
using testing::pumpUntil;

const char* PAST_BANNER = "\u23f1 Viewing past state \u2014 simulation paused";

// Prints the sketch's clock on every pass of loop(), one pass a tick at the "normal" speed.
const std::string CLOCK_PRINTER =
    "void setup() {}\nvoid loop() {\n  Serial.println(millis());\n}\n";

class TimeTravel : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  TimeTravel() {
    installStyleSheet();
    applyTheme("light");
    window = std::make_unique<MainWindow>(store, liveServices, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->show();
    EXPECT_TRUE(pumpUntil([&] { return canvas().get_mapped(); }));
  }

  WorkbenchLayout& layout() { return window->workbench(); }
  CircuitCanvas& canvas() { return layout().canvas(); }
  const HistoryState& history() { return canvas().history().getState(); }

  TimeTravelDialog* open() {
    Gtk::Button* button = findButton(layout().toolbar(), "Time Travel");
    if (!button) return nullptr;
    button->clicked();
    pumpEvents();
    for (Gtk::Widget* widget : testing::descendants(layout())) {
      if (auto* dialog = dynamic_cast<TimeTravelDialog*>(widget)) return dialog;
    }
    return nullptr;
  }

  bool bannerShown() {
    for (const CanvasBanner& banner : canvas().banners()) {
      if (banner.text == PAST_BANNER) return true;
    }
    return false;
  }

  bool waitForSnapshots(std::size_t count) {
    return pumpUntil([&] { return history().snapshots->size() >= count; });
  }

  // The ticks must run on a clock that moves, so a pause can be seen to pass.
  GtkMonotonicClock realClock;
  WorkbenchServices liveServices{platform.storage, platform.time, platform.time,
                                 realClock,        files,         files,
                                 confirmation,     requests};
  std::unique_ptr<MainWindow> window;
};

TEST_F(TimeTravel, StepBackPausesEverythingAndLiveResumes) {
  testing::BlinkCircuit blink;
  ComponentPtr board = blink.builder.add("esp32", {{"code", CLOCK_PRINTER}});
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  store.selectComponent(board->id);
  TimeTravelDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  // A new circuit was not loaded, so the history from start-up carries on; clear it to start
  // from the dialog's first words. Cleared after opening, with no events pumped in between, so
  // no tick of a busy machine can slip in before the empty state is read.
  canvas().history().clear();
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->emptyLabel()));
  EXPECT_FALSE(testing::shownWithin(*dialog, dialog->slider()));

  ASSERT_TRUE(waitForSnapshots(4));
  pumpEvents();
  EXPECT_FALSE(testing::shownWithin(*dialog, dialog->emptyLabel()));
  ASSERT_TRUE(testing::shownWithin(*dialog, dialog->slider()));
  // Live: the slider stands at the newest tick, which is "now".
  const std::size_t n = history().snapshots->size();
  EXPECT_EQ(dialog->slider().get_value(), static_cast<double>(n - 1));
  EXPECT_EQ(dialog->offsetLabel().get_text(), "now");
  EXPECT_TRUE(dialog->liveButton().get_style_context()->has_class("live-on"));
  EXPECT_FALSE(dialog->stepForwardButton().get_sensitive());
  EXPECT_TRUE(dialog->stepBackButton().get_sensitive());
  EXPECT_FALSE(bannerShown());

  dialog->stepBackButton().clicked();
  const std::size_t count = history().snapshots->size();
  ASSERT_TRUE(history().scrubIndex.has_value());
  // One more tick may have landed after the click; the index stays on the chosen snapshot.
  EXPECT_GE(*history().scrubIndex, count - 2);
  EXPECT_TRUE(bannerShown());
  EXPECT_FALSE(dialog->liveButton().get_style_context()->has_class("live-on"));
  EXPECT_TRUE(dialog->stepForwardButton().get_sensitive());
  EXPECT_NE(dialog->offsetLabel().get_text(), "now");
  EXPECT_TRUE(testing::shownWithin(*dialog, dialog->serialSection()));
  EXPECT_FALSE(dialog->serialLines().get_text().empty());

  // Paused: no tick runs, so the store's outputs, the inspector's serial monitor and the
  // history all stand still.
  auto* monitor = testing::findNamed<Gtk::Label>(layout(), "serial-lines");
  ASSERT_NE(monitor, nullptr);
  const std::string monitorText = monitor->get_text();
  const SolveResultPtr solve = store.getState().solveResult;
  // A tick keeps an unchanged solve result, but the clock printer's lines change every tick.
  const Esp32SerialMap serial = store.getState().esp32Serial;
  const std::size_t paused = history().snapshots->size();
  const double pausedAtMs = history().snapshots->back()->tMs;
  pumpFor(600);
  EXPECT_EQ(store.getState().solveResult, solve);
  EXPECT_EQ(store.getState().esp32Serial, serial);
  EXPECT_EQ(monitor->get_text(), monitorText);
  EXPECT_EQ(history().snapshots->size(), paused);
  EXPECT_TRUE(canvas().simulationTimer().running());

  dialog->liveButton().clicked();
  EXPECT_EQ(history().scrubIndex, std::nullopt);
  EXPECT_FALSE(bannerShown());
  ASSERT_TRUE(waitForSnapshots(paused + 1));
  // The sketch's clock ran on through the pause.
  const Snapshot& resumed = *(*history().snapshots)[paused];
  EXPECT_GE(resumed.tMs - pausedAtMs, 600);
  const std::vector<std::string>& printed = *resumed.serialTail->at(board->id);
  ASSERT_GE(printed.size(), 2u);
  const double before = std::stod(printed[printed.size() - 2]);
  const double after = std::stod(printed.back());
  EXPECT_GE(after - before, 600);
  EXPECT_NE(store.getState().esp32Serial, serial);
}

TEST_F(TimeTravel, ClosingWhilePausedKeepsThePastOnTheCanvas) {
  ASSERT_TRUE(waitForSnapshots(3));
  TimeTravelDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  dialog->slider().set_value(0);
  EXPECT_EQ(history().scrubIndex, 0u);
  EXPECT_TRUE(bannerShown());
  dialog->closeButton().clicked();
  pumpEvents();
  EXPECT_FALSE(layout().toolbar().isDialogOpen(ToolbarDialog::TimeTravel));
  pumpFor(250);
  EXPECT_TRUE(bannerShown());
  EXPECT_EQ(history().scrubIndex, 0u);
  // Opened again, it stands on the chosen snapshot and "● Live" ends the pause.
  dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->slider().get_value(), 0);
  EXPECT_FALSE(dialog->stepBackButton().get_sensitive());
  dialog->liveButton().clicked();
  EXPECT_FALSE(bannerShown());
}

// The banner carries its own "● Live": with the dialog closed, a real click on it resumes.
TEST_F(TimeTravel, TheBannersLiveButtonResumesWithTheDialogClosed) {
  ASSERT_TRUE(waitForSnapshots(3));
  Gtk::Button& live = layout().liveButton();
  EXPECT_FALSE(live.get_visible());
  TimeTravelDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  dialog->stepBackButton().clicked();
  dialog->closeButton().clicked();
  pumpEvents();
  ASSERT_TRUE(bannerShown());
  ASSERT_TRUE(pumpUntil([&] { return live.get_mapped() && live.get_allocated_width() > 1; }));
  EXPECT_EQ(live.get_label(), "\u25cf Live");
  // It sits at the banner's right end, on its line, inside the canvas.
  const CanvasBanner banner = canvas().banners()[0];
  const BannerBox box = bannerBox(banner, CANVAS_WIDTH);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(live.translate_coordinates(canvas(), 0, 0, x, y));
  EXPECT_NEAR(x, box.left + box.width, 8);
  EXPECT_NEAR(y, box.top, 2);
  EXPECT_LE(x + live.get_allocated_width(), CANVAS_WIDTH);

  const std::size_t paused = history().snapshots->size();
  testing::clickAt(testing::centreOf(live));
  ASSERT_TRUE(pumpUntil([&] { return !history().scrubIndex.has_value(); }));
  EXPECT_FALSE(bannerShown());
  EXPECT_FALSE(live.get_visible());
  EXPECT_TRUE(waitForSnapshots(paused + 2));  // the ticks run again
}

// The canvas shows the chosen snapshot's results: a past failed solve brings its banner back
// below the time-travel one, while the live circuit solves.
TEST_F(TimeTravel, APastFailureShowsBelowThePastBannerAndAnotherCircuitStartsAfresh) {
  CircuitBuilder builder;
  ComponentPtr battery = builder.add("battery", {{"voltage", 5}});
  ComponentPtr resistor = builder.add("resistor", {{"resistance", 5000}});  // out of range
  ComponentPtr led = builder.add("led");
  builder.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
  builder.wire(CircuitBuilder::end(led, 1), CircuitBuilder::end(battery, 0));
  store.importCircuit(builder.components(), builder.wires());
  ASSERT_TRUE(pumpUntil([&] { return !store.getState().solveResult->converged; }));
  const std::size_t failedUpTo = history().snapshots->size();
  store.setProperty(resistor->id, "resistance", 220);
  ASSERT_TRUE(pumpUntil([&] { return store.getState().solveResult->converged; }));
  EXPECT_EQ(canvas().banners().size(), 0u);

  canvas().history().setScrubIndex(failedUpTo - 1);
  const std::vector<CanvasBanner> banners = canvas().banners();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0].text, PAST_BANNER);
  EXPECT_EQ(banners[0].top, 12);
  EXPECT_EQ(banners[1].top, 36);

  store.addCircuit("Second");
  EXPECT_TRUE(history().snapshots->empty());
  EXPECT_EQ(history().scrubIndex, std::nullopt);
  EXPECT_TRUE(waitForSnapshots(1));
}

}  // namespace
}  // namespace sparkbench
