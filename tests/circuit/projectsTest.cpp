/*
 * Drives a CircuitStore over in-memory storage, a hand-moved clock and a recording theme applier.
 * A typical test puts text under the storage keys, calls initProjects, which has to come before
 * any other project call, then acts on the store and compares its state with what storage now
 * holds. The tests cover first start, migration of older forms, lists that cannot be parsed or
 * read, and creating, switching, renaming, deleting, duplicating, exporting and importing
 * projects. Two storage classes that fail for chosen keys check that stored text is not lost when
 * a copy or a read fails.
 */
#include <gtest/gtest.h>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/records/circuitJson.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

// A stored circuit with one resistor, in the stored JSON form.
Json resistorCircuit(const std::string& id) {
  // The id is pasted into the text unescaped, so it must not contain quotes or backslashes. The
  // terminals lie 40 to either side of the part's x of 80, at 40 and 120.
  return Json::parse(R"({"components":[{"id":")" + id +
                     R"(","type":"resistor","x":80,"y":40,"rotation":0,"terminals":[
        {"id":"ta","componentId":")" +
                     id + R"(","x":40,"y":40,"nodeId":null},
        {"id":"tb","componentId":")" +
                     id + R"(","x":120,"y":40,"nodeId":null}],
        "properties":{"resistance":220}}],"wires":[]})");
}

// Other ids are derived from the project's: "p1" gets the circuit "p1-c" holding the resistor
// "p1-r", and tests name these directly. The order of the fields matters too, because the
// round-trip test compares the stored text character for character.
Json storedProject(const std::string& id, const std::string& name) {
  return Json{{"id", id},
              {"name", name},
              {"circuits",
               Json::array({Json{
                   {"id", id + "-c"}, {"name", "Main"}, {"circuit", resistorCircuit(id + "-r")}}})},
              {"activeCircuitId", id + "-c"},
              {"updatedAt", 5}};
}

// Gives each test its own storage, clock and store, with nothing loaded yet, so a test can fill
// storage before it calls initProjects.
class Projects : public ::testing::Test {
 protected:
  const CircuitState& state() { return store.getState(); }
  // Parses what storage holds now, not what the store has in memory; at() throws if no list has
  // been written.
  Json storedList() { return Json::parse(fake.storage.values.at(PROJECTS_KEY)); }
  // Needs initProjects to have run, since neither the active id nor the found project is checked.
  // The reference points into the current state's list, so tests copy ids into strings before
  // calls that replace that list.
  const Project& activeProject() {
    return *findProject(state().projects, *state().activeProjectId);
  }

  // Must stay declared before store, which is built from fake.platform(); members are constructed
  // in this order and destroyed in reverse.
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
};

// With empty storage the project list and the active id are written at once, whereas default
// settings are applied without being stored.
TEST_F(Projects, FirstStartCreatesAndStoresTheDefaultProject) {
  store.initProjects();
  store.initSettings();
  ASSERT_EQ(state().projects->size(), 1u);
  const Project& project = activeProject();
  EXPECT_EQ(project.name, "Untitled Project");
  ASSERT_EQ(project.circuits.size(), 1u);
  EXPECT_EQ(project.circuits[0].name, "Circuit 1");
  EXPECT_EQ(state().activeCircuitId, project.circuits[0].id);
  EXPECT_EQ(project.updatedAt, fake.time.now);
  EXPECT_TRUE(state().components->empty());
  EXPECT_EQ(fake.storage.values.at(ACTIVE_PROJECT_ID_KEY), project.id);
  EXPECT_EQ(storedList().size(), 1u);
  EXPECT_EQ(storedList()[0]["name"], "Untitled Project");
  EXPECT_FALSE(fake.storage.values.contains(SETTINGS_KEY));
  EXPECT_EQ(state().settings, DEFAULT_SETTINGS);
  // Comparing the whole vector also shows that the theme was applied exactly once.
  EXPECT_EQ(fake.themes.applied, std::vector<std::string>{"light"});
  EXPECT_EQ(fake.time.pendingCount(), 0u);  // loading is not an edit
}

