// What the system does to a storage file while the program runs, on real SQLite files: a full
// store, a deleted file or folder, a file put in place of ours, a second program. In every case
// the user's work survives the next start and the user was told.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/sqliteKeyValueStore.hpp"
#include "host/storageLock.hpp"
#include "host/storageRecovery.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/pendingWriteStore.hpp"
#include "support/fakePlatform.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::TempDir;

// One run of the program's store over the file, every write through the keeper.
struct StoreRun {
  explicit StoreRun(const std::filesystem::path& file) {
    std::string error;
    sqlite = SqliteKeyValueStore::open(file, error);
    EXPECT_TRUE(sqlite) << error;
    keeper = std::make_unique<PendingWriteStore>(*sqlite);
    store = std::make_unique<CircuitStore>(StorePlatform{*keeper, time, time, themes});
    store->initProjects();
  }
  // An edit, written by auto-save.
  void edit(const std::string& part) {
    store->addComponent(part, 0, 0);
    time.advance(AUTO_SAVE_DELAY_MS);
  }
  std::size_t parts() const { return store->getState().components->size(); }

  testing::ManualTime time;
  testing::RecordingThemeApplier themes;
  std::unique_ptr<SqliteKeyValueStore> sqlite;
  std::unique_ptr<PendingWriteStore> keeper;
  std::unique_ptr<CircuitStore> store;
};

// A valid store of our own with only this project list, as a backup would be.
void writeBackup(const std::filesystem::path& file, const std::string& projects) {
  std::string error;
  auto backup = SqliteKeyValueStore::open(file, error);
  ASSERT_TRUE(backup) << error;
  ASSERT_TRUE(backup->set(PROJECTS_KEY, projects));
}

TEST(StorageFaults, NothingIsLostAndTheUserIsTold) {
  enum class Fault { FullStore, DeletedFile, DeletedFolder, ReplacedFile };
  struct Case {
    const char* name;
    Fault fault;
    const char* told;  // in the banner's failure or notice
  };
  const Case cases[] = {
      {"full store (SQLite's page limit)", Fault::FullStore, "the disk is full"},
      {"storage file deleted", Fault::DeletedFile, "was deleted while Sparkbench ran"},
      {"data folder deleted", Fault::DeletedFolder, "was deleted while Sparkbench ran"},
      {"a backup renamed over the file", Fault::ReplacedFile, "storage.replaced.sqlite3"},
  };
  const std::string backupList = "[\"the backup's own list\"]";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto folder = dir.path / "data";
    const auto file = folder / "storage.sqlite3";
    {
      StoreRun run(file);
      run.edit("led");
      ASSERT_TRUE(run.sqlite->set(SETTINGS_KEY, R"({"gridVisible":false})"));
      switch (c.fault) {
        case Fault::FullStore:
          run.sqlite->limitPages(1);
          // A name long enough to need pages of its own.
          run.store->renameProject(*run.store->getState().activeProjectId, std::string(9000, 'n'));
          break;
        case Fault::DeletedFile:
          std::filesystem::remove(file);
          break;
        case Fault::DeletedFolder:
          std::filesystem::remove_all(folder);
          break;
        case Fault::ReplacedFile:
          writeBackup(dir.path / "backup.sqlite3", backupList);
          std::filesystem::rename(dir.path / "backup.sqlite3", file);
          break;
      }
      run.edit("resistor");
      const std::string told =
          run.keeper->failure().value_or("") + run.keeper->notice().value_or("");
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      if (c.fault == Fault::FullStore) {
        EXPECT_TRUE(run.keeper->hasUnsavedWrites());
        run.sqlite->limitPages(1000000);
        EXPECT_TRUE(run.keeper->retry());
      }
      EXPECT_FALSE(run.keeper->hasUnsavedWrites());
      EXPECT_EQ(run.parts(), 2u);
    }
    // The next start finds both parts and the settings written before the fault.
    StoreRun next(file);
    EXPECT_EQ(next.parts(), 2u);
    EXPECT_EQ(next.sqlite->get(SETTINGS_KEY), R"({"gridVisible":false})");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "backup.sqlite3-wal"));
    if (c.fault == Fault::ReplacedFile) {
      // The file that was put in place is kept whole, without our journal replayed over it.
      std::string error;
      auto kept = SqliteKeyValueStore::open(folder / "storage.replaced.sqlite3", error);
      ASSERT_TRUE(kept) << error;
      EXPECT_EQ(kept->get(PROJECTS_KEY), backupList);
      EXPECT_FALSE(kept->get(SETTINGS_KEY));
    }
  }
}

// Without the check, the old program's journal stays beside the backup and SQLite replays it
// over the backup at the next open. With it, nothing of the old file is left at the path.
TEST(StorageFaults, TheOldJournalIsNeverReplayedOverAFileThatReplacedOurs) {
  TempDir dir;
  const auto file = dir.path / "storage.sqlite3";
  std::string error;
  auto store = SqliteKeyValueStore::open(file, error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->set("mine", "written before"));
  writeBackup(dir.path / "backup.sqlite3", "[]");
  std::filesystem::rename(dir.path / "backup.sqlite3", file);
  ASSERT_TRUE(store->set("mine", "written after"));
  EXPECT_TRUE(store->takeNotice());
  EXPECT_FALSE(store->takeNotice());  // said once
  store.reset();
  auto reopened = SqliteKeyValueStore::open(file, error);
  ASSERT_TRUE(reopened) << error;
  EXPECT_EQ(reopened->get("mine"), "written after");
  EXPECT_FALSE(reopened->get(PROJECTS_KEY));  // the backup's list is in the kept file only
  auto kept = SqliteKeyValueStore::open(dir.path / "storage.replaced.sqlite3", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(kept->get(PROJECTS_KEY), "[]");
  EXPECT_FALSE(kept->get("mine"));
}

TEST(StorageFaults, ASecondProcessCannotTakeTheLockUntilTheFirstEnds) {
  TempDir dir;
  const auto file = dir.path / "storage.sqlite3";
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first program: takes the lock, says so, and holds it until told to end.
    StorageLock::Outcome outcome;
    std::string error;
    auto lock = StorageLock::take(file, outcome, error);
    char ready = lock ? 'y' : 'n';
    [[maybe_unused]] auto wrote = write(fromChild[1], &ready, 1);
    char done;
    [[maybe_unused]] auto got = read(toChild[0], &done, 1);
    _exit(0);
  }
  char ready = 0;
  ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  StorageLock::Outcome outcome;
  std::string error;
  EXPECT_FALSE(StorageLock::take(file, outcome, error));
  EXPECT_EQ(outcome, StorageLock::Outcome::HeldElsewhere);
  EXPECT_FALSE(std::filesystem::exists(file));  // the store itself was never touched

  // The system lets go of it when the first program ends, however it ends.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(StorageLock::take(file, outcome, error)) << error;
  EXPECT_EQ(outcome, StorageLock::Outcome::Taken);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

}  // namespace
}  // namespace sparkbench
