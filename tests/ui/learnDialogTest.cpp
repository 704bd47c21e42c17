// The course dialog: end to end in the main window with real mouse clicks and the real SQLite
// file, and on its own for the kinds of stored progress it must cope with.
#include <glibmm/spawn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/confirmationBox.hpp"
#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "learn/learnDialog.hpp"
#include "lib/circuit/unreadableText.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::MemoryKeyValueStore;

// Compared as exact text with what the storage holds, so a change in spacing or key names of the
// saved form fails these tests. An entry is the level id, a colon and the lesson id.
constexpr const char* LIGHT_AN_LED = R"({"completedLessons":["basics:light-an-led"]})";
// Unticking the last lesson leaves this empty list behind, which differs from std::nullopt, the
// state before anything was ever ticked.
constexpr const char* NOTHING_COMPLETE = R"({"completedLessons":[]})";

// Returns the first widget of type W, or of a class derived from it, in tree order with root
// itself included. The result is null when there is none, and ProgramRun::dialog() relies on that
// to tell a closed dialog from an open one.
template <class W>
W* findFirst(Gtk::Widget& root) {
  for (Gtk::Widget* widget : testing::descendants(root)) {
    if (auto* found = dynamic_cast<W*>(widget)) return found;
  }
  return nullptr;
}

// The marks of all twelve lessons in course order.
std::string marks(LearnDialog& dialog) {
  // The marks are joined without a separator, so the position tells the lesson: COMPLETE_MARK
  // followed by eleven INCOMPLETE_MARK means that just the first lesson is ticked.
  std::string all;
  for (const CourseLevel& level : COURSE_LEVELS) {
    for (const Lesson& lesson : level.lessons)
      all += dialog.lessonMark(level.id, lesson.id)->get_text();
  }
  return all;
}

// Takes a whole string because std::string's own count constructor can only repeat a single char.
std::string repeated(const char* mark, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += mark;
  return all;
}

// What a learner sees with no lesson chosen.
void expectNoSelection(LearnDialog& dialog) {
  // shownWithin also checks the ancestors up to the dialog, so a placeholder inside a hidden
  // container would fail here.
  EXPECT_TRUE(testing::shownWithin(dialog, dialog.placeholder()));
  EXPECT_EQ(dialog.placeholder().get_text(), "Pick a lesson from the list to get started.");
  EXPECT_FALSE(dialog.lessonPane().get_visible());
  for (const CourseLevel& level : COURSE_LEVELS) {
    for (const Lesson& lesson : level.lessons) {
      EXPECT_FALSE(
          dialog.lessonButton(level.id, lesson.id)->get_style_context()->has_class("selected"));
    }
  }
}

