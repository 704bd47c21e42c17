/*
 * Drives a CircuitStore through a fake platform and checks what reaches storage, and when. An edit
 * arms a timer that writes the projects half a second later, while leaving a circuit stores it at
 * once and opening one arms nothing. Tests move the fake clock by hand and then compare the state
 * in memory with the JSON under the projects key. The settings tests plant stored text first, then
 * call initSettings, because that call merges it over the defaults and applies the theme.
 */
#include <gtest/gtest.h>

#include "lib/circuit/circuitStore.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

class Circuits : public ::testing::Test {
 protected:
  // Without initProjects there is no active project or circuit, and the helpers below and the
  // tests dereference both ids unchecked.
  void SetUp() override { store.initProjects(); }
  const CircuitState& state() { return store.getState(); }
  const Project& activeProject() {
    return *findProject(state().projects, *state().activeProjectId);
  }
  const ProjectCircuit& storedCircuit(std::size_t index) { return activeProject().circuits[index]; }
  int projectWrites() { return fake.storage.writesOf(PROJECTS_KEY); }
  // Counts components in the stored JSON, not in memory, which is how a test tells a written edit
  // from one still waiting for the timer. Throws if nothing was stored under the key yet. A
  // project absent from the list gives 0, the same answer as an empty circuit.
  std::size_t storedComponentCount(std::size_t circuitIndex = 0) {
    Json list = Json::parse(fake.storage.values.at(PROJECTS_KEY));
    for (const Json& project : list) {
      if (project["id"] == *state().activeProjectId) {
        return project["circuits"][circuitIndex]["circuit"]["components"].size();
      }
    }
    return 0;
  }

  // The store is built from this platform, so the fake must be declared first: members are
  // constructed in order and destroyed in reverse, which lets the store cancel its timer on a
  // clock that still exists.
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
};

TEST_F(Circuits, AddCircuitSavesAndSwitchesToIt) {
  store.addComponent("battery", 0, 0);
  std::string first = *state().activeCircuitId;
  std::string id = store.addCircuit("Second");
  EXPECT_EQ(state().activeCircuitId, id);
  EXPECT_EQ(activeProject().activeCircuitId, id);
  EXPECT_EQ(storedCircuit(1).name, "Second");
  EXPECT_TRUE(state().components->empty());
  // No time has passed, so the timer has not written the battery. It is in storage because
  // addCircuit stores the circuit being left together with the new one.
  EXPECT_EQ(storedComponentCount(0), 1u);
  EXPECT_EQ(fake.time.pendingCount(), 1u);  // the edit before, not the switch
}

TEST_F(Circuits, CircuitActionsNeedAnActiveProject) {
  testing::FakePlatform other;
  // This store never gets initProjects, so it has no active project. Each action must then return
  // without touching state or storage, and addCircuit reports the refusal as an empty id.
  CircuitStore bare(other.platform());
  EXPECT_EQ(bare.addCircuit("X"), "");
  bare.switchCircuit("x");
  bare.renameCircuit("x", "y");
  bare.deleteCircuit("x");
  bare.saveActiveCircuit();
  EXPECT_TRUE(bare.getState().projects->empty());
  EXPECT_TRUE(other.storage.values.empty());
}

TEST_F(Circuits, SwitchingBackRestoresSelectionUndoAndSimulationOutputs) {
  std::string a = *state().activeCircuitId;
  std::string part = store.addComponent("resistor", 0, 0);
  UndoStack pastOfA = state().past;
  std::string b = store.addCircuit("B");
  EXPECT_FALSE(state().selectedId);
  EXPECT_TRUE(state().past->empty());
  EXPECT_EQ(state().solveResult, emptySolveResult());
  // A background view exists for a circuit that was opened and then left, never for the active
  // one. So a has one while B is open, and after the switch back the two answers trade places.
  ASSERT_NE(store.backgroundView(a), nullptr);
  EXPECT_EQ(store.backgroundView(a)->past, pastOfA);
  EXPECT_EQ(store.backgroundView(b), nullptr);

  store.addComponent("led", 0, 0);
  store.switchCircuit(a);
  EXPECT_EQ(state().selectedId, part);
  EXPECT_EQ(state().past, pastOfA);
  EXPECT_EQ(store.backgroundView(a), nullptr);
  EXPECT_NE(store.backgroundView(b), nullptr);
  EXPECT_EQ(state().components->size(), 1u);
  EXPECT_EQ(storedComponentCount(1), 1u);  // B's led was stored when it was left

  // The state pointers are compared, not the contents: switching to the circuit already open or to
  // an unknown id must not even publish an equal new state.
  auto before = store.getStatePtr();
  store.switchCircuit(a);
  store.switchCircuit("unknown");
  EXPECT_EQ(store.getStatePtr(), before);
}

