// The program itself, started as the user would: its window, and its exit status.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "host/application.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/storageLock.hpp"
#include "host/storageRecovery.hpp"
#include "learn/course/courseProgress.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "support/runningProgram.hpp"

// Xlib's macros (None, Status, ...) clash with the test framework: include it last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using sparkbench::SqliteKeyValueStore;
using sparkbench::testing::iconSize;
using sparkbench::testing::requestClose;
using sparkbench::testing::RunningProgram;
using sparkbench::testing::storedValue;
using sparkbench::testing::TempHome;
using sparkbench::testing::waitUntil;
using sparkbench::testing::xdotool;

// The mapped top-level window with this title, if any.
Window findWindow(Display* display, const char* title) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::string(name) == title && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Any top-level window of a Sparkbench process, mapped or not: GDK's leader window exists as
// soon as the display is open, long before the main window.
bool anyWindowOfTheProgram(Display* display) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && !found; ++i) {
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      found = hint.res_class != nullptr && std::string(hint.res_class) == "Sparkbench";
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The colour of one pixel of the screen, as "#rrggbb".
std::string pixel(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return "<none>";
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  char text[8];
  std::snprintf(text, sizeof text, "#%06lx", value & 0xffffff);
  return text;
}

Window waitForWindow(Display* display, const char* title = "Sparkbench") {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Window w = findWindow(display, title)) return w;
  }
  return 0;
}

// Polls `read` until `done` holds of its value or 30 s have passed, and gives the last value:
// the program may map its window before it has its final size and first frame.
template <typename Read, typename Done>
auto settled(Read read, Done done) {
  auto value = read();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done(value) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value = read();
  }
  return value;
}