// One run of the program: its storage file, the desktop services and the main window. The
// circuit store keeps its projects in memory; the course keeps its progress in the file.
class ProgramRun {
 public:
  // The storage must be open before the services are built, since they are given *storage. A
  // failed open is reported with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
  // constructor.
  explicit ProgramRun(const std::filesystem::path& file) {
    std::string error;
    storage = SqliteKeyValueStore::open(file, error);
    EXPECT_TRUE(storage) << error;
    // The order follows the fields of WorkbenchServices. The same NoFiles object is passed twice
    // because it implements both the file input and the file output.
    services = std::make_unique<WorkbenchServices>(WorkbenchServices{
        *storage, timers, clock, monotonicClock, files, files, confirmation, requests});
    window = std::make_unique<MainWindow>(store, *services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->show();
  }
  // The destructor body runs before any member is destroyed, so the window is taken off the screen
  // while the store and the services still exist.
  ~ProgramRun() { window->hide(); }

  Toolbar& toolbar() { return window->workbench().toolbar(); }
  // Searches the widget tree anew on each call and gives null once the dialog has been taken out
  // of it. A pointer kept from an earlier opening must not be used after closing; ask again
  // instead.
  LearnDialog* dialog() { return findFirst<LearnDialog>(window->workbench()); }

  // Members are destroyed in reverse order of declaration: the window first, then the services,
  // then the store and the objects they were given, and the storage last. Keep new members in an
  // order that preserves this.
  std::unique_ptr<SqliteKeyValueStore> storage;
  GtkTimerScheduler timers;
  SystemClock clock;
  testing::StillClock monotonicClock;
  testing::NoFiles files;
  testing::ScriptedConfirmation confirmation;
  testing::UnansweredRequests requests;
  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  std::unique_ptr<WorkbenchServices> services;
  std::unique_ptr<MainWindow> window;
};

// Holds one run of the program at a time over a folder that lasts for the whole test. Calling
// start() again therefore acts as quitting and restarting on the same storage file.
class LearnEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installStyleSheet();
    applyTheme("light");
    start();
  }

  void start() {
    // The old run has to go first. Assigning the new one directly would build it, and open the
    // same storage file, while the old window and its connection were still alive.
    run.reset();
    run = std::make_unique<ProgramRun>(dir.path / "storage.sqlite3");
    // Being mapped is not enough: GTK reports a width of 1 until the first layout pass, and clicks
    // computed before that would land in the wrong place.
    ASSERT_TRUE(testing::pumpUntil(
        [&] { return run->window->get_mapped() && run->toolbar().get_allocated_width() > 1; }));
    testing::pumpFor(50);
  }

  // Moves the pointer to the middle of the widget and clicks, as a hand would.
  void click(Gtk::Widget& widget) {
    // A failed ASSERT in this helper ends only the helper; the calling test goes on and fails at
    // its next expectation.
    ASSERT_TRUE(testing::pumpUntil([&] { return widget.get_mapped(); }));
    // A widget just shown is placed at the next layout pass.
    testing::pumpFor(50);
    int x = 0;
    int y = 0;
    // The middle of the widget is first expressed in window coordinates, then moved by the
    // window's origin on the screen. For a 100 x 30 widget at (200, 40) in a window at (10, 20),
    // the middle (50, 15) becomes (250, 55) and the pointer goes to (260, 75).
    widget.translate_coordinates(*run->window, widget.get_allocated_width() / 2,
                                 widget.get_allocated_height() / 2, x, y);
    int originX = 0;
    int originY = 0;
    run->window->get_window()->get_origin(originX, originY);
    int status = -1;
    const std::vector<std::string> argv = {"xdotool",
                                           "mousemove",
                                           std::to_string(originX + x),
                                           std::to_string(originY + y),
                                           "sleep",
                                           "0.05",
                                           "click",
                                           "1"};
    // This call blocks the main loop until xdotool exits, so the click is still waiting in the
    // event queue when it returns. Callers have to pump, usually with pumpUntil on the expected
    // effect, before they look at the result.
    Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, Glib::SlotSpawnChildSetup(), nullptr,
                     nullptr, &status);
    ASSERT_EQ(status, 0) << "xdotool failed";
  }

  // Uses EXPECT because ASSERT needs a function returning void. The returned reference is good
  // only until the dialog is closed or the program is started again.
  LearnDialog& openLearn() {
    Gtk::Button* learn = run->toolbar().dialogButton(ToolbarDialog::Learn);
    EXPECT_NE(learn, nullptr);
    EXPECT_EQ(learn->get_label(), "Learn");
    click(*learn);
    // The dialog is ready for clicks only when it is in the tree, mapped and laid out, so all
    // three are awaited.
    EXPECT_TRUE(testing::pumpUntil([&] {
      LearnDialog* dialog = run->dialog();
      return dialog && dialog->get_mapped() && dialog->get_allocated_width() > 1;
    }));
    testing::pumpFor(50);
    return *run->dialog();
  }

  // What the storage file holds, read through a connection of its own.
  std::optional<std::string> storedProgress() {
    // A separate connection sees what has really reached the file, not what the dialog or the
    // running program holds in memory. An absent key gives std::nullopt; so does a failed open,
    // but that also records a test failure.
    std::string error;
    auto other = SqliteKeyValueStore::open(dir.path / "storage.sqlite3", error);
    EXPECT_TRUE(other) << error;
    return other ? other->get(COURSE_PROGRESS_KEY) : std::nullopt;
  }

  // Declared before the run, so the run and its open storage are destroyed before the folder
  // object.
  testing::TempDir dir;
  std::unique_ptr<ProgramRun> run;
};