TEST_F(Projects, LegacyCircuitIsMigratedAndItsKeyRemoved) {
  Json legacy = resistorCircuit("r1");
  // Takes the part out of a second circuit and appends it, giving two components whose order is
  // checked below.
  legacy["components"].push_back(resistorCircuit("r2")["components"][0]);
  // An unknown field next to components and wires must not make the old circuit unreadable.
  legacy["extra"] = "dropped";
  fake.storage.values[LEGACY_CIRCUIT_KEY] = legacy.dump();
  store.initProjects();
  ASSERT_EQ(state().projects->size(), 1u);
  EXPECT_EQ(activeProject().name, "Untitled Project");
  EXPECT_EQ(activeProject().circuits[0].name, "Circuit 1");
  ASSERT_EQ(state().components->size(), 2u);
  EXPECT_EQ((*state().components)[1]->id, "r2");
  // The old key goes away once the circuit is in the new list, so the next start does not find it
  // again.
  EXPECT_FALSE(fake.storage.values.contains(LEGACY_CIRCUIT_KEY));
  EXPECT_EQ(storedList()[0]["circuits"][0]["circuit"]["components"].size(), 2u);
}

// Until the new list is written, the old key holds the only stored copy of the circuit, so its
// removal has to depend on the write succeeding.
TEST_F(Projects, LegacyCircuitStaysWhenTheNewListCannotBeWritten) {
  fake.storage.values[LEGACY_CIRCUIT_KEY] = resistorCircuit("r1").dump();
  fake.storage.refuseWrites = true;
  store.initProjects();
  EXPECT_TRUE(fake.storage.values.contains(LEGACY_CIRCUIT_KEY));
}

TEST_F(Projects, UnreadableLegacyCircuitIsLeftInPlace) {
  // Valid JSON of the wrong shape: components is text where an array is needed. The store starts
  // empty and leaves the old text as it was.
  fake.storage.values[LEGACY_CIRCUIT_KEY] = R"({"components":"no"})";
  store.initProjects();
  EXPECT_TRUE(state().components->empty());
  EXPECT_EQ(fake.storage.values.at(LEGACY_CIRCUIT_KEY), R"({"components":"no"})");
}

// Migration is for a start without stored projects. With a list present, the old circuit is
// neither imported nor removed.
TEST_F(Projects, LegacyKeyIsIgnoredWhenTheListHasProjects) {
  fake.storage.values[PROJECTS_KEY] = Json::array({storedProject("p1", "One")}).dump();
  fake.storage.values[LEGACY_CIRCUIT_KEY] = resistorCircuit("legacy").dump();
  store.initProjects();
  EXPECT_EQ(activeProject().id, "p1");
  EXPECT_TRUE(fake.storage.values.contains(LEGACY_CIRCUIT_KEY));
}

// A project from before there were several circuits has one "circuit" field and no "circuits" or
// "activeCircuitId". Loading wraps it as a single circuit with the id "old-circuit-1", made from
// the project's id, and keeps its updatedAt of 7.
TEST_F(Projects, SingleCircuitProjectOpensAsCircuitOne) {
  Json single = {
      {"id", "old"}, {"name", "Old"}, {"updatedAt", 7}, {"circuit", resistorCircuit("r1")}};
  fake.storage.values[PROJECTS_KEY] = Json::array({single}).dump();
  store.initProjects();
  const Project& project = activeProject();
  ASSERT_EQ(project.circuits.size(), 1u);
  EXPECT_EQ(project.circuits[0].id, "old-circuit-1");
  EXPECT_EQ(project.circuits[0].name, "Circuit 1");
  EXPECT_EQ(state().activeCircuitId, "old-circuit-1");
  EXPECT_EQ(project.updatedAt, 7);
  EXPECT_EQ(state().components->size(), 1u);
  // Not written back until the next save.
  EXPECT_EQ(Json::parse(fake.storage.values.at(PROJECTS_KEY))[0].contains("circuit"), true);
}

// When no project can be read from the text, the store opens a default project and keeps the exact
// old text under UNREADABLE_PROJECTS_KEY.
TEST_F(Projects, AListThatIsNotAJsonArrayIsKeptAsideWhole) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The 100000 nested brackets would exhaust the stack of a reader that recurses without a limit.
  // In the NUL case the text before the NUL is a valid empty list, so a reader stopping there
  // would drop the rest unnoticed; it is built from std::string pieces so that its length counts
  // past the NUL.
  const Case cases[] = {
      {"not an array", R"({"id":"p1"})"},
      {"not JSON", "[{"},
      {"not UTF-8", "[\"\xff\xfe\"]"},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
      {"no readable element", "[4,null]"},
      {"a NUL byte and more after a list", std::string("[]") + '\0' + "[{\"id\":\"lost\"}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate platform for each case, because a copy kept by an earlier case would push the
    // next one to a numbered key.
    testing::FakePlatform platform;
    platform.storage.values[PROJECTS_KEY] = c.text;
    CircuitStore fresh(platform.platform());
    fresh.initProjects();
    ASSERT_EQ(fresh.getState().projects->size(), 1u);
    EXPECT_EQ((*fresh.getState().projects)[0].name, "Untitled Project");
    EXPECT_EQ(platform.storage.values.at(UNREADABLE_PROJECTS_KEY), c.text);
  }
}

