// The user's key-value store on disk: one SQLite file with a single table
// kv(key TEXT PRIMARY KEY, value TEXT NOT NULL) in WAL mode. Each set is one transaction, so
// a crash or power loss leaves every key at its old or its new value.
//
// Before each write the path must still name the file that was opened (same device and
// inode). When the file, or its whole folder, was deleted, or another file was put in its place
// (a backup copied back), the store stops writing to the old one: it makes the file again at the
// path with everything the old one held, a file found there kept aside beside it
// ("storage.replaced.sqlite3") and the old journal removed so that it is never replayed over the
// new file; takeNotice() then says what happened.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/circuit/platform.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace sparkbench {

// Why a store could not be opened.
enum class StorageProblem {
  // The folder or the file cannot be reached or written (permissions, a full disk, another
  // program holding a lock): trying again later may work, moving the file aside would not.
  Unavailable,
  // The file is there but holds no store of ours: not a database, a damaged one, or one whose
  // kv table has another shape.
  NotAStore,
};

class SqliteKeyValueStore : public KeyValueStore {
 public:
  // $XDG_DATA_HOME (normally ~/.local/share)/<application id>/storage.sqlite3.
  static std::filesystem::path defaultPath();

  // Opens or creates the file (and its folder, private to the user). Gives null with the
  // reason in `error` (and its kind in `problem`) when the file cannot be opened or holds no
  // store of ours; such a file is left exactly as it is, byte for byte.
  static std::unique_ptr<SqliteKeyValueStore> open(const std::filesystem::path& file,
                                                   std::string& error,
                                                   StorageProblem* problem = nullptr);

  ~SqliteKeyValueStore() override;
  SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
  SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

  std::optional<std::string> get(const std::string& key) override;
  StoredRead read(const std::string& key) override;
  bool set(const std::string& key, const std::string& value) override;
  bool remove(const std::string& key) override;
  std::string writeFailure() const override { return writeFailure_; }
  std::optional<std::string> takeNotice() override;

  // Caps the file at `pages` database pages (PRAGMA max_page_count): a write that needs more
  // fails as on a full disk. Gives the cap in force, which is never below the file's size.
  long long limitPages(long long pages);

 private:
  // Device and inode of a file; none when it is missing.
  struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const Identity&) const = default;
  };
  using Rows = std::vector<std::pair<std::string, std::string>>;

  explicit SqliteKeyValueStore(sqlite3* db) : db_(db) {}
  bool prepare(std::string& error, StorageProblem& problem);
  bool prepareStatements(std::string& error);
  bool runWrite(sqlite3_stmt* statement);
  void rememberFiles();
  // True when writes may go to the open file, after moving to a new one if need be.
  bool fileIsStillOurs();
  bool moveToNewFile(bool replaced);
  bool readAll(Rows& rows);
  bool writeAll(const Rows& rows);
  void closeConnection();

  std::filesystem::path path_;
  std::optional<Identity> file_;
  std::optional<Identity> wal_;
  std::optional<Identity> shm_;
  // What the old file held while no new one could be made yet.
  std::optional<Rows> unplaced_;
  std::optional<std::string> notice_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::string writeFailure_;
};

}  // namespace sparkbench
