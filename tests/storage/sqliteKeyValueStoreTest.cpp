/*
 * Runs the key-value store and its recovery dialogue against real SQLite files in temporary
 * folders. The store tests write through one connection and read back through a later one, so they
 * see what reached the disk, even after the writing process was killed. The recovery tests put a
 * scripted set of answers in place of the user and check which files were moved, kept or left
 * alone. Files are compared byte for byte wherever a refusal must leave no trace.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/sqliteKeyValueStore.hpp"
#include "host/storageRecovery.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::TempDir;

// Returns null after recording the failure, since EXPECT does not stop the test. Callers that go
// on to use the store assert on it first.
std::unique_ptr<SqliteKeyValueStore> openOrFail(const std::filesystem::path& file) {
  std::string error;
  auto store = SqliteKeyValueStore::open(file, error);
  EXPECT_TRUE(store) << error;
  return store;
}

TEST(SqliteKeyValueStore, SetGetRemoveAndReopen) {
  TempDir dir;
  // The folder does not exist yet, so opening the store has to create it.
  std::filesystem::path file = dir.path / "nested" / "storage.sqlite3";
  {
    // The inner scope closes this store before the second open, so the later reads cannot come
    // from the first connection.
    auto store = openOrFail(file);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->get("missing"));
    EXPECT_TRUE(store->set("circuit-simulator:projects", "[]"));
    EXPECT_TRUE(store->set("circuit-simulator:projects", "[1]"));
    // Keys and values go in as data, never as SQL; text with a NUL survives whole.
    EXPECT_TRUE(store->set("k'); DROP TABLE kv; --", std::string("a\0b", 3)));
    EXPECT_TRUE(store->set("empty", ""));
    EXPECT_TRUE(store->set("gone", "x"));
    EXPECT_TRUE(store->remove("gone"));
    // Removing a key that was never set counts as success.
    EXPECT_TRUE(store->remove("never there"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));  // write-ahead journal
  }
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("circuit-simulator:projects"), "[1]");
  EXPECT_EQ(store->get("k'); DROP TABLE kv; --"), std::string("a\0b", 3));
  // An empty value is still a value: it reads back as "", while a removed key gives nothing at
  // all.
  EXPECT_EQ(store->get("empty"), "");
  EXPECT_FALSE(store->get("gone"));
  // The created folder must be open to its owner alone, with no rights for group or others.
  EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(SqliteKeyValueStore, FileThatIsNotADatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  std::filesystem::path file = dir.path / "storage.sqlite3";
  const std::string contents(4096, 'x');
  std::ofstream(file) << contents;
  std::string error;
  EXPECT_FALSE(SqliteKeyValueStore::open(file, error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(file);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, contents);
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A database of some other program: valid SQLite, but its kv table has another shape.
void writeForeignDatabase(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT leaves only this helper, so the calling test carries on after a failure here.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(SqliteKeyValueStore, AFileThatHoldsNoStoreOfOursIsRefusedByteForByte) {
  struct Case {
    const char* name;
    const char* sql;  // null: plain bytes, not a database
  };
  const Case cases[] = {
      {"not a database", nullptr},
      {"kv of other columns", "CREATE TABLE kv(k TEXT, v TEXT); INSERT INTO kv VALUES('a','b');"},
      {"kv without a unique key", "CREATE TABLE kv(key TEXT, value TEXT NOT NULL);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no file or journal from the case before can affect it.
    TempDir dir;
    std::filesystem::path file = dir.path / "storage.sqlite3";
    if (c.sql) {
      writeForeignDatabase(file, c.sql);
    } else {
      std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    }
    const std::string before = bytesOf(file);
    std::string error;
    // Starts at a different answer from the expected one, so the check below passes only if open
    // really set it.
    StorageProblem problem = StorageProblem::Unavailable;
    EXPECT_FALSE(SqliteKeyValueStore::open(file, error, &problem));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(problem, StorageProblem::NotAStore);
    EXPECT_EQ(bytesOf(file), before);
    // Opening must not have switched the foreign file to write-ahead journaling on the way to
    // refusing it.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
  }
  // An empty file is an empty database: it becomes a store.
  TempDir dir;
  // The unnamed stream creates the file with zero bytes and closes it at the end of the statement.
  std::ofstream(dir.path / "storage.sqlite3");
  EXPECT_TRUE(openOrFail(dir.path / "storage.sqlite3"));
}

TEST(SqliteKeyValueStore, DefaultPathFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before the first setenv, which may invalidate the pointer getenv returned.
  std::string restore = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(SqliteKeyValueStore::defaultPath(),
            "/data/home/app.sparkbench.Sparkbench/storage.sqlite3");
  // A relative path is not accepted here, so the store falls back to the folder under HOME.
  setenv("XDG_DATA_HOME", "relative", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : ".";
  EXPECT_EQ(SqliteKeyValueStore::defaultPath(),
            std::filesystem::path(home) / ".local/share/app.sparkbench.Sparkbench/storage.sqlite3");
  if (saved) {
    setenv("XDG_DATA_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// The value written for round n: its number, then filler whose length and letter depend on n,
// so a value torn between two rounds never reads back as a well-formed one.
std::string valueFor(long round) {
  // Round 27, for example, gives "27:", then 1027 times 'b', then ":27". Lengths run from 1000 to
  // 5999 characters.
  std::string filler(1000 + static_cast<std::size_t>(round % 5000),
                     static_cast<char>('a' + round % 26));
  return std::to_string(round) + ":" + filler + ":" + std::to_string(round);
}

// Takes the round from the text before the first colon, rebuilds the value for it and compares the
// whole. Text that is not a number parses as 0 and then fails the comparison.
bool wellFormed(const std::string& value) {
  std::size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  long round = std::strtol(value.substr(0, colon).c_str(), nullptr, 10);
  return value == valueFor(round);
}

TEST(SqliteKeyValueStore, ReopensCleanlyAfterAWriterIsKilledMidWrite) {
  TempDir dir;
  std::filesystem::path file = dir.path / "storage.sqlite3";
  { openOrFail(file)->set("key0", valueFor(0)); }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    std::string error;
    auto store = SqliteKeyValueStore::open(file, error);
    // _exit skips destructors and the test framework's own shutdown, so the child cannot delete
    // the parent's temporary folder.
    if (!store) _exit(2);
    for (long round = 1;; ++round) {
      // Seven keys in rotation: rounds 1 to 7 already touch each of them, with round 7 landing on
      // key0.
      store->set("key" + std::to_string(round % 7), valueFor(round));
      if (round == 20) {
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
      }
    }
  }
  // With the parent's copy of the write end closed, the read below returns 0 if the child dies
  // early, where it would otherwise wait forever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer never got going";
  close(ready[0]);
  // Lets the child write on past round 20, so the kill falls at an arbitrary point in its work.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, and its file locks with it, before the store is opened
  // again.
  waitpid(child, &status, 0);
  // False if the child left through one of its own _exit calls, in which case nothing was
  // interrupted.
  ASSERT_TRUE(WIFSIGNALED(status));

  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  int present = 0;
  for (int k = 0; k < 7; ++k) {
    std::optional<std::string> value = store->get("key" + std::to_string(k));
    if (!value) continue;
    ++present;
    EXPECT_TRUE(wellFormed(*value)) << "key" << k << " is torn";
  }
  EXPECT_EQ(present, 7);  // the writer passed round 20, so every key was set
  EXPECT_TRUE(store->set("after", "ok"));
  EXPECT_EQ(store->get("after"), "ok");
}

// Answers the storage questions as scripted, and remembers what was asked.
class ScriptedQuestions : public StorageQuestions {
 public:
  // Records the name offered for the old file and gives the scripted answer; true agrees to start
  // fresh.
  bool startFresh(const std::filesystem::path&, const std::filesystem::path& keptAs,
                  const std::string&) override {
    offered.push_back(keptAs);
    return answer;
  }
  // Keeps only the reason, so a test can count how often the user was told that storage cannot
  // start.
  void cannotStart(const std::filesystem::path&, const std::string& why) override {
    told.push_back(why);
  }
  bool answer = true;
  std::vector<std::filesystem::path> offered;
  std::vector<std::string> told;
};

TEST(StorageRecovery, KeptNamesNeverReplaceAnEarlierCopy) {
  // The first copy carries no number; numbering shows from the second on.
  EXPECT_EQ(keptAsideName("/d/storage.sqlite3", 1), "/d/storage.unreadable.sqlite3");
  EXPECT_EQ(keptAsideName("/d/storage.sqlite3", 3), "/d/storage.unreadable-3.sqlite3");

  TempDir dir;
  const std::filesystem::path file = dir.path / "storage.sqlite3";
  std::ofstream(keptAsideName(file, 1)) << "first";
  // Only a journal exists under the second name, yet that is enough to make the name taken. A
  // database moved there would end up beside a journal that is not its own.
  std::ofstream(keptAsideName(file, 2).string() + "-wal") << "a journal of the second";
  EXPECT_EQ(freeKeptAsideName(file), keptAsideName(file, 3));

  // Moving onto a taken name fails and leaves both files as they were.
  std::ofstream(file) << "garbage";
  std::string error;
  EXPECT_FALSE(moveAside(file, keptAsideName(file, 1), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(bytesOf(file), "garbage");
  EXPECT_EQ(bytesOf(keptAsideName(file, 1)), "first");
}

TEST(StorageRecovery, AForeignFileIsKeptAsideWithItsJournalsWhenTheUserAgrees) {
  TempDir dir;
  const std::filesystem::path file = dir.path / "storage.sqlite3";
  const std::string garbage(5000, '\x7f');
  std::ofstream(file, std::ios::binary) << garbage;
  std::ofstream(file.string() + "-wal") << "old journal";
  // Occupies the first kept name, so the offer has to be for the second.
  std::ofstream(keptAsideName(file, 1)) << "kept last time";

  ScriptedQuestions declining;
  declining.answer = false;
  std::string error;
  // Declining gives no store, and the file stays in place for the second attempt below.
  EXPECT_FALSE(openStorage(file, declining, error));
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_EQ(declining.offered, std::vector<std::filesystem::path>{keptAsideName(file, 2)});
  EXPECT_EQ(bytesOf(file), garbage);

  ScriptedQuestions agreeing;
  auto store = openStorage(file, agreeing, error);
  ASSERT_TRUE(store) << error;
  EXPECT_TRUE(agreeing.told.empty());
  EXPECT_EQ(bytesOf(keptAsideName(file, 2)), garbage);
  // The journal moves along under the kept file's new name, so the pair still belongs together and
  // the fresh store starts without it.
  EXPECT_EQ(bytesOf(keptAsideName(file, 2).string() + "-wal"), "old journal");
  EXPECT_EQ(bytesOf(keptAsideName(file, 1)), "kept last time");
  EXPECT_TRUE(store->set("circuit-simulator:projects", "[]"));
  EXPECT_EQ(store->get("circuit-simulator:projects"), "[]");  // the old journal was not replayed
}

TEST(StorageRecovery, StorageThatCannotBeReachedIsReportedWithoutAnOffer) {
  TempDir dir;
  const std::filesystem::path blocked = dir.path / "not-a-folder";
  std::ofstream(blocked) << "x";
  ScriptedQuestions questions;
  std::string error;
  // The parent of this path is a plain file, so no folder can be made there and there is no
  // storage file to move aside. Offering a fresh start would not help, so the user is only told,
  // once.
  EXPECT_FALSE(openStorage(blocked / "storage.sqlite3", questions, error));
  EXPECT_TRUE(questions.offered.empty());
  EXPECT_EQ(questions.told.size(), 1u);
  EXPECT_EQ(bytesOf(blocked), "x");
}

}  // namespace
}  // namespace sparkbench