// A rejected element is left out of the list while its neighbours load normally, and it is copied
// aside at the first save, before it would vanish from the stored list.
TEST_F(Projects, OneBadProjectCostsOnlyItself) {
  struct Case {
    const char* name;
    Json bad;
  };
  // Each variant starts from a readable project and breaks one thing: a missing field, an empty
  // circuit array, or a component without x deep inside the project.
  Json noUpdatedAt = storedProject("p2", "Two");
  noUpdatedAt.erase("updatedAt");
  Json noCircuits = storedProject("p2", "Two");
  noCircuits["circuits"] = Json::array();
  Json unreadableComponent = storedProject("p2", "Two");
  unreadableComponent["circuits"][0]["circuit"]["components"][0].erase("x");
  const Case cases[] = {
      {"missing updatedAt", noUpdatedAt},
      {"empty circuits", noCircuits},
      {"component without position", unreadableComponent},
      {"number element", Json(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bad element stands between two good ones, so a reader that stops at the first failure
    // would lose "Three".
    const std::string text =
        Json::array({storedProject("p1", "One"), c.bad, storedProject("p3", "Three")}).dump();
    testing::FakePlatform platform;
    platform.storage.values[PROJECTS_KEY] = text;
    // The active project is the one after the bad element, which shows that it is found by id and
    // not by its place in the stored array.
    platform.storage.values[ACTIVE_PROJECT_ID_KEY] = "p3";
    CircuitStore fresh(platform.platform());
    fresh.initProjects();
    const ProjectList& projects = fresh.getState().projects;
    ASSERT_EQ(projects->size(), 2u);
    EXPECT_EQ((*projects)[0].name, "One");
    EXPECT_EQ((*projects)[1].name, "Three");
    EXPECT_EQ(fresh.getState().activeProjectId, "p3");
    EXPECT_EQ(fresh.getState().components->size(), 1u);
    // Loading writes no list; the stored text stays whole until the first save.
    EXPECT_EQ(platform.storage.values.at(PROJECTS_KEY), text);
    EXPECT_FALSE(platform.storage.values.contains(UNREADABLE_PROJECTS_KEY));

    // This first save writes both keys: the rejected element goes to the unreadable key as a
    // one-element array, and the list is rewritten with p1 and p3.
    fresh.saveActiveCircuit();
    EXPECT_EQ(Json::parse(platform.storage.values.at(UNREADABLE_PROJECTS_KEY)),
              Json::array({c.bad}));
    Json saved = Json::parse(platform.storage.values.at(PROJECTS_KEY));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["id"], "p1");
    EXPECT_EQ(saved[1]["id"], "p3");
  }
}

// A copy goes to the first free name: the plain key, then ":2", then ":3". With the first two
// taken, "third" lands under ":3".
TEST_F(Projects, AnOlderUnreadableCopyIsNeverOverwritten) {
  fake.storage.values[UNREADABLE_PROJECTS_KEY] = "first";
  fake.storage.values[UNREADABLE_PROJECTS_KEY + std::string(":2")] = "second";
  fake.storage.values[PROJECTS_KEY] = "third";
  store.initProjects();
  EXPECT_EQ(fake.storage.values.at(UNREADABLE_PROJECTS_KEY), "first");
  EXPECT_EQ(fake.storage.values.at(UNREADABLE_PROJECTS_KEY + std::string(":2")), "second");
  EXPECT_EQ(fake.storage.values.at(UNREADABLE_PROJECTS_KEY + std::string(":3")), "third");
  store.saveActiveCircuit();  // kept once only
  EXPECT_FALSE(fake.storage.values.contains(UNREADABLE_PROJECTS_KEY + std::string(":4")));
}

// Storage that refuses the copy must not receive the new list over the unreadable one.
class RefusingCopies : public testing::MemoryKeyValueStore {
 public:
  // Matches by prefix, so numbered copies such as ":2" are refused as well, while writes to other
  // keys go through.
  bool set(const std::string& key, const std::string& value) override {
    if (key.starts_with(UNREADABLE_PROJECTS_KEY)) return false;
    return MemoryKeyValueStore::set(key, value);
  }
};

TEST(UnreadableProjects, StayInPlaceWhileTheyCannotBeCopied) {
  RefusingCopies storage;
  testing::ManualTime time;
  testing::RecordingThemeApplier themes;
  storage.values[PROJECTS_KEY] = "garbage";
  // The platform is put together by hand to use the special storage; time appears twice because
  // ManualTime fills two of its roles. These objects are declared before the store that uses them,
  // so they outlive it.
  CircuitStore store(StorePlatform{storage, time, time, themes});
  store.initProjects();
  // An edit followed by an explicit save would normally rewrite the list. Here the unreadable text
  // has no copy yet, so it has to stay.
  store.addComponent("led", 0, 0);
  store.saveActiveCircuit();
  EXPECT_EQ(storage.values.at(PROJECTS_KEY), "garbage");
  EXPECT_EQ(store.getState().projects->size(), 1u);  // the program still runs on its default
}

// Storage whose reads of one key fail, as a read of a damaged page or a busy file would.
class FailingReads : public testing::MemoryKeyValueStore {
 public:
  // Failed is a separate status with its own message, so the store can tell a read that went wrong
  // from a key that holds nothing. Treating the two alike would start a fresh list over stored
  // projects.
  StoredRead read(const std::string& key) override {
    if (key == failingKey) return StoredRead{StoredRead::Status::Failed, {}, "disk I/O error"};
    return MemoryKeyValueStore::read(key);
  }
  // Tests set this to make reads of one key fail and clear it to let them succeed again, with the
  // same stored values throughout.
  std::string failingKey;
};

// After a failed read the store works in memory, and neither the list nor the active id may be
// written, whether by auto-save, explicit save or createProject.
TEST(UnreadableProjects, AFailedReadIsNotAnEmptyListAndNothingIsWrittenOverIt) {
  FailingReads storage;
  testing::ManualTime time;
  testing::RecordingThemeApplier themes;
  const std::string stored = Json::array({storedProject("p1", "Mine")}).dump();
  storage.values[PROJECTS_KEY] = stored;
  storage.values[ACTIVE_PROJECT_ID_KEY] = "p1";
  storage.failingKey = PROJECTS_KEY;
  CircuitStore store(StorePlatform{storage, time, time, themes});
  store.initProjects();
  EXPECT_EQ(store.projectsReadFailure(), "disk I/O error");
  ASSERT_EQ(store.getState().projects->size(), 1u);  // the program runs on a fresh list
  store.addComponent("led", 0, 0);
  // Moves the clock by the full auto-save delay, so a save waiting for the edit gets its chance to
  // write.
  time.advance(AUTO_SAVE_DELAY_MS);
  EXPECT_FALSE(store.saveActiveCircuit());  // a failure, not a success
  store.createProject("Another");
  EXPECT_EQ(storage.values.at(PROJECTS_KEY), stored);
  // The fresh project's id must not replace "p1" either, or the next run would not open the user's
  // project.
  EXPECT_EQ(storage.values.at(ACTIVE_PROJECT_ID_KEY), "p1");
  // Nothing was read, so there is no text to copy aside.
  EXPECT_FALSE(storage.values.contains(UNREADABLE_PROJECTS_KEY));

  // The next run reads it whole.
  storage.failingKey.clear();
  // A second store over the same storage stands for the next run of the program.
  CircuitStore next(StorePlatform{storage, time, time, themes});
  next.initProjects();
  EXPECT_FALSE(next.projectsReadFailure());
  EXPECT_EQ(next.getState().activeProjectId, "p1");
}

// After a failed read the user either reads again or goes on with the list in memory; either
// way the work done meanwhile and the stored text both survive.
TEST(UnreadableProjects, RetryOpensTheStoredListWithTheWorkDoneMeanwhileAdded) {
  FailingReads storage;
  testing::ManualTime time;
  testing::RecordingThemeApplier themes;
  const std::string stored = Json::array({storedProject("p1", "Mine")}).dump();
  storage.values[PROJECTS_KEY] = stored;
  storage.values[ACTIVE_PROJECT_ID_KEY] = "p1";
  storage.failingKey = PROJECTS_KEY;
  CircuitStore store(StorePlatform{storage, time, time, themes});
  store.initProjects();
  // The default project made after the failed read holds no work yet, so it does not count as
  // unsaved.
  EXPECT_FALSE(store.hasUnsavedProjects());
  EXPECT_FALSE(store.retryReadingProjects());  // still failing: nothing changes
  EXPECT_TRUE(store.projectsReadFailure());
  store.addComponent("led", 0, 0);
  time.advance(AUTO_SAVE_DELAY_MS);
  // Once the delay has passed the edited list still cannot be written, and it is reported as
  // unsaved.
  EXPECT_TRUE(store.hasUnsavedProjects());
  EXPECT_EQ(storage.values.at(PROJECTS_KEY), stored);

  storage.failingKey.clear();
  EXPECT_TRUE(store.retryReadingProjects());
  EXPECT_FALSE(store.projectsReadFailure());
  EXPECT_FALSE(store.hasUnsavedProjects());
  // After the retry the stored active id decides what is open, not the project that was edited
  // meanwhile.
  EXPECT_EQ(store.getState().activeProjectId, "p1");
  const Json saved = Json::parse(storage.values.at(PROJECTS_KEY));
  ASSERT_EQ(saved.size(), 2u);
  // Stored projects keep their place at the front and the one edited in memory is added after
  // them.
  EXPECT_EQ(saved[0]["id"], "p1");
  EXPECT_EQ(saved[1]["circuits"][0]["circuit"]["components"].size(), 1u);

  // An edit not yet written (auto-save waiting, or off) counts too; an untouched fresh list
  // adds nothing.
  for (const bool edited : {true, false}) {
    SCOPED_TRACE(edited ? "edited" : "untouched");
    // Counted anew on each pass because the first one adds a project: it goes from 2 to 3, and the
    // untouched pass then starts and ends at 3.
    const std::size_t before = Json::parse(storage.values.at(PROJECTS_KEY)).size();
    storage.failingKey = PROJECTS_KEY;
    CircuitStore again(StorePlatform{storage, time, time, themes});
    again.initProjects();
    // The clock is not moved after this edit, so retryReadingProjects has to notice work that no
    // auto-save has handled yet.
    if (edited) again.addComponent("led", 0, 0);
    storage.failingKey.clear();
    EXPECT_TRUE(again.retryReadingProjects());
    EXPECT_EQ(Json::parse(storage.values.at(PROJECTS_KEY)).size(), before + (edited ? 1 : 0));
  }
}

// Going on with the fresh list overwrites the stored one, so the old text must first be read and
// copied. While the read still fails there is nothing to copy, and the call returns false without
// writing.
TEST(UnreadableProjects, AFreshListIsStoredOnlyOnceTheOldTextIsKeptAside) {
  FailingReads storage;
  testing::ManualTime time;
  testing::RecordingThemeApplier themes;
  storage.values[PROJECTS_KEY] = "[{\"half a list\"";
  storage.failingKey = PROJECTS_KEY;
  CircuitStore store(StorePlatform{storage, time, time, themes});
  store.initProjects();
  store.addComponent("led", 0, 0);
  EXPECT_FALSE(store.continueWithFreshProjects());  // unreadable still: nothing written
  EXPECT_EQ(storage.values.at(PROJECTS_KEY), "[{\"half a list\"");
  EXPECT_FALSE(storage.values.contains(UNREADABLE_PROJECTS_KEY));

  storage.failingKey.clear();
  // The text can now be read though it is still not valid JSON. It is copied aside whole, and then
  // the list in memory, with the LED, takes its place.
  EXPECT_TRUE(store.continueWithFreshProjects());
  EXPECT_FALSE(store.projectsReadFailure());
  EXPECT_EQ(storage.values.at(UNREADABLE_PROJECTS_KEY), "[{\"half a list\"");
  const Json saved = Json::parse(storage.values.at(PROJECTS_KEY));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["circuits"][0]["circuit"]["components"].size(), 1u);
  // Writing the active id resumes together with the list, so the next start finds the project that
  // was open.
  EXPECT_EQ(storage.values.at(ACTIVE_PROJECT_ID_KEY), saved[0]["id"]);
}