// A view that answers a change with an action of its own: the switch it makes is a load, not
// an edit, and a listener after it sees the selection before the switch.
TEST_F(Circuits, AnActionTakenInsideAListenerIsJudgedAndToldInOrder) {
  std::string a = *state().activeCircuitId;
  std::string part = store.addComponent("battery", 0, 0);
  std::string b = store.addCircuit("B");
  store.switchCircuit(a);
  // Lets the battery's save run out first. Otherwise the check at the end could not tell a timer
  // armed by the switch from one left over from this edit.
  fake.time.advance(AUTO_SAVE_DELAY_MS);
  ASSERT_FALSE(store.hasPendingSave());
  Subscription switcher = store.subscribe([&](const CircuitState& next, const CircuitState& old) {
    // Fires when a selection turns into none. The switch made here goes from no selection to none
    // in B, so the listener does not trigger itself again.
    if (next.selectedId != old.selectedId && !next.selectedId) store.switchCircuit(b);
  });
  std::vector<std::optional<std::string>> seen;
  Subscription watcher = store.subscribe(
      [&](const CircuitState& next, const CircuitState&) { seen.push_back(next.activeCircuitId); });
  store.selectComponent(std::nullopt);
  // The switch happens while the deselection is still being told, yet watcher gets the deselection
  // first, with a active, and then the switch, with b.
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{a, b}));
  EXPECT_EQ(state().activeCircuitId, b);
  EXPECT_FALSE(store.hasPendingSave());
}

TEST_F(Circuits, RenameCircuit) {
  std::string id = *state().activeCircuitId;
  store.renameCircuit(id, "Main");
  EXPECT_EQ(storedCircuit(0).name, "Main");
  // The clock has not moved since the rename, so this text was written by renameCircuit itself and
  // not by the timer.
  EXPECT_EQ(Json::parse(fake.storage.values.at(PROJECTS_KEY))[0]["circuits"][0]["name"], "Main");
}

TEST_F(Circuits, DeletingCircuits) {
  std::string a = *state().activeCircuitId;
  store.deleteCircuit(a);  // the last circuit stays
  EXPECT_EQ(activeProject().circuits.size(), 1u);

  store.addComponent("battery", 0, 0);
  std::string b = store.addCircuit("B");
  std::string c = store.addCircuit("C");
  store.deleteCircuit(b);  // not active
  EXPECT_EQ(state().activeCircuitId, c);
  EXPECT_EQ(activeProject().circuits.size(), 2u);
  EXPECT_EQ(store.backgroundView(b), nullptr);

  // Deleting the active circuit loads another one, and a load must not arm a timer, so the count
  // has to be the same afterwards.
  int timers = static_cast<int>(fake.time.pendingCount());
  store.deleteCircuit(c);  // active: the first remaining opens with what it remembered
  EXPECT_EQ(state().activeCircuitId, a);
  EXPECT_EQ(activeProject().activeCircuitId, a);
  EXPECT_EQ(state().components->size(), 1u);
  // The one step is the battery added before B was opened; it comes from what a remembered, since
  // loading records no step of its own.
  EXPECT_EQ(state().past->size(), 1u);
  EXPECT_EQ(store.openSessionCount(), 1u);  // b and c are gone with their circuits
  EXPECT_EQ(static_cast<int>(fake.time.pendingCount()), timers);
}