TEST_F(LearnEndToEndTest, ALessonTickedStaysTickedAfterTheProgramStartsAgain) {
  // A pointer rather than a reference, because it is set again after each reopening and after the
  // restart.
  LearnDialog* dialog = &openLearn();
  EXPECT_TRUE(run->toolbar().isDialogOpen(ToolbarDialog::Learn));
  // It stands in the column beside the canvas, left of the inspector, not over the window.
  WorkbenchLayout& workbench = run->window->workbench();
  EXPECT_EQ(dialog->get_parent(), &workbench.sidePanels());
  EXPECT_EQ(dialog->get_allocated_width(), LEARN_PANEL_WIDTH);
  int x = 0;
  int y = 0;
  // The dialog's left edge is measured from the inspector's left edge, so a dialog standing to the
  // left has a negative x. With a width of 300 and x = -310 the sum is -10: its right edge ends 10
  // pixels before the inspector.
  ASSERT_TRUE(dialog->translate_coordinates(workbench.inspector(), 0, 0, x, y));
  EXPECT_LE(x + dialog->get_allocated_width(), 0);
  // Now measured from the canvas area: an x of at least that area's width means the dialog begins
  // at or beyond its right edge, so the two do not overlap.
  ASSERT_TRUE(dialog->translate_coordinates(workbench.canvasArea(), 0, 0, x, y));
  EXPECT_GE(x, workbench.canvasArea().get_allocated_width());
  EXPECT_NE(testing::findLabel(*dialog, "Learn Sparkbench"), nullptr);
  EXPECT_NE(testing::findLabel(*dialog, "Level 3 \u2014 Semiconductors & Sensors"), nullptr);
  EXPECT_EQ(dialog->progressLabel().get_text(), "0 / 12 lessons complete");
  EXPECT_EQ(marks(*dialog), repeated(INCOMPLETE_MARK, 12));
  expectNoSelection(*dialog);
  // The rest of the workbench stays usable while it is open.
  EXPECT_TRUE(run->toolbar().is_sensitive());
  EXPECT_TRUE(workbench.canvas().is_sensitive());
  // Zero although the Learn dialog is open: a dialog in the side column is not counted here.
  EXPECT_EQ(workbench.openCount(), 0u);

  // This button belongs to the first dialog, as does ohmsLaw further down; neither may be used
  // once that dialog is closed.
  Gtk::Button& lightAnLed = *dialog->lessonButton("basics", "light-an-led");
  click(lightAnLed);
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->lessonPane().get_visible(); }));
  EXPECT_TRUE(lightAnLed.get_style_context()->has_class("selected"));
  EXPECT_FALSE(dialog->placeholder().get_visible());
  EXPECT_EQ(dialog->lessonTitle().get_text(), "Light an LED");
  EXPECT_EQ(dialog->goal().get_text(),
            "Goal: Wire a battery, a resistor, and an LED in a single series loop so the LED "
            "lights up.");
  EXPECT_EQ(dialog->hint().get_text(),
            "\U0001F4A1 Every LED needs a resistor in series with it. Watch Diagnostics \u2014 it "
            "will warn you if one is missing.");
  EXPECT_EQ(dialog->completeCheck().get_label(), "Mark this lesson complete");
  EXPECT_FALSE(dialog->completeCheck().get_active());
  EXPECT_EQ(storedProgress(), std::nullopt);  // choosing a lesson stores nothing

  click(dialog->completeCheck());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->completeCheck().get_active(); }));
  // Read as soon as the box is ticked, so the save is expected to come with the toggle itself and
  // not at closing or quitting.
  EXPECT_EQ(storedProgress(), LIGHT_AN_LED);
  EXPECT_EQ(dialog->lessonMark("basics", "light-an-led")->get_text(), COMPLETE_MARK);
  EXPECT_EQ(dialog->progressLabel().get_text(), "1 / 12 lessons complete");

  click(dialog->completeCheck());
  ASSERT_TRUE(testing::pumpUntil([&] { return !dialog->completeCheck().get_active(); }));
  EXPECT_EQ(storedProgress(), NOTHING_COMPLETE);
  EXPECT_EQ(marks(*dialog), repeated(INCOMPLETE_MARK, 12));
  EXPECT_EQ(dialog->progressLabel().get_text(), "0 / 12 lessons complete");

  // Ticked a third time so that there is progress to find after the reopening and the restart
  // below.
  click(dialog->completeCheck());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->completeCheck().get_active(); }));

  // Another lesson shows its own, unticked, state; the selection moves with it.
  Gtk::Button& ohmsLaw = *dialog->lessonButton("basics", "ohms-law");
  click(ohmsLaw);
  // Waits for the title to change rather than for the expected one, so a wrong title shows up in
  // the comparison below with its actual text instead of as a timeout.
  ASSERT_TRUE(
      testing::pumpUntil([&] { return dialog->lessonTitle().get_text() != "Light an LED"; }));
  EXPECT_EQ(dialog->lessonTitle().get_text(), "Ohm's Law: V = I \u00D7 R");
  EXPECT_FALSE(dialog->completeCheck().get_active());
  EXPECT_TRUE(ohmsLaw.get_style_context()->has_class("selected"));
  EXPECT_FALSE(lightAnLed.get_style_context()->has_class("selected"));
  EXPECT_EQ(storedProgress(), LIGHT_AN_LED);

  // "Close" closes it; the next opening shows the lesson chosen last.
  click(dialog->closeButton());
  ASSERT_TRUE(testing::pumpUntil([&] { return run->dialog() == nullptr; }));
  EXPECT_FALSE(run->toolbar().isDialogOpen(ToolbarDialog::Learn));
  // The column hides itself when its panel is gone, giving the width back to the canvas area.
  EXPECT_FALSE(workbench.sidePanels().get_visible());

  dialog = &openLearn();
  EXPECT_EQ(dialog->lessonTitle().get_text(), "Ohm's Law: V = I \u00D7 R");
  EXPECT_TRUE(
      dialog->lessonButton("basics", "ohms-law")->get_style_context()->has_class("selected"));
  EXPECT_EQ(dialog->progressLabel().get_text(), "1 / 12 lessons complete");

  // Quit and start again: the tick is read back from the file.
  start();
  // The workbench reference and the earlier widgets belonged to the run that has just been
  // destroyed, so everything from here on is looked up again.
  dialog = &openLearn();
  EXPECT_EQ(dialog->progressLabel().get_text(), "1 / 12 lessons complete");
  EXPECT_EQ(marks(*dialog), COMPLETE_MARK + repeated(INCOMPLETE_MARK, 11));
  // The chosen lesson survives closing the dialog but not a restart, as the stored text holds just
  // the completed lessons.
  expectNoSelection(*dialog);
  click(*dialog->lessonButton("basics", "light-an-led"));
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog->lessonPane().get_visible(); }));
  EXPECT_TRUE(dialog->completeCheck().get_active());
}

