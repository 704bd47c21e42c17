/*
 * Opens the user's store and, when the file turns out not to be one, offers to rename it and begin
 * again with an empty store. openStorage() drives the steps: a first open, a free name for the old
 * file, the question to the user, the renaming, then a second open. It reaches the user only
 * through StorageQuestions, so the decisions do not depend on the GTK dialogs that StorageDialogs
 * puts behind that interface.
 */
#include "host/storageRecovery.hpp"

#include <fcntl.h>
#include <gtkmm/messagedialog.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sparkbench {
namespace {

// SQLite names its write-ahead log and shared-memory file by adding these to the full name of the
// database file.
constexpr const char* JOURNAL_SUFFIXES[] = {"-wal", "-shm"};

// Added after the extension, not in place of it: "storage.sqlite3" becomes "storage.sqlite3-wal".
std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
  return std::filesystem::path(file.string() + suffix);
}

// Looks at the name itself without following a symbolic link, so a link whose target is gone still
// counts as taken.
bool present(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

// rename(2) that fails rather than replace an existing file.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::string& error) {
  // RENAME_NOREPLACE makes the test and the rename one step in the kernel. A file that appears
  // under the new name after freeKeptAsideName() looked is thus not overwritten; the rename fails
  // instead.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::filesystem::path keptAsideName(const std::filesystem::path& file, int n,
                                    const std::string& why) {
  std::string name = file.stem().string() + "." + why;
  if (n > 1) name += "-" + std::to_string(n);
  return file.parent_path() / (name + file.extension().string());
}

// A name is passed over even when only one of its journals exists. With
// "storage.unreadable.sqlite3-wal" left behind, the answer is "storage.unreadable-2.sqlite3", so
// moveAside() has room for all the files it may rename.
std::filesystem::path freeKeptAsideName(const std::filesystem::path& file, const std::string& why) {
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = keptAsideName(file, n, why);
    bool free = !present(candidate);
    for (const char* suffix : JOURNAL_SUFFIXES)
      free = free && !present(withSuffix(candidate, suffix));
    if (free) return candidate;
  }
}

bool moveAside(const std::filesystem::path& file, const std::filesystem::path& keptAs,
               std::string& error) {
  if (!renameWithoutReplacing(file, keptAs, error)) return false;
  // The journals go with it: a fresh store must not pick up an old write-ahead log.
  for (const char* suffix : JOURNAL_SUFFIXES) {
    const std::filesystem::path journal = withSuffix(file, suffix);
    if (!present(journal)) continue;
    if (!renameWithoutReplacing(journal, withSuffix(keptAs, suffix), error)) return false;
  }
  return true;
}

std::unique_ptr<SqliteKeyValueStore> openStorage(const std::filesystem::path& file,
                                                 StorageQuestions& questions, std::string& error) {
  // Starts as the kind that offers no fresh store, so renaming is proposed only when open()
  // reports NotAStore.
  StorageProblem problem = StorageProblem::Unavailable;
  std::string why;
  if (auto store = SqliteKeyValueStore::open(file, why, &problem)) return store;
  if (problem == StorageProblem::NotAStore) {
    // Chosen before asking, because the question tells the user the name the old file will get.
    const std::filesystem::path keptAs = freeKeptAsideName(file);
    // After a refusal cannotStart() is not called: the user has just answered a dialog about this
    // file.
    if (!questions.startFresh(file, keptAs, why)) {
      error = "the user's storage holds no store (" + why + "); it was left as it is";
      return nullptr;
    }
    std::string failure;
    if (moveAside(file, keptAs, failure)) {
      if (auto store = SqliteKeyValueStore::open(file, failure)) return store;
    }
    // Holds the reason of whichever step failed, the renaming or the second open, in place of the
    // first open's reason.
    why = failure;
  }
  questions.cannotStart(file, why);
  error = "the user's storage cannot be opened: " + why;
  return nullptr;
}

// Enter accepts the fresh store, since that button is the default response. Closing the window
// gives a response other than RESPONSE_ACCEPT, so it counts as quitting and nothing is renamed.
bool StorageDialogs::startFresh(const std::filesystem::path& file,
                                const std::filesystem::path& keptAs, const std::string& why) {
  Gtk::MessageDialog dialog("Your saved work cannot be opened", false, Gtk::MESSAGE_WARNING,
                            Gtk::BUTTONS_NONE, true);
  dialog.set_title(STORAGE_DIALOG_TITLE);
  dialog.set_secondary_text(
      "Sparkbench keeps your projects, settings and course progress in\n" + file.string() +
      "\nbut that file is not a store Sparkbench can read (" + why +
      ").\n\nSparkbench can start with a fresh, empty store. The old file is kept beside it as " +
      keptAs.filename().string() + "; nothing is deleted.");
  dialog.add_button("Quit", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Start with a Fresh Store", Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

// Returns once the dialog is closed. It does not end the program itself; openStorage() then gives
// null and leaves that to its caller.
void StorageDialogs::cannotStart(const std::filesystem::path& file, const std::string& why) {
  Gtk::MessageDialog dialog("Sparkbench cannot open your saved work", false, Gtk::MESSAGE_ERROR,
                            Gtk::BUTTONS_NONE, true);
  dialog.set_title(STORAGE_DIALOG_TITLE);
  dialog.set_secondary_text("Sparkbench keeps your projects, settings and course progress in\n" +
                            file.string() + "\nbut cannot use it: " + why +
                            ".\n\nNothing was deleted. Sparkbench will now quit.");
  dialog.add_button("Quit", Gtk::RESPONSE_CLOSE);
  dialog.run();
}

}  // namespace sparkbench