TEST_F(Projects, StoredActiveIdChoosesTheProjectAndFallsBackToTheFirst) {
  Json list = Json::array({storedProject("p1", "One"), storedProject("p2", "Two")});
  // This id matches no circuit in the project, so opening p2 has to fall back to its first
  // circuit, "p2-c".
  list[1]["activeCircuitId"] = "nothing";
  fake.storage.values[PROJECTS_KEY] = list.dump();
  fake.storage.values[ACTIVE_PROJECT_ID_KEY] = "p2";
  store.initProjects();
  EXPECT_EQ(state().activeProjectId, "p2");
  EXPECT_EQ(state().activeCircuitId, "p2-c");  // its first circuit

  testing::FakePlatform other;
  other.storage.values[PROJECTS_KEY] = list.dump();
  other.storage.values[ACTIVE_PROJECT_ID_KEY] = "gone";
  CircuitStore second(other.platform());
  second.initProjects();
  EXPECT_EQ(second.getState().activeProjectId, "p1");
  // The fallback is also written back: "gone" is replaced by the id of the project actually
  // opened.
  EXPECT_EQ(other.storage.values.at(ACTIVE_PROJECT_ID_KEY), "p1");
}

// Compares text, not values, so field order and number form count as well: updatedAt is held as a
// double but must come out as 5, not 5.0.
TEST_F(Projects, StoredListRoundTripsInItsCurrentForm) {
  Json list = Json::array({storedProject("p1", "One")});
  fake.storage.values[PROJECTS_KEY] = list.dump();
  store.initProjects();
  // Saving stamps the active project with the current time, so the clock is set to the stored
  // value to keep the texts equal.
  fake.time.now = 5;  // same updatedAt as stored
  store.saveActiveCircuit();
  EXPECT_EQ(fake.storage.values.at(PROJECTS_KEY), list.dump());
}