// The texts of the verdict under "Check my circuit", box by box, line by line.
std::vector<std::string> checkTexts(LearnDialog& dialog) {
  // Collects hidden labels too, unlike visibleTexts. Tree order puts the overall verdict first,
  // which the tests rely on when they read front().
  std::vector<std::string> texts;
  for (Gtk::Widget* widget : testing::descendants(dialog.checkResults())) {
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
  }
  return texts;
}

TEST_F(LearnEndToEndTest, ACircuitBuiltWithTheMouseIsCheckedAndTicksItsLesson) {
  CircuitCanvas& canvas = run->window->workbench().canvas();
  // Presses on the tile, moves in small steps to the canvas point and releases.
  const auto drop = [&](const std::string& type, int x, int y) {
    PaletteTile* tile = run->window->workbench().palette().tile(type);
    ASSERT_NE(tile, nullptr);
    const testing::ScreenPoint from = testing::centreOf(*tile);
    const testing::ScreenPoint to = testing::onScreen(canvas, x, y);
    // The pointer travels in small steps with the button held because GTK begins a drag only once
    // the pointer has moved past a threshold, and the canvas has to see motion over it.
    std::vector<std::string> argv = {"mousemove",
                                     std::to_string(from.x),
                                     std::to_string(from.y),
                                     "sleep",
                                     "0.1",
                                     "mousedown",
                                     "1",
                                     "sleep",
                                     "0.1"};
    constexpr int STEPS = 6;
    for (int i = 1; i <= STEPS; ++i) {
      // Multiplying before dividing makes the last step land exactly on the target. From 100 to
      // 410 the steps are 151, 203, 255, 306, 358 and 410.
      argv.insert(argv.end(),
                  {"mousemove", std::to_string(from.x + (to.x - from.x) * i / STEPS),
                   std::to_string(from.y + (to.y - from.y) * i / STEPS), "sleep", "0.02"});
    }
    argv.insert(argv.end(), {"sleep", "0.1", "mouseup", "1"});
    const std::size_t before = run->store.getState().components->size();
    // Unlike click(), runXdotool keeps the main loop running, which the drag needs: the program
    // must react while the button is still down.
    testing::runXdotool(argv);
    ASSERT_TRUE(testing::pumpUntil(
        [&] { return run->store.getState().components->size() == before + 1; }, 30000));
  };
  // A wire is a click on one terminal and a click on the other.
  const auto wire = [&](int fromX, int fromY, int toX, int toY) {
    const std::size_t before = run->store.getState().wires->size();
    testing::clickAt(testing::onScreen(canvas, fromX, fromY));
    // Gives the canvas time to start the wire from the first terminal before the second click
    // arrives.
    testing::pumpFor(50);

    testing::clickAt(testing::onScreen(canvas, toX, toY));

    ASSERT_TRUE(testing::pumpUntil(
        [&] { return run->store.getState().wires->size() == before + 1; }, 30000));
  };
  // The lesson is open beside the canvas while its circuit is built: battery + (its right end)
  // to the resistor, the resistor to the LED's anode (its left end), the LED's cathode back to
  // the battery's -.
  LearnDialog& dialog = openLearn();
  click(*dialog.lessonButton("basics", "light-an-led"));
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.lessonPane().get_visible(); }));
  // The wires below use fixed canvas points, so each part must land exactly where it is dropped.
  // Its terminals lie 40 pixels left and right of its centre: the battery at x = 200 has them at
  // 160 and 240, the resistor at 320 and 400, the LED at 480 and 560.
  drop("battery", 200, 200);
  drop("resistor", 360, 120);
  drop("led", 520, 200);
  wire(240, 200, 320, 120);
  wire(400, 120, 480, 200);
  wire(560, 200, 160, 200);
  // The same object as before the building: edits to the circuit did not replace the dialog, so
  // the reference is still good.
  EXPECT_EQ(run->dialog(), &dialog);

  EXPECT_EQ(dialog.checkButton().get_label(), "Check my circuit");
  EXPECT_FALSE(dialog.completeCheck().get_active());
  click(dialog.checkButton());
  ASSERT_TRUE(testing::pumpUntil([&] { return dialog.completeCheck().get_active(); }));
  const std::vector<std::string> texts = checkTexts(dialog);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), LESSON_PASSED_TEXT);
  // Searched for rather than read at a fixed index, so this test does not depend on the order of
  // the checks.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\u2705 The LED lights up"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "LED current: 13.91 mA, needs > 1 mA"),
            texts.end());
  EXPECT_EQ(dialog.lessonMark("basics", "light-an-led")->get_text(), COMPLETE_MARK);
  EXPECT_EQ(dialog.progressLabel().get_text(), "1 / 12 lessons complete");
  EXPECT_EQ(storedProgress(), LIGHT_AN_LED);

  // The learner may still untick it.
  click(dialog.completeCheck());
  ASSERT_TRUE(testing::pumpUntil([&] { return !dialog.completeCheck().get_active(); }));
  EXPECT_EQ(storedProgress(), NOTHING_COMPLETE);
}

