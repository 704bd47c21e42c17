#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/sqliteKeyValueStore.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::TempDir;

std::unique_ptr<SqliteKeyValueStore> openOrFail(const std::filesystem::path& file) {
  std::string error;
  auto store = SqliteKeyValueStore::open(file, error);
  EXPECT_TRUE(store) << error;
  return store;
}

TEST(SqliteKeyValueStore, SetGetRemoveAndReopen) {
  TempDir dir;
  std::filesystem::path file = dir.path / "nested" / "storage.sqlite3";
  {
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
    EXPECT_TRUE(store->remove("never there"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));  // write-ahead journal
  }
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("circuit-simulator:projects"), "[1]");
  EXPECT_EQ(store->get("k'); DROP TABLE kv; --"), std::string("a\0b", 3));
  EXPECT_EQ(store->get("empty"), "");
  EXPECT_FALSE(store->get("gone"));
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

TEST(SqliteKeyValueStore, DefaultPathFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  std::string restore = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(SqliteKeyValueStore::defaultPath(),
            "/data/home/app.sparkbench.Sparkbench/storage.sqlite3");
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
  std::string filler(1000 + static_cast<std::size_t>(round % 5000),
                     static_cast<char>('a' + round % 26));
  return std::to_string(round) + ":" + filler + ":" + std::to_string(round);
}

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
    if (!store) _exit(2);
    for (long round = 1;; ++round) {
      store->set("key" + std::to_string(round % 7), valueFor(round));
      if (round == 20) {
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
      }
    }
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer never got going";
  close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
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

}  // namespace
}  // namespace sparkbench