// The battery is added without moving the clock, so it can reach storage only because
// createProject saves the circuit being left. The new project starts with no parts and no undo
// history.
TEST_F(Projects, CreateProjectSavesTheOldCircuitAndOpensAnEmptyOne) {
  store.initProjects();
  store.addComponent("battery", 0, 0);
  std::string first = *state().activeProjectId;
  std::string id = store.createProject("Second");
  EXPECT_EQ(state().activeProjectId, id);
  EXPECT_TRUE(state().components->empty());
  EXPECT_TRUE(state().past->empty());
  EXPECT_EQ(activeProject().name, "Second");
  EXPECT_EQ(activeProject().circuits[0].name, "Circuit 1");
  EXPECT_EQ(fake.storage.values.at(ACTIVE_PROJECT_ID_KEY), id);
  Json stored = storedList();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["circuits"][0]["circuit"]["components"].size(), 1u);
}

TEST_F(Projects, SwitchProjectSavesTheOneLeftAndLoadsAfresh) {
  store.initProjects();
  std::string first = *state().activeProjectId;
  std::string second = store.createProject("Second");
  store.addComponent("led", 0, 0);
  fake.time.advance(100);
  // Leaving the second project has to store its LED in the project list first, because the loaded
  // circuit then replaces the components in the state.
  store.switchProject(first);
  EXPECT_EQ(state().activeProjectId, first);
  EXPECT_TRUE(state().components->empty());
  EXPECT_TRUE(state().past->empty());
  EXPECT_FALSE(state().selectedId);
  const Project* left = findProject(state().projects, second);
  EXPECT_EQ(left->circuits[0].circuit.components->size(), 1u);

  auto before = store.getStatePtr();
  store.switchProject(first);
  // Switching to the project already open yields the very same state object, so nothing is
  // reloaded and undo history would survive.
  EXPECT_EQ(store.getStatePtr(), before);
  // An unknown id is ignored and leaves the active project as it is.
  store.switchProject("unknown");
  EXPECT_EQ(state().activeProjectId, first);
}