// The dialog alone, over the kinds of stored progress it has to cope with.
class LearnDialogTest : public ::testing::Test {
 protected:
  // Builds the dialog without a window, so these tests call clicked() and set_active() instead of
  // using the mouse. No circuit source is passed, which leaves the dialog without its check
  // button.
  std::unique_ptr<LearnDialog> open() {
    auto dialog = std::make_unique<LearnDialog>(storage, [this] { ++closeRequests; });
    testing::pumpEvents();
    return dialog;
  }

  MemoryKeyValueStore storage;
  int closeRequests = 0;
};

TEST_F(LearnDialogTest, ShowsStoredProgressWhateverItHolds) {
  struct Case {
    const char* name;
    const char* stored;
    const char* progressLine;
    std::string marks;
  };
  // An entry that is not a string is dropped, so the number 4 does not count and the line says 1.
  // A string naming no lesson does count: three of them give 3 / 12 although no mark is ticked.
  // Text that is not JSON gives zero.
  const Case cases[] = {
      {"a number and one lesson", R"({"completedLessons":[4,"basics:ohms-law"]})",
       "1 / 12 lessons complete",
       INCOMPLETE_MARK + std::string(COMPLETE_MARK) + repeated(INCOMPLETE_MARK, 10)},
      {"three entries naming no lesson", R"({"completedLessons":["a","b:c","basics:x"]})",
       "3 / 12 lessons complete", repeated(INCOMPLETE_MARK, 12)},
      {"not JSON", "{{{", "0 / 12 lessons complete", repeated(INCOMPLETE_MARK, 12)},
      {"the last lesson", R"({"completedLessons":["microcontrollers:peripherals"]})",
       "1 / 12 lessons complete", repeated(INCOMPLETE_MARK, 11) + COMPLETE_MARK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Put straight into the map before the dialog opens, so that the writes checked below can come
    // only from the dialog.
    storage.values[COURSE_PROGRESS_KEY] = c.stored;
    auto dialog = open();
    EXPECT_EQ(dialog->progressLabel().get_text(), c.progressLine);
    EXPECT_EQ(marks(*dialog), c.marks);
    EXPECT_EQ(storage.writes.size(), 0u);  // opening writes nothing
  }
}

TEST_F(LearnDialogTest, TickingOverUnreadableProgressKeepsTheOldTextAside) {
  storage.values[COURSE_PROGRESS_KEY] = "not progress";
  auto dialog = open();
  dialog->lessonButton("series-parallel", "voltage-divider")->clicked();
  EXPECT_EQ(dialog->lessonTitle().get_text(), "Voltage dividers");
  dialog->completeCheck().set_active(true);
  // Nothing is carried over from the unreadable text: the new list holds just the lesson ticked
  // now, while the old text moves to a key derived from this one.
  EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY),
            R"({"completedLessons":["series-parallel:voltage-divider"]})");
  EXPECT_EQ(storage.values.at(unreadableKeyOf(COURSE_PROGRESS_KEY)), "not progress");
  EXPECT_EQ(dialog->progressLabel().get_text(), "1 / 12 lessons complete");
  EXPECT_FALSE(dialog->saveFailureLabel().get_visible());
}