TEST_F(Circuits, ADragIsWrittenOnceHalfASecondAfterItEnds) {
  std::string id = store.addComponent("resistor", 0, 0);
  store.beginTransaction();
  for (int i = 1; i <= 10; ++i) {
    fake.time.advance(100);
    store.moveComponent(id, 40.0 * i, 0);
  }
  store.endTransaction();
  // Counting starts after the drag's 1000 ms, so these checks measure from endTransaction: no
  // write at 499 ms, one at 500, and none in the 5 seconds after it.
  int writes = projectWrites();
  fake.time.advance(499);
  EXPECT_EQ(projectWrites(), writes);
  fake.time.advance(1);
  EXPECT_EQ(projectWrites(), writes + 1);
  // The clock has not moved since the timer fired, so the time of the save and the current time
  // are equal.
  EXPECT_EQ(activeProject().updatedAt, fake.time.now);
  Json stored = Json::parse(fake.storage.values.at(PROJECTS_KEY));
  EXPECT_EQ(stored[0]["circuits"][0]["circuit"]["components"][0]["x"], 400);
  fake.time.advance(5000);
  EXPECT_EQ(projectWrites(), writes + 1);
}

TEST_F(Circuits, LoadsNeverArmTheTimer) {
  std::string a = *state().activeCircuitId;
  std::string b = store.addCircuit("B");
  store.switchCircuit(a);
  std::string other = store.createProject("Other");
  store.switchProject(other);
  store.addCircuit("X");
  // Adding or opening a circuit or project puts other lists into the state, just as an edit does.
  // The store has to tell the two apart, or merely looking at a circuit would write it again.
  EXPECT_EQ(fake.time.pendingCount(), 0u);
  store.selectComponent(std::string("x"));  // not a change of the lists
  store.updateSettings({.gridVisible = false});
  EXPECT_EQ(fake.time.pendingCount(), 0u);
}

TEST_F(Circuits, UndoBackToTheOpenedStateIsStillSaved) {
  store.addComponent("led", 0, 0);
  // 600 ms is past the delay, so the led is in storage. The undo then returns to the list as it
  // was opened; a store that compared against that list would see no change and leave the led
  // stored.
  fake.time.advance(600);
  EXPECT_EQ(storedComponentCount(), 1u);
  store.undo();
  fake.time.advance(500);
  EXPECT_EQ(storedComponentCount(), 0u);
}

TEST_F(Circuits, WithAutoSaveOffOnlyLeavingACircuitStoresIt) {
  store.updateSettings({.autoSaveEnabled = false});
  std::string a = *state().activeCircuitId;
  std::string b = store.addCircuit("B");
  store.addComponent("led", 0, 0);
  fake.time.advance(1000);
  // The 0 is B as addCircuit wrote it, still empty. The led exists in memory alone, even after
  // twice the delay.
  EXPECT_EQ(storedComponentCount(1), 0u);
  EXPECT_FALSE(store.hasPendingSave());
  store.flushPendingSave();  // closing the window: nothing pending, nothing written
  EXPECT_EQ(storedComponentCount(1), 0u);
  store.switchCircuit(a);
  EXPECT_EQ(storedComponentCount(1), 1u);
}

TEST_F(Circuits, ClosingWithAPendingSaveWritesItAtOnce) {
  store.addComponent("led", 0, 0);
  ASSERT_TRUE(store.hasPendingSave());
  store.flushPendingSave();
  EXPECT_EQ(storedComponentCount(), 1u);
  EXPECT_FALSE(store.hasPendingSave());
  // The flush also has to drop the timer, or the same save would run a second time later.
  EXPECT_EQ(fake.time.pendingCount(), 0u);
}

TEST_F(Circuits, TimerSavesWhateverCircuitIsActiveWhenItFires) {
  std::string a = *state().activeCircuitId;
  std::string b = store.addCircuit("B");
  store.addComponent("led", 0, 0);
  store.switchCircuit(a);  // stores B on the way out
  store.addComponent("battery", 0, 0);
  store.addComponent("battery", 80, 0);
  // The timer is not tied to the circuit whose edit armed it. It writes a, now active, with its
  // two batteries, and B keeps the one led stored on leaving.
  fake.time.advance(500);
  EXPECT_EQ(storedComponentCount(0), 2u);
  EXPECT_EQ(storedComponentCount(1), 1u);
}

TEST_F(Circuits, DestroyingTheStoreCancelsItsTimer) {
  {
    CircuitStore shortLived(fake.platform());
    shortLived.initProjects();
    shortLived.addComponent("led", 0, 0);
    EXPECT_EQ(fake.time.pendingCount(), 1u);
  }
  // The fake clock outlives the inner store, so a timer left here would later call into a
  // destroyed object.
  EXPECT_EQ(fake.time.pendingCount(), 0u);
}