TEST_F(Projects, RenameKeepsUpdatedAt) {
  store.initProjects();
  std::string id = *state().activeProjectId;
  // Copied before the clock moves by 1000, so a rename that stamped the project would show up as a
  // difference.
  double updatedAt = activeProject().updatedAt;
  fake.time.advance(1000);
  store.renameProject(id, "Renamed");
  EXPECT_EQ(activeProject().name, "Renamed");
  EXPECT_EQ(activeProject().updatedAt, updatedAt);
  EXPECT_EQ(storedList()[0]["name"], "Renamed");
}

TEST_F(Projects, DeletingProjects) {
  store.initProjects();
  std::string only = *state().activeProjectId;
  // Deleting the last project leaves a new default one with a different id, so there is still an
  // active project, and its id is stored.
  store.deleteProject(only);
  ASSERT_EQ(state().projects->size(), 1u);
  EXPECT_NE(*state().activeProjectId, only);
  EXPECT_EQ(activeProject().name, "Untitled Project");
  EXPECT_EQ(fake.storage.values.at(ACTIVE_PROJECT_ID_KEY), *state().activeProjectId);

  std::string a = *state().activeProjectId;
  std::string b = store.createProject("B");
  std::string c = store.createProject("C");
  // createProject left C open, so B is opened again to test deletion of the active project; A then
  // takes over as first in the list.
  store.switchProject(b);
  store.deleteProject(b);  // the active one: the first in list order takes over
  EXPECT_EQ(state().activeProjectId, a);
  store.deleteProject(c);  // not active: nothing is reloaded
  EXPECT_EQ(state().activeProjectId, a);
  EXPECT_EQ(state().projects->size(), 1u);
  EXPECT_EQ(storedList().size(), 1u);
}