TEST_F(LearnDialogTest, AProgressStorageRefusesIsShownAsNotSaved) {
  storage.refuseWrites = true;
  auto dialog = open();
  dialog->lessonButton("basics", "adding-a-switch")->clicked();
  dialog->completeCheck().set_active(true);
  EXPECT_TRUE(dialog->saveFailureLabel().get_visible());
  EXPECT_EQ(dialog->saveFailureLabel().get_text(), "Could not save your progress.");
  // The tick holds for this session, so the learner sees what they did.
  EXPECT_EQ(dialog->progressLabel().get_text(), "1 / 12 lessons complete");
  EXPECT_EQ(dialog->lessonMark("basics", "adding-a-switch")->get_text(), COMPLETE_MARK);

  // The next successful save clears the message. It writes the whole list as the session has it,
  // and the refused tick has just been taken back, so the list is empty.
  storage.refuseWrites = false;
  dialog->completeCheck().set_active(false);
  EXPECT_FALSE(dialog->saveFailureLabel().get_visible());
  EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY), NOTHING_COMPLETE);

  dialog->closeButton().clicked();
  EXPECT_EQ(closeRequests, 1);
}

// A battery, a 220 ohm resistor and a red LED in a loop, the LED the right way round or not.
Circuit ledLoop(bool reversed) {
  // End 1 of the battery is its + and end 0 of the LED its anode. Reversed, the resistor goes to
  // the LED's end 1 and end 0 returns to the battery, so the loop is closed but the LED blocks the
  // current.
  testing::CircuitBuilder b;
  auto battery = b.add("battery");
  auto resistor = b.add("resistor");
  auto led = b.add("led");
  using testing::CircuitBuilder;
  b.wire(CircuitBuilder::end(battery, 1), CircuitBuilder::end(resistor, 0));
  b.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, reversed ? 1 : 0));
  b.wire(CircuitBuilder::end(led, reversed ? 0 : 1), CircuitBuilder::end(battery, 0));
  return b.circuit();
}