TEST(Settings, InitMergesStoredFieldsOverTheDefaults) {
  struct Case {
    const char* name;
    // Absent means the key is not in storage at all, which differs from the stored text null, a
    // value that is found and parsed.
    std::optional<std::string> stored;
    Settings expected;
  };
  Settings gridHidden = DEFAULT_SETTINGS;
  gridHidden.gridVisible = false;
  // Expected for the record whose autoSaveEnabled is the string "yes": that field keeps its
  // default, while theme and simSpeed are strings and are taken even with values such as purple.
  // The field with no member of its own lands in otherFields.
  Settings carried = DEFAULT_SETTINGS;
  carried.theme = "purple";
  carried.simSpeed = "fast";
  carried.otherFields = {{"future", {1, 2}}};
  const Case cases[] = {
      {"absent", std::nullopt, DEFAULT_SETTINGS},
      {"not JSON", "{theme", DEFAULT_SETTINGS},
      {"null", "null", DEFAULT_SETTINGS},
      {"array", "[1]", DEFAULT_SETTINGS},
      {"grid only", R"({"gridVisible":false})", gridHidden},
      {"unknown kept, wrong kind ignored",
       R"({"theme":"purple","simSpeed":"fast","autoSaveEnabled":"yes","future":[1,2]})", carried},
      {"every field of the wrong kind",
       R"({"theme":1,"gridVisible":"no","simSpeed":null,"confirmBeforeDelete":[],)"
       R"("autoSaveEnabled":{}})",
       DEFAULT_SETTINGS},
      {"not UTF-8", "{\"theme\":\"dark\xff\"}", DEFAULT_SETTINGS},
      // Unreadable rather than a crash at every start.
      {"unknown field nested 200000 deep",
       R"({"gridVisible":false,"future":)" + std::string(200000, '[') + std::string(200000, ']') +
           "}",
       DEFAULT_SETTINGS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    if (c.stored) fake.storage.values[SETTINGS_KEY] = *c.stored;
    CircuitStore store(fake.platform());
    store.initSettings();
    EXPECT_EQ(store.getState().settings, c.expected);
    // The theme is applied exactly once per start, also when nothing usable was stored and it is
    // the default.
    EXPECT_EQ(fake.themes.applied, std::vector<std::string>{c.expected.theme});
    EXPECT_EQ(fake.storage.writes.size(), 0u);  // nothing is written
  }
}

TEST(Settings, UpdateWritesTheWholeRecordAndTheTheme) {
  testing::FakePlatform fake;
  fake.storage.values[SETTINGS_KEY] = R"({"gridVisible":false,"extra":true,"level":2.0})";
  CircuitStore store(fake.platform());
  store.initSettings();
  store.updateSettings({.simSpeed = "slow"});
  // Known fields come first, with defaults filled in for those the stored text lacked, and the
  // carried ones follow. The level stored as 2.0 is written as 2.
  EXPECT_EQ(fake.storage.values.at(SETTINGS_KEY),
            R"({"theme":"light","gridVisible":false,"simSpeed":"slow",)"
            R"("confirmBeforeDelete":false,"autoSaveEnabled":true,"extra":true,"level":2})");
  EXPECT_FALSE(fake.storage.values.contains(THEME_KEY));
  // The single application is the one from initSettings. An update that names no theme neither
  // applies one nor writes the separate theme key.
  EXPECT_EQ(fake.themes.applied.size(), 1u);

  store.updateSettings({.theme = "dark"});
  EXPECT_EQ(store.getState().settings.theme, "dark");
  EXPECT_EQ(fake.storage.values.at(THEME_KEY), "dark");
  EXPECT_EQ(fake.themes.applied.back(), "dark");

  store.updateSettings({.theme = ""});
  EXPECT_EQ(store.getState().settings.theme, "");
  EXPECT_EQ(fake.themes.applied.back(), "dark");  // an empty theme is stored, not applied
  EXPECT_EQ(fake.storage.values.at(THEME_KEY), "dark");
}

}  // namespace
}  // namespace sparkbench