// The battery has not been saved when duplicateProject runs, so the copy must be made from the
// current edits. The project and its circuits get new ids, while components keep theirs.
TEST_F(Projects, DuplicateHoldsUnsavedEditsAndOpensTheCopy) {
  store.initProjects();
  std::string source = *state().activeProjectId;
  store.renameProject(source, "Robot");
  store.addComponent("battery", 0, 0);
  std::string componentId = (*state().components)[0]->id;
  std::string sourceCircuit = *state().activeCircuitId;
  std::string copy = store.duplicateProject(source);
  EXPECT_NE(copy, source);
  EXPECT_EQ(state().activeProjectId, copy);
  EXPECT_EQ(activeProject().name, "Robot (copy)");
  EXPECT_NE(activeProject().circuits[0].id, sourceCircuit);
  EXPECT_EQ(state().activeCircuitId, activeProject().circuits[0].id);
  ASSERT_EQ(state().components->size(), 1u);
  EXPECT_EQ((*state().components)[0]->id, componentId);
  EXPECT_TRUE(state().past->empty());
  // With an unknown id nothing is copied and the given id comes back, so a caller cannot take the
  // returned id as proof that a copy exists.
  EXPECT_EQ(store.duplicateProject("missing"), "missing");
}

TEST_F(Projects, DuplicateOpensTheCircuitAtTheSourcesActivePosition) {
  store.initProjects();
  store.addCircuit("Second");
  store.addCircuit("Third");
  // Opens the middle one of three circuits, so a copy that opened its first or last circuit would
  // fail. Circuit ids are new in the copy, which is why the active one has to be carried over by
  // position.
  store.switchCircuit(activeProject().circuits[1].id);
  store.duplicateProject(*state().activeProjectId);
  EXPECT_EQ(state().activeCircuitId, activeProject().circuits[1].id);
  EXPECT_EQ(activeProject().circuits[1].name, "Second");
}

// Exported text includes the unsaved LED, making two components with the stored resistor, while
// the stored list still has one.
TEST_F(Projects, ExportHoldsUnsavedEditsInItsFixedForm) {
  fake.storage.values[PROJECTS_KEY] = Json::array({storedProject("p1", "One")}).dump();
  store.initProjects();
  store.addComponent("led", 0, 0);
  std::optional<std::string> text = store.exportProject("p1");
  ASSERT_TRUE(text);
  Json file = Json::parse(*text);
  std::vector<std::string> keys;
  // Collects the keys in the order they stand in the file, because that order is part of the form
  // being checked.
  for (auto it = file.begin(); it != file.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "name", "circuits", "activeCircuitId"}));
  EXPECT_EQ(file["version"], 2);
  EXPECT_EQ(file["circuits"][0]["circuit"]["components"].size(), 2u);
  // The first 18 characters cover the opening brace, its line break and the whole version line,
  // which fixes the indent at two spaces.
  EXPECT_EQ(text->substr(0, 18), "{\n  \"version\": 2,\n");
  // The stored list is not changed by exporting.
  EXPECT_EQ(storedList()[0]["circuits"][0]["circuit"]["components"].size(), 1u);
  EXPECT_FALSE(store.exportProject("nope"));
}

// An import gets new project and circuit ids, so the same file can be imported repeatedly without
// clashing with the original or with itself. It does not change which project is open.
TEST_F(Projects, ImportingTwiceGivesTwoNewProjectsAndKeepsTheActiveOne) {
  fake.storage.values[PROJECTS_KEY] = Json::array({storedProject("p1", "One")}).dump();
  store.initProjects();
  std::string text = *store.exportProject("p1");
  std::optional<std::string> first = store.importProject(text);
  std::optional<std::string> second = store.importProject(text);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(state().activeProjectId, "p1");
  ASSERT_EQ(state().projects->size(), 3u);
  // Imports go to the end of the list, so the first one follows p1 at index 1.
  const Project& imported = (*state().projects)[1];
  EXPECT_EQ(imported.name, "One");
  EXPECT_NE(imported.circuits[0].id, "p1-c");
  // The file names its active circuit by the old id, which has to be translated to the new one.
  EXPECT_EQ(imported.activeCircuitId, imported.circuits[0].id);
  EXPECT_EQ(imported.updatedAt, fake.time.now);
  EXPECT_EQ(storedList().size(), 3u);
}