TEST_F(LearnDialogTest, AReversedLedIsToldWhichCheckFailed) {
  Circuit live = ledLoop(true);
  int reads = 0;
  // The third argument supplies the circuit to judge. It captures live by reference, so assigning
  // to live later changes what the next press of the button sees.
  LearnDialog dialog(
      storage, [] {},
      [&] {
        ++reads;
        return live;
      });
  testing::pumpEvents();
  dialog.lessonButton("basics", "light-an-led")->clicked();
  EXPECT_TRUE(dialog.checkButton().get_visible());
  EXPECT_EQ(reads, 0);  // nothing is judged before the learner asks
  dialog.checkButton().clicked();
  // One press reads the circuit once, so all the checks of a verdict are judged on the same
  // circuit.
  EXPECT_EQ(reads, 1);
  // The verdict comes first, then a description and a measurement for each check. The last check
  // passes even with no current, since 0 is below 30 mA, yet the lesson as a whole does not.
  EXPECT_EQ(checkTexts(dialog), (std::vector<std::string>{
                                    LESSON_NOT_YET_TEXT,
                                    "\u274C The LED lights up",
                                    "LED current: 0 \u00b5A, needs > 1 mA",
                                    "\u274C The resistor is in the loop with the LED",
                                    "Resistor current: 0 \u00b5A, needs > 1 mA",
                                    "\u2705 The LED's current stays below 30 mA",
                                    "LED current: 0 \u00b5A, needs < 30 mA",
                                }));
  // One child for the verdict and one for each of the three checks, so index 1 is the first check
  // and index 3 the last. The size is asserted first because the indexing below depends on it.
  const auto boxes = dialog.checkResults().get_children();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_TRUE(boxes[1]->get_style_context()->has_class("failed"));
  EXPECT_TRUE(boxes[3]->get_style_context()->has_class("passed"));
  EXPECT_FALSE(dialog.completeCheck().get_active());
  EXPECT_EQ(storage.writes.size(), 0u);

  // Turned round, the same LED passes on the next press, which replaces the verdict.
  live = ledLoop(false);
  dialog.checkButton().clicked();
  EXPECT_EQ(checkTexts(dialog).front(), LESSON_PASSED_TEXT);
  // Still four and not eight: the old boxes were removed before the new ones were added.
  EXPECT_EQ(dialog.checkResults().get_children().size(), 4u);
  EXPECT_TRUE(dialog.completeCheck().get_active());
  EXPECT_EQ(storage.values.at(COURSE_PROGRESS_KEY), LIGHT_AN_LED);

  // A missing part is said to be missing; another lesson starts without a verdict.
  live = Circuit{};
  dialog.lessonButton("basics", "ohms-law")->clicked();
  EXPECT_TRUE(checkTexts(dialog).empty());
  dialog.checkButton().clicked();
  const std::vector<std::string> texts = checkTexts(dialog);
  EXPECT_NE(std::find(texts.begin(), texts.end(), MISSING_COMPONENT_TEXT), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Ammeter current: n/a, needs > 100 \u00b5A"),
            texts.end());
}

TEST_F(LearnDialogTest, OnlyCheckedLessonsOfferTheCheck) {
  // An empty circuit is enough here, because the button depends on having a circuit source and on
  // the lesson having checks, not on what has been built.
  LearnDialog withCircuit(
      storage, [] {}, [] { return Circuit{}; });
  testing::pumpEvents();
  withCircuit.lessonButton("microcontrollers", "peripherals")->clicked();
  EXPECT_FALSE(withCircuit.checkButton().get_visible());
  // Its check box works as before.
  withCircuit.completeCheck().set_active(true);
  EXPECT_EQ(withCircuit.progressLabel().get_text(), "1 / 12 lessons complete");
  withCircuit.lessonButton("microcontrollers", "first-sketch")->clicked();
  EXPECT_TRUE(withCircuit.checkButton().get_visible());

  // Without a circuit to look at, no lesson offers it.
  auto alone = open();
  // This lesson does have checks, as the tests above show, so the hidden button comes from the
  // absent circuit source alone.
  alone->lessonButton("basics", "light-an-led")->clicked();
  EXPECT_FALSE(alone->checkButton().get_visible());
}

}  // namespace
}  // namespace sparkbench
