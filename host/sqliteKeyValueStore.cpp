/*
 * Keeps key-value pairs in an SQLite file and follows the path when the file there is deleted or
 * replaced. open() checks the file, prepares the three statements and remembers the identity of
 * the file and its journals. Reads go straight to the open connection, while set and remove first
 * pass through fileIsStillOurs, which may move everything to a new file. During such a move the
 * rows wait in unplaced_, and a null db_ means that no file is open; the next write then takes the
 * move up again.
 */
#include "host/sqliteKeyValueStore.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "host/storageRecovery.hpp"

namespace sparkbench {
namespace {

constexpr const char* STORAGE_FILE_NAME = "storage.sqlite3";

// SQLite gives no handle at all when it cannot allocate one, hence the null case. Call this before
// closing the handle, which owns the message.
std::string describe(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Resets a statement when it goes out of scope, so its locks and bindings never linger.
struct StatementReset {
  sqlite3_stmt* statement;
  ~StatementReset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Parameter indexes start at 1. The length is passed explicitly, so text with zero bytes inside is
// stored whole, and SQLITE_TRANSIENT makes SQLite copy it, so the string need not outlive the
// call.
bool bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

// Missing and empty files are fine: SQLite makes a new database of them.
bool looksLikeADatabase(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that exists but cannot be read also passes, which leaves it to SQLite to report the
  // real reason.
  if (!in) return true;
  // The length is given because the header ends in a zero byte: 15 characters and the zero make
  // 16. Without it the view would stop at 15.
  constexpr std::string_view header("SQLite format 3\0", 16);
  std::string start(header.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  const std::streamsize got = in.gcount();
  // A file of 1 to 15 bytes is refused, since it is neither empty nor long enough to hold the
  // header.
  return got == 0 || (got == static_cast<std::streamsize>(header.size()) && start == header);
}

}  // namespace

// With XDG_DATA_HOME unset, empty or relative, the base is .local/share under HOME; with HOME
// unset or empty too, it is .local/share under the current folder.
std::filesystem::path SqliteKeyValueStore::defaultPath() {
  std::filesystem::path base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules require.
  if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
  }
  return base / SPARKBENCH_APP_ID / STORAGE_FILE_NAME;
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::open(const std::filesystem::path& file,
                                                               std::string& error,
                                                               StorageProblem* problem) {
  // Failures count as Unavailable unless a step below finds the file itself to be wrong. The
  // lambda gathers the early returns, so `problem` is written in one place, and only on failure.
  StorageProblem kind = StorageProblem::Unavailable;
  std::unique_ptr<SqliteKeyValueStore> store = [&]() -> std::unique_ptr<SqliteKeyValueStore> {
    std::error_code ec;
    std::filesystem::path folder = file.parent_path();
    // Only a folder made here has its permissions set; one that already exists keeps its own.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return nullptr;
      }
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
    }
    // SQLite would clear a journal beside a file it cannot read, so a file that does not even
    // start like a database is refused before SQLite sees it.
    if (!looksLikeADatabase(file)) {
      error = "cannot open " + file.string() + ": file is not a database";
      kind = StorageProblem::NotAStore;
      return nullptr;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      error = describe(db, "cannot open " + file.string());
      // A failed open usually still yields a handle, which has to be closed; closing null does
      // nothing.
      sqlite3_close(db);
      return nullptr;
    }
    // From here the store owns the connection, so a failing prepare closes it through the
    // destructor.
    std::unique_ptr<SqliteKeyValueStore> opened(new SqliteKeyValueStore(db));
    if (!opened->prepare(error, kind)) return nullptr;
    opened->path_ = file;
    // Must follow prepare, which switches to WAL mode and so can create the journals, and the
    // path, from which their names are made.
    opened->rememberFiles();
    return opened;
  }();
  if (!store && problem) *problem = kind;
  return store;
}

namespace {

// A damaged or foreign file, as opposed to one that cannot be reached right now.
bool meansNotAStore(int rc) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
  // 267 & 0xff is 11, SQLITE_CORRUPT.
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

bool SqliteKeyValueStore::prepare(std::string& error, StorageProblem& problem) {
  // Waits up to two seconds for another connection's lock before giving up as busy.
  sqlite3_busy_timeout(db_, 2000);
  // Everything that could find the file foreign happens before the first write, so a refused
  // file keeps every byte: reading the schema finds a file that is no database, and preparing
  // the statements against an existing kv table finds one of another shape.
  sqlite3_stmt* probe = nullptr;
  int rc = sqlite3_prepare_v2(
      db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", -1, &probe, nullptr);
  // The step gives SQLITE_ROW when the table exists and SQLITE_DONE when it does not; anything
  // else is a failure to read the schema.
  if (rc == SQLITE_OK) rc = sqlite3_step(probe);
  const bool hasTable = rc == SQLITE_ROW;
  sqlite3_finalize(probe);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    error = describe(db_, "cannot read the store");
    if (meansNotAStore(sqlite3_extended_errcode(db_))) problem = StorageProblem::NotAStore;
    return false;
  }
  if (hasTable && !prepareStatements(error)) {
    problem = StorageProblem::NotAStore;
    return false;
  }
  // FULL makes every committed set survive a power loss, not only a crash of the program.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);";
  char* message = nullptr;
  if (sqlite3_exec(db_, setup, nullptr, nullptr, &message) != SQLITE_OK) {
    error = std::string("cannot prepare the store: ") + (message ? message : "unknown error");
    // The message from sqlite3_exec is allocated by SQLite and must be freed with its own
    // function; null is allowed.
    sqlite3_free(message);
    if (meansNotAStore(sqlite3_extended_errcode(db_))) problem = StorageProblem::NotAStore;
    return false;
  }
  // An existing table had its statements prepared above, and doing it twice would leak the first
  // set. For a new file they can only be compiled now that the table exists.
  return hasTable || prepareStatements(error);
}

// On failure the statements compiled so far stay in their members, and closeConnection finalizes
// them.
bool SqliteKeyValueStore::prepareStatements(std::string& error) {
  struct Statement {
    sqlite3_stmt** target;
    const char* sql;
  };
  const Statement statements[] = {
      {&get_, "SELECT value FROM kv WHERE key = ?1"},
      {&set_,
       "INSERT INTO kv(key, value) VALUES(?1, ?2) "
       "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&remove_, "DELETE FROM kv WHERE key = ?1"},
  };
  for (const Statement& statement : statements) {
    if (sqlite3_prepare_v2(db_, statement.sql, -1, statement.target, nullptr) != SQLITE_OK) {
      error = describe(db_, "cannot prepare the store");
      return false;
    }
  }
  return true;
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  closeConnection();
}

// Statements go first, because sqlite3_close refuses a connection that still has some. Setting the
// members to null makes a second call harmless, as when the destructor runs after a move has
// already closed the file, and marks the store as between files.
void SqliteKeyValueStore::closeConnection() {
  sqlite3_finalize(get_);
  sqlite3_finalize(set_);
  sqlite3_finalize(remove_);
  sqlite3_close(db_);
  get_ = set_ = remove_ = nullptr;
  db_ = nullptr;
}

namespace {

std::optional<std::pair<unsigned long long, unsigned long long>> statOf(
    const std::filesystem::path& file) {
  struct stat info {};
  // Any failure of stat gives none, not only a missing file.
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return std::pair<unsigned long long, unsigned long long>(info.st_dev, info.st_ino);
}

// SQLite appends the suffix to the full name, so storage.sqlite3 has storage.sqlite3-wal beside
// it.
std::filesystem::path journalOf(const std::filesystem::path& file, const char* suffix) {
  return std::filesystem::path(file.string() + suffix);
}

}  // namespace

void SqliteKeyValueStore::rememberFiles() {
  auto identity = [](const std::filesystem::path& file) -> std::optional<Identity> {
    auto found = statOf(file);
    if (!found) return std::nullopt;
    return Identity{found->first, found->second};
  };
  file_ = identity(path_);
  // The journals live as long as the connection: remembered, they can be told from a journal
  // that belongs to a file put in place of ours.
  wal_ = identity(journalOf(path_, "-wal"));
  shm_ = identity(journalOf(path_, "-shm"));
}

// Runs before each write and has three outcomes: the path still names our file and the write may
// go on, the file is gone or different and a move is tried, or an earlier move left no connection
// and is tried again. False means that the write must not happen, with the store's rows left where
// they were.
bool SqliteKeyValueStore::fileIsStillOurs() {
  if (!db_) return moveToNewFile(std::filesystem::exists(path_));
  const auto now = statOf(path_);
  if (now && file_ && Identity{now->first, now->second} == *file_) {
    // A journal that did not exist at the last look may have been made since.
    if (!wal_ || !shm_) rememberFiles();
    // A move that could not write everything yet tries again.
    if (unplaced_) {
      if (!writeAll(*unplaced_)) return false;
      unplaced_.reset();
    }
    return true;
  }
  // A file at the path with another identity means replaced; no file means deleted.
  return moveToNewFile(now.has_value());
}

// Works after the file has been deleted, because an open file stays readable through its
// connection until that is closed.
bool SqliteKeyValueStore::readAll(Rows& rows) {
  sqlite3_stmt* all = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &all, nullptr);
  // SQLITE_OK lets the first step run and SQLITE_ROW the following ones. Only SQLITE_DONE proves
  // that every row was read; any other end returns false, so a partial copy is never taken for the
  // whole.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(all);
    if (rc != SQLITE_ROW) break;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
    // The size is asked for after the text, so it counts the bytes of that UTF-8 text.
    const int keySize = sqlite3_column_bytes(all, 0);
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
    const int valueSize = sqlite3_column_bytes(all, 1);
    rows.emplace_back(std::string(key ? key : "", static_cast<std::size_t>(keySize)),
                      std::string(value ? value : "", static_cast<std::size_t>(valueSize)));
  }
  sqlite3_finalize(all);
  if (rc == SQLITE_DONE) return true;
  writeFailure_ =
      std::string("the storage file was moved and cannot be read: ") + sqlite3_errmsg(db_);
  return false;
}

// Writes all rows in one transaction, so a failure leaves none of them behind. The rows go through
// the upsert, so trying again over keys already present is fine.
bool SqliteKeyValueStore::writeAll(const Rows& rows) {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    writeFailure_ = sqlite3_errmsg(db_);
    return false;
  }
  for (const auto& [key, value] : rows) {
    // Declared inside the loop so that the statement is reset after each row; SQLite refuses new
    // bindings on one that has been stepped and not reset.
    StatementReset reset{set_};
    if (!bindText(set_, 1, key) || !bindText(set_, 2, value) || !runWrite(set_)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    writeFailure_ = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_FULL ? "the disk is full"
                                                                          : sqlite3_errmsg(db_);
    // A failed commit can leave the transaction open, and the next BEGIN would then fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// Carries the rows from the old file to a new one at the same path. The order matters: the rows
// are in memory before the old connection closes, so a later step can fail without losing them.
// With db_ already null this is a second try, and the rows are those kept in unplaced_.
bool SqliteKeyValueStore::moveToNewFile(bool replaced) {
  if (db_) {
    Rows rows;
    // The old connection stays open here, so the next write can try the whole move again.
    if (!readAll(rows)) return false;
    unplaced_ = std::move(rows);
    // Our journals belong to the file that is gone; left at the path, the next open would
    // replay them over whatever file is there now.
    const std::pair<const char*, std::optional<Identity>> journals[] = {{"-wal", wal_},
                                                                        {"-shm", shm_}};
    for (const auto& [suffix, identity] : journals) {
      const auto found = statOf(journalOf(path_, suffix));
      // Compared by identity, not by name: a journal that came with the replacing file has another
      // inode and is left alone.
      if (identity && found && Identity{found->first, found->second} == *identity) {
        ::unlink(journalOf(path_, suffix).c_str());
      }
    }
    closeConnection();
  }
  std::string error;
  std::filesystem::path keptAs;
  if (replaced) {
    keptAs = freeKeptAsideName(path_, "replaced");
    // The path has to be free before open(), which would otherwise open the replacing file and use
    // it as the store.
    if (!moveAside(path_, keptAs, error)) {
      writeFailure_ = "the storage file was replaced and cannot be kept aside: " + error;
      return false;
    }
  }
  // A deleted folder is made again by open().
  StorageProblem problem = StorageProblem::Unavailable;
  std::unique_ptr<SqliteKeyValueStore> fresh = open(path_, error, &problem);
  // db_ is still null and unplaced_ still full, so reads are answered from memory and the next
  // write starts here again.
  if (!fresh) {
    writeFailure_ = "the storage file was " + std::string(replaced ? "replaced" : "deleted") +
                    " and cannot be made again: " + error;
    return false;
  }
  // Swapped, not copied: `fresh` receives our nulls and its destructor closes nothing. If it kept
  // the handles, it would close the connection just taken over.
  std::swap(db_, fresh->db_);
  std::swap(get_, fresh->get_);
  std::swap(set_, fresh->set_);
  std::swap(remove_, fresh->remove_);
  file_ = fresh->file_;
  wal_ = fresh->wal_;
  shm_ = fresh->shm_;
  // On failure the new file is already ours, so the next write finds a matching identity and
  // writes unplaced_ from fileIsStillOurs.
  if (!writeAll(*unplaced_)) return false;
  unplaced_.reset();
  // Set only once all rows are in the new file, since the text tells the user that the work was
  // kept.
  if (replaced) {
    notice_ = "The storage file " + path_.string() +
              " was replaced while Sparkbench ran. Your work is kept in it; the file that "
              "replaced it is kept beside it as " +
              keptAs.filename().string() + ".";
  } else {
    notice_ = "The storage file " + path_.string() +
              " was deleted while Sparkbench ran. It was made again with all your work.";
  }
  return true;
}

std::optional<std::string> SqliteKeyValueStore::takeNotice() {
  // Empties the notice, so each one is handed out once.
  return std::exchange(notice_, std::nullopt);
}

// Gives none both for a missing key and for a failed read; read() tells the two apart.
std::optional<std::string> SqliteKeyValueStore::get(const std::string& key) {
  StoredRead stored = read(key);
  if (stored.status != StoredRead::Status::Value) return std::nullopt;
  return std::move(stored.value);
}

StoredRead SqliteKeyValueStore::read(const std::string& key) {
  if (!db_) {
    // Between files: what the old one held.
    if (unplaced_) {
      // A key is found by going through the rows one by one, as they are a plain list during a
      // move.
      for (const auto& [stored, value] : *unplaced_) {
        if (stored == key) return StoredRead{StoredRead::Status::Value, value, {}};
      }
    }
    return StoredRead{};
  }
  StatementReset reset{get_};
  auto failed = [&] {
    return StoredRead{StoredRead::Status::Failed, {}, describe(db_, "cannot read " + key)};
  };
  if (!bindText(get_, 1, key)) return failed();
  int rc = sqlite3_step(get_);
  // No row means that the key is not stored, which is an answer and not a failure.
  if (rc == SQLITE_DONE) return StoredRead{};
  if (rc != SQLITE_ROW) return failed();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
  int size = sqlite3_column_bytes(get_, 0);
  return StoredRead{
      StoredRead::Status::Value, std::string(text ? text : "", static_cast<std::size_t>(size)), {}};
}

// Expects the parameters to be bound and leaves the reset to the caller's StatementReset. On
// failure the reason is kept for writeFailure().
bool SqliteKeyValueStore::runWrite(sqlite3_stmt* statement) {
  // A single statement outside BEGIN is its own transaction.
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return true;
  // SQLite's own words for a full disk (or a full store) are "database or disk is full".
  writeFailure_ = (rc & 0xff) == SQLITE_FULL ? "the disk is full" : sqlite3_errmsg(db_);
  return false;
}

long long SqliteKeyValueStore::limitPages(long long pages) {
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "PRAGMA max_page_count = " + std::to_string(pages);
  long long inForce = 0;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    inForce = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  // Zero means that the cap could not be set or read.
  return inForce;
}

bool SqliteKeyValueStore::set(const std::string& key, const std::string& value) {
  // Has to come before the StatementReset: a move finalizes set_ and puts another in its place,
  // and a guard made earlier would reset the finalized one.
  if (!fileIsStillOurs()) return false;
  StatementReset reset{set_};
  if (!bindText(set_, 1, key) || !bindText(set_, 2, value)) {
    writeFailure_ = sqlite3_errmsg(db_);
    return false;
  }
  return runWrite(set_);
}

// Removing a key that is not stored succeeds too, because a DELETE that matches nothing still ends
// in SQLITE_DONE.
bool SqliteKeyValueStore::remove(const std::string& key) {
  if (!fileIsStillOurs()) return false;
  StatementReset reset{remove_};
  if (!bindText(remove_, 1, key)) return false;
  return runWrite(remove_);
}

}  // namespace sparkbench