TEST_F(Projects, ImportValidity) {
  store.initProjects();
  // A file that imports as it stands. Its second circuit is the active one, so a correct
  // translation of the active id differs from the fallback to the first.
  Json good = {
      {"version", 2},
      {"name", "File"},
      {"circuits",
       Json::array({Json{{"id", "a"}, {"name", "A"}, {"circuit", resistorCircuit("r")}},
                    Json{{"id", "b"},
                         {"name", "B"},
                         {"circuit", {{"components", Json::array()}, {"wires", Json::array()}}}}})},
      {"activeCircuitId", "b"}};
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    bool valid;
  };
  // The version has to be a number, but its value is not restricted: 1 and 3.5 both pass. An
  // unknown active circuit is accepted too, whereas an active id that is not text is refused.
  const Case cases[] = {
      {"as exported", [](Json&) {}, true},
      {"version 1", [](Json& j) { j["version"] = 1; }, true},
      {"version 3.5", [](Json& j) { j["version"] = 3.5; }, true},
      {"unknown active circuit", [](Json& j) { j["activeCircuitId"] = "zzz"; }, true},
      {"empty circuits", [](Json& j) { j["circuits"] = Json::array(); }, false},
      {"version as text", [](Json& j) { j["version"] = "2"; }, false},
      {"no version", [](Json& j) { j.erase("version"); }, false},
      {"name not a string", [](Json& j) { j["name"] = 5; }, false},
      {"circuit without name", [](Json& j) { j["circuits"][0].erase("name"); }, false},
      {"circuit without wires", [](Json& j) { j["circuits"][1]["circuit"].erase("wires"); }, false},
      {"active id not a string", [](Json& j) { j["activeCircuitId"] = nullptr; }, false},
      {"array", [](Json& j) { j = Json::array({j}); }, false},
      {"null", [](Json& j) { j = nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json file = good;
    c.edit(file);
    // Recorded before the call, so a refused file can be shown to change neither the list in
    // memory nor the stored text.
    std::size_t before = state().projects->size();
    std::string storedBefore = fake.storage.values.at(PROJECTS_KEY);
    std::optional<std::string> id = store.importProject(file.dump());
    EXPECT_EQ(id.has_value(), c.valid);
    if (!c.valid) {
      EXPECT_EQ(state().projects->size(), before);
      EXPECT_EQ(fake.storage.values.at(PROJECTS_KEY), storedBefore);
      continue;
    }
    const Project& project = *findProject(state().projects, *id);
    // Ids are new after import, so circuits are matched by position: "b" was second and gives
    // circuits[1], and "zzz" matches nothing and gives circuits[0].
    std::string expectedActive =
        file["activeCircuitId"] == "b" ? project.circuits[1].id : project.circuits[0].id;
    EXPECT_EQ(project.activeCircuitId, expectedActive);
  }
  // \xc3 starts a two-byte UTF-8 character that \x28 cannot complete, and 1e999999 and 1e400 lie
  // beyond the range of a double. Each must give an empty result and not an exception.
  const char* hostile[] = {"", "not json", "\xc3\x28", "1e999999", "{\"version\":1e400}"};
  for (const char* text : hostile) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(store.importProject(text));
  }
  // Very deep nesting that is never closed has to be refused without running out of stack.
  EXPECT_FALSE(store.importProject(std::string(100000, '{')));
  // Anything after the value is refused, a NUL byte as much as a space.
  for (char separator : {' ', '\0'}) {
    // Shown as a number, since a space or NUL would be invisible in the failure message.
    SCOPED_TRACE(static_cast<int>(separator));
    EXPECT_FALSE(store.importProject(good.dump() + separator + "x"));
  }
}

// Both circuits arrive as "same". Each gets an id of its own, and the active id, which fits both,
// goes to the first.
TEST_F(Projects, ImportOfDuplicateCircuitIdsGivesDistinctIds) {
  store.initProjects();
  Json circuit = {{"id", "same"},
                  {"name", "X"},
                  {"circuit", {{"components", Json::array()}, {"wires", Json::array()}}}};
  Json file = {{"version", 2},
               {"name", "Dup"},
               {"circuits", Json::array({circuit, circuit})},
               {"activeCircuitId", "same"}};
  std::optional<std::string> id = store.importProject(file.dump());
  ASSERT_TRUE(id);
  const Project& project = *findProject(state().projects, *id);
  EXPECT_NE(project.circuits[0].id, project.circuits[1].id);
  EXPECT_EQ(project.activeCircuitId, project.circuits[0].id);
}

}  // namespace
}  // namespace sparkbench
