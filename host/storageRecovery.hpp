// Starting when the user's storage file cannot be opened. A file that holds no store of ours
// is never deleted or written over: with the user's consent it is renamed beside itself (with
// its journal files) and a fresh store is made in its place. Other failures leave everything as
// it is. Either way the user is told in a dialog, since a program started from the desktop's
// menu has nowhere else to say it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/sqliteKeyValueStore.hpp"

namespace sparkbench {

inline constexpr const char* STORAGE_DIALOG_TITLE = "Sparkbench: saved work cannot be opened";

// The name the nth kept copy of a storage file gets beside it: "storage.sqlite3" becomes
// "storage.unreadable.sqlite3", then "storage.unreadable-2.sqlite3", and so on ("replaced" for
// a file found in place of the program's own).
std::filesystem::path keptAsideName(const std::filesystem::path& file, int n,
                                    const std::string& why = "unreadable");

// The first kept name that is free for the file and its "-wal" and "-shm" journals.
std::filesystem::path freeKeptAsideName(const std::filesystem::path& file,
                                        const std::string& why = "unreadable");

// Renames the file, and its journals when present, to `keptAs` without replacing anything
// that exists there. Gives false with the reason in `error`; the file is then where it was.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& keptAs,
               std::string& error);

// What the user answers when offered a fresh store.
class StorageQuestions {
 public:
  virtual ~StorageQuestions() = default;
  // The file holds no store of ours: start afresh, keeping it as `keptAs`?
  virtual bool startFresh(const std::filesystem::path& file, const std::filesystem::path& keptAs,
                          const std::string& why) = 0;
  // The storage cannot be used at all; the program will end.
  virtual void cannotStart(const std::filesystem::path& file, const std::string& why) = 0;
};

// Message dialogs on the screen, before the main window exists.
class StorageDialogs : public StorageQuestions {
 public:
  bool startFresh(const std::filesystem::path& file, const std::filesystem::path& keptAs,
                  const std::string& why) override;
  void cannotStart(const std::filesystem::path& file, const std::string& why) override;
};

// Opens the store at `file`, asking the user what to do when it cannot. Gives null with the
// reason in `error` when the program cannot go on (the user was told).
std::unique_ptr<SqliteKeyValueStore> openStorage(const std::filesystem::path& file,
                                                 StorageQuestions& questions, std::string& error);

}  // namespace sparkbench