// The user presses Return in the window: its default button.
void pressReturnIn(Window window) {
  const std::string command =
      "xdotool windowfocus --sync " + std::to_string(window) + " key --clearmodifiers Return";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A part dragged from the palette onto the canvas. Without a window manager the window sits at
// the top left, so the palette's first tile is at a known place.
constexpr const char* DRAG_A_PART_ONTO_THE_CANVAS =
    "mousemove 96 160 sleep 0.1 mousedown 1 sleep 0.1 mousemove 150 200 "
    "sleep 0.02 mousemove 400 300 sleep 0.02 mousemove 690 400 sleep 0.02 "
    "mousemove 700 400 sleep 0.2 mouseup 1";

// The toolbar's colour in its top padding above the row of buttons, once it is painted: the
// light theme's panel colour, or the error banner's that takes its place.
constexpr const char* LIGHT_TOOLBAR = "#f9fafb";
constexpr const char* ERROR_BANNER = "#ffe2e2";

// Every test watches the program's windows through a display connection of its own. The
// program is killed if a test ends while it still runs.
class Application : public ::testing::Test {
 protected:
  struct Started {
    std::unique_ptr<RunningProgram> program;
    Window window = 0;  // the workbench, or 0 when it did not appear within 30 s
  };

  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  // Starts the program on `dataHome` with the rest of its folders under `home`.
  static std::unique_ptr<RunningProgram> start(
      const TempHome& home, const std::string& dataHome,
      RunningProgram::Display use = RunningProgram::Display::Shared) {
    return std::make_unique<RunningProgram>(home, dataHome, use);
  }
  // Starts it and waits for its workbench window.
  Started startWorkbench(const TempHome& home, const std::string& dataHome) {
    Started started{start(home, dataHome)};
    started.window = waitForWindow(display);
    return started;
  }
  Started startWorkbench(const TempHome& home) { return startWorkbench(home, home.dataHome()); }

  std::string toolbarColourOnceItIs(Window window, const std::string& colour) {
    return settled([&] { return pixel(display, window, 640, 2); },
                   [&](const std::string& c) { return c == colour; });
  }

  Display* display = nullptr;
};

TEST_F(Application, OpensItsWindowAndEndsWithStatusZeroWhenClosed) {
  // Closed by its title bar's close button, or by the session ending.
  enum class Closer { CloseButton, Terminate };
  for (Closer closer : {Closer::CloseButton, Closer::Terminate}) {
    SCOPED_TRACE(closer == Closer::CloseButton ? "close button" : "SIGTERM");
    TempHome home;
    Started app = startWorkbench(home);
    ASSERT_NE(app.window, 0u) << "no window titled Sparkbench appeared";
    const XWindowAttributes attributes = settled(
        [&] {
          XWindowAttributes read{};
          XGetWindowAttributes(display, app.window, &read);
          return read;
        },
        [](const XWindowAttributes& a) { return a.height == 800 && a.width >= 1426; });
    // Wide enough for the whole workbench, 192 + 24 + 1 + 960 + 1 + 24 + 224, and for the
    // toolbar, which is a little wider (how much depends on the font).
    EXPECT_GE(attributes.width, 1426);
    EXPECT_LE(attributes.width, 1600);
    EXPECT_EQ(attributes.height, 800);
    EXPECT_EQ(iconSize(display, app.window), (std::pair<long, long>{32, 32}));

    if (closer == Closer::CloseButton) {
      requestClose(display, app.window);
    } else {
      kill(app.program->pid(), SIGTERM);
    }
    EXPECT_EQ(app.program->waitForExit(30s), 0);
    const std::string errors = app.program->errors();
    EXPECT_EQ(errors.find("error occurred"), std::string::npos) << errors;
    // The first project was created and stored in the user's data folder.
    std::string error;
    auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
    ASSERT_TRUE(storage) << error;
    EXPECT_TRUE(storage->get(sparkbench::PROJECTS_KEY).has_value());
  }
}

TEST_F(Application, TheCloseButtonEndsTheProgramWhileAQuestionIsOpen) {
  // With confirmation on, Delete asks in a modal box that runs a loop of its own; the window's
  // close button still ends the program (the question answered with Cancel), every time.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempHome home;
    {
      std::string error;
      g_mkdir_with_parents((home.dataHome() + "/app.sparkbench.Sparkbench").c_str(), 0700);
      auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
      ASSERT_TRUE(storage) << error;
      ASSERT_TRUE(storage->set(sparkbench::SETTINGS_KEY, R"({"confirmBeforeDelete":true})"));
    }
    Started app = startWorkbench(home);
    ASSERT_NE(app.window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the simulation runs meanwhile
    // The part dragged in is clicked there and deleted with the Delete key.
    ASSERT_TRUE(xdotool(std::string(DRAG_A_PART_ONTO_THE_CANVAS) +
                        " sleep 0.5 click 1 sleep 0.3 key Delete"));
    // The question is up: a second window of the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool asked = false;
    while (!asked && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Window question = findWindow(display, "Sparkbench");
      asked = question != 0 && question != app.window;
      if (!asked) {
        // findWindow gives the first match; look past the main window.
        Window root = DefaultRootWindow(display), parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, root, &root, &parent, &children, &count)) {
          for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (children[i] != app.window && XFetchName(display, children[i], &name) && name) {
              asked = asked ||
                      (std::string(name) == "Sparkbench" &&
                       XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable);
              XFree(name);
            }
          }
          if (children) XFree(children);
        }
      }
    }
    ASSERT_TRUE(asked) << "the delete question did not open";
    requestClose(display, app.window);
    EXPECT_EQ(app.program->waitForExit(15s), 0);
  }
}

TEST_F(Application, ASignalWhileStartingUpStillEndsWithStatusZero) {
  TempHome home;
  std::unique_ptr<RunningProgram> app = start(home, home.dataHome());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!anyWindowOfTheProgram(display) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(app->pid(), SIGTERM);
  EXPECT_EQ(app->waitForExit(30s), 0) << app->errors();
}

TEST_F(Application, TheStoredSettingsThemeColoursTheWindow) {
  TempHome home;
  {
    std::string error;
    auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
    ASSERT_TRUE(storage) << error;
    storage->set(sparkbench::SETTINGS_KEY, R"({"theme":"midnight"})");
  }
  Started app = startWorkbench(home);
  ASSERT_NE(app.window, 0u);
  // The toolbar's midnight panel colour, in its top padding above the growing row of buttons.
  EXPECT_EQ(toolbarColourOnceItIs(app.window, "#0a0e1f"), "#0a0e1f");
  requestClose(display, app.window);
  EXPECT_EQ(app.program->waitForExit(30s), 0);
  // Remembered for the first frame of the next start.
  std::string error;
  auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
  ASSERT_TRUE(storage) << error;
  EXPECT_EQ(storage->get(sparkbench::THEME_KEY).value_or(""), "midnight");
}

// Whatever is stored, the program starts: an unreadable value gives the defaults (here the
// light theme rather than the midnight one the value asks for) and stays where it was.
TEST_F(Application, StartsWithTheDefaultsWhateverIsStored) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct Case {
    const char* name;
    std::map<std::string, std::string> stored;
  };
  const Case cases[] = {
      {"settings nested 200000 deep",
       {{sparkbench::SETTINGS_KEY, R"({"theme":"midnight","future":)" + deep + "}"}}},
      {"settings not JSON", {{sparkbench::SETTINGS_KEY, R"({"theme":"midnight")"}}},
      {"every settings field of the wrong kind",
       {{sparkbench::SETTINGS_KEY, R"({"theme":5,"gridVisible":"no","simSpeed":[],)"
                                   R"("confirmBeforeDelete":{},"autoSaveEnabled":null})"}}},
      {"every key unreadable",
       {{sparkbench::SETTINGS_KEY, deep},
        {sparkbench::PROJECTS_KEY, deep},
        {sparkbench::ACTIVE_PROJECT_ID_KEY, "\xff\xfe"},
        {sparkbench::LEGACY_CIRCUIT_KEY, deep},
        {sparkbench::THEME_KEY, deep},
        {sparkbench::COURSE_PROGRESS_KEY, deep}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    {
      std::string error;
      auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
      ASSERT_TRUE(storage) << error;
      for (const auto& [key, value] : c.stored) storage->set(key, value);
    }
    Started app = startWorkbench(home);
    EXPECT_NE(app.window, 0u) << "no window titled Sparkbench appeared";
    if (app.window != 0) {
      EXPECT_EQ(toolbarColourOnceItIs(app.window, LIGHT_TOOLBAR), LIGHT_TOOLBAR);
      requestClose(display, app.window);
    }
    EXPECT_EQ(app.program->waitForExit(app.window != 0 ? 30s : 0s), 0);

    std::string error;
    auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
    ASSERT_TRUE(storage) << error;
    EXPECT_EQ(storage->get(sparkbench::SETTINGS_KEY), c.stored.at(sparkbench::SETTINGS_KEY));
    if (auto projects = c.stored.find(sparkbench::PROJECTS_KEY); projects != c.stored.end()) {
      EXPECT_EQ(storage->get(sparkbench::UNREADABLE_PROJECTS_KEY), projects->second);
    }
  }
}

TEST_F(Application, ExitsWithStatus101WhenItCannotStart) {
  struct Case {
    const char* name;
    bool blockStorage;
    RunningProgram::Display display;
  };
  const Case cases[] = {
      {"storage cannot be opened", true, RunningProgram::Display::Shared},
      {"no display", false, RunningProgram::Display::Absent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    // A plain file where the data folder should be: the user's storage cannot be opened.
    const std::string blocked = home.path() + "/not-a-folder";
    g_file_set_contents(blocked.c_str(), "x", 1, nullptr);
    std::unique_ptr<RunningProgram> app =
        start(home, c.blockStorage ? blocked : home.dataHome(), c.display);
    if (c.blockStorage) {
      // A learner started from the menu sees why, in a dialog with a single way out.
      const Window dialog = waitForWindow(display, sparkbench::STORAGE_DIALOG_TITLE);
      EXPECT_NE(dialog, 0u) << "no dialog explained the failure";
      if (dialog != 0) pressReturnIn(dialog);
    }
    EXPECT_EQ(app->waitForExit(30s), 101);
    const std::string errors = app->errors();
    EXPECT_NE(errors.find("an error occurred while running the application"), std::string::npos)
        << errors;
    // Nothing was created in place of the blocking file.
    EXPECT_TRUE(g_file_test(blocked.c_str(), G_FILE_TEST_IS_REGULAR));
  }
}

// A storage file the program cannot use: it asks, and starts afresh with the old file kept
// beside the new one, byte for byte; or, when the user quits, it leaves the file alone.
TEST_F(Application, AStorageFileThatHoldsNoStoreIsKeptAsideAfterAsking) {
  enum class Answer { StartFresh, Quit, SessionEnds };
  struct Case {
    const char* name;
    bool database;  // an SQLite file of another shape, or plain bytes
    Answer answer;
  };
  const Case cases[] = {
      {"not a database, start fresh", false, Answer::StartFresh},
      {"another table shape, start fresh", true, Answer::StartFresh},
      {"not a database, quit", false, Answer::Quit},
      // SIGTERM at log-out while the question is open: the program ends, having written nothing.
      {"not a database, the session ends", false, Answer::SessionEnds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string file = home.storagePath();
    g_mkdir_with_parents((home.dataHome() + "/app.sparkbench.Sparkbench").c_str(), 0700);
    if (c.database) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(k TEXT, v TEXT); INSERT INTO kv VALUES('a','b');",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    } else {
      std::ofstream(file, std::ios::binary) << std::string(3000, '\x01') << "my notes";
    }
    const std::string original = bytesOf(file);
    const std::string kept =
        home.dataHome() + "/app.sparkbench.Sparkbench/storage.unreadable.sqlite3";

    std::unique_ptr<RunningProgram> app = start(home, home.dataHome());
    const Window dialog = waitForWindow(display, sparkbench::STORAGE_DIALOG_TITLE);
    ASSERT_NE(dialog, 0u) << "no dialog asked what to do";
    EXPECT_EQ(findWindow(display, "Sparkbench"), 0u);  // the workbench waits for the answer

    if (c.answer == Answer::SessionEnds) {
      kill(app->pid(), SIGTERM);
      EXPECT_EQ(app->waitForExit(30s), 0);
      EXPECT_EQ(bytesOf(file), original);
      EXPECT_FALSE(g_file_test(kept.c_str(), G_FILE_TEST_EXISTS));
    } else if (c.answer == Answer::Quit) {
      requestClose(display, dialog);
      EXPECT_EQ(app->waitForExit(30s), 101);
      const std::string errors = app->errors();
      EXPECT_NE(errors.find("an error occurred while running the application"), std::string::npos)
          << errors;
      EXPECT_EQ(bytesOf(file), original);
      EXPECT_FALSE(g_file_test(kept.c_str(), G_FILE_TEST_EXISTS));
    } else {
      pressReturnIn(dialog);  // "Start with a Fresh Store" is the default
      const Window window = waitForWindow(display);
      ASSERT_NE(window, 0u) << "the workbench did not start";
      requestClose(display, window);
      EXPECT_EQ(app->waitForExit(30s), 0);
      EXPECT_EQ(bytesOf(kept), original);
      std::string error;
      auto storage = SqliteKeyValueStore::open(file, error);
      ASSERT_TRUE(storage) << error;
      EXPECT_TRUE(storage->get(sparkbench::PROJECTS_KEY).has_value());
    }
  }
}

// Two programs on one storage file (two desktop sessions of the same user; without a session
// bus the second cannot hand over to the first): the second says so and ends, the file as it
// was; the first goes on.
TEST_F(Application, ASecondProgramOnTheSameStorageSaysItIsAlreadyOpenAndTouchesNothing) {
  enum class Answer { Close, SessionEnds };
  for (Answer answer : {Answer::Close, Answer::SessionEnds}) {
    SCOPED_TRACE(answer == Answer::Close ? "closed" : "session ends");
    TempHome home;
    Started first = startWorkbench(home);
    ASSERT_NE(first.window, 0u);
    // The file is compared once the first program has written what a first start writes: its
    // first project, which project is open, and the theme for the next start's first frame.
    ASSERT_TRUE(waitUntil([&] {
      return storedValue(home, sparkbench::PROJECTS_KEY) &&
             storedValue(home, sparkbench::ACTIVE_PROJECT_ID_KEY) &&
             storedValue(home, sparkbench::THEME_KEY);
    })) << "the first program did not store its first project";
    const std::string file = home.storagePath();
    const std::string before = bytesOf(file) + bytesOf(file + "-wal");

    TempHome secondHome;
    std::unique_ptr<RunningProgram> second = start(secondHome, home.dataHome());
    const Window dialog = waitForWindow(display, sparkbench::ALREADY_OPEN_TITLE);
    ASSERT_NE(dialog, 0u) << "the second program did not say it";
    if (answer == Answer::Close) {
      pressReturnIn(dialog);
    } else {
      kill(second->pid(), SIGTERM);
    }
    EXPECT_EQ(second->waitForExit(30s), 0);
    EXPECT_EQ(bytesOf(file) + bytesOf(file + "-wal"), before);

    EXPECT_EQ(waitpid(first.program->pid(), nullptr, WNOHANG), 0) << "the first program ended";
    requestClose(display, first.window);
    EXPECT_EQ(first.program->waitForExit(30s), 0);
  }
}

// The data folder deleted while the program runs: the next save makes it again with all the
// work, the window says so, and the folder's lock is taken again, so a second program still
// finds Sparkbench open.
TEST_F(Application, ADeletedDataFolderIsMadeAgainWithTheWorkAndItsLock) {
  TempHome home;
  Started app = startWorkbench(home);
  ASSERT_NE(app.window, 0u);
  ASSERT_EQ(toolbarColourOnceItIs(app.window, LIGHT_TOOLBAR), LIGHT_TOOLBAR);
  const std::string folder = home.dataHome() + "/app.sparkbench.Sparkbench";
  ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
  ASSERT_TRUE(xdotool(DRAG_A_PART_ONTO_THE_CANVAS));
  EXPECT_EQ(toolbarColourOnceItIs(app.window, ERROR_BANNER), ERROR_BANNER);
  const std::string file = home.storagePath();
  EXPECT_TRUE(g_file_test(sparkbench::StorageLock::lockFileOf(file).c_str(), G_FILE_TEST_EXISTS));

  TempHome secondHome;
  std::unique_ptr<RunningProgram> second = start(secondHome, home.dataHome());
  const Window dialog = waitForWindow(display, sparkbench::ALREADY_OPEN_TITLE);
  EXPECT_NE(dialog, 0u) << "a second program started on the same storage";
  if (dialog != 0) pressReturnIn(dialog);
  EXPECT_EQ(second->waitForExit(30s), 0);

  requestClose(display, app.window);
  EXPECT_EQ(app.program->waitForExit(30s), 0);
  std::string error;
  auto storage = SqliteKeyValueStore::open(file, error);
  ASSERT_TRUE(storage) << error;
  EXPECT_NE(storage->get(sparkbench::PROJECTS_KEY).value_or("").find(R"("components":[{)"),
            std::string::npos);
}

// Another program holds the storage file's write lock, so every save fails ("database is
// locked"): the window shows it, closing asks first, and once the lock is gone the work is
// written as the window closes. The session ending while the question is open still ends the
// program with status 0.
TEST_F(Application, WorkThatCannotBeSavedIsShownAndClosingAsksFirst) {
  enum class Then { LockReleased, SessionEnds };
  for (Then then : {Then::LockReleased, Then::SessionEnds}) {
    SCOPED_TRACE(then == Then::LockReleased ? "lock released" : "session ends");
    TempHome home;
    Started app = startWorkbench(home);
    ASSERT_NE(app.window, 0u);
    ASSERT_EQ(toolbarColourOnceItIs(app.window, LIGHT_TOOLBAR), LIGHT_TOOLBAR);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(home.storagePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // An edit that auto-save tries to write.
    ASSERT_TRUE(xdotool(DRAG_A_PART_ONTO_THE_CANVAS));
    // The banner's colour where the toolbar was.
    EXPECT_EQ(toolbarColourOnceItIs(app.window, ERROR_BANNER), ERROR_BANNER);

    requestClose(display, app.window);
    const Window question = waitForWindow(display, sparkbench::UNSAVED_WORK_TITLE);
    ASSERT_NE(question, 0u) << "closing did not ask";
    if (then == Then::SessionEnds) {
      kill(app.program->pid(), SIGTERM);
      EXPECT_EQ(app.program->waitForExit(30s), 0);
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other);
    } else {
      pressReturnIn(question);  // Cancel, the default: the window stays
      EXPECT_EQ(settled([&] { return findWindow(display, sparkbench::UNSAVED_WORK_TITLE); },
                        [](Window w) { return w == 0; }),
                0u);
      EXPECT_EQ(waitpid(app.program->pid(), nullptr, WNOHANG), 0) << "the program ended";
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other);
      requestClose(display, app.window);
      EXPECT_EQ(app.program->waitForExit(30s), 0);
      std::string error;
      auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
      ASSERT_TRUE(storage) << error;
      EXPECT_NE(storage->get(sparkbench::PROJECTS_KEY).value_or("").find(R"("components":[{)"),
                std::string::npos);
    }
  }
}
}  // namespace
