/*
 * Guards a storage file with an flock on a lock file beside it. take() makes the folder if needed,
 * opens the lock file and tries the lock once; on success the open descriptor passes to the
 * returned StorageLock, whose destructor closes it. The lock therefore lasts as long as that
 * object, and the caller has to keep it for as long as the storage is in use. showAlreadyOpen() is
 * the message for the HeldElsewhere outcome.
 */
#include "host/storageLock.hpp"

#include <fcntl.h>
#include <gtkmm/messagedialog.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sparkbench {

std::filesystem::path StorageLock::lockFileOf(const std::filesystem::path& storageFile) {
  return std::filesystem::path(storageFile.string() + ".lock");
}

std::unique_ptr<StorageLock> StorageLock::take(const std::filesystem::path& storageFile,
                                               Outcome& outcome, std::string& error) {
  // Set first, so the early returns below only have to fill in `error`.
  outcome = Outcome::Failed;
  std::error_code ec;
  const std::filesystem::path folder = storageFile.parent_path();
  // A bare file name has an empty parent path and needs no folder.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return nullptr;
    }
    // Reached only for a folder made just now; one that already existed keeps its permissions.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }
  const std::filesystem::path file = lockFileOf(storageFile);
  // O_CLOEXEC keeps a started child program from inheriting the descriptor, and with it the lock.
  // O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // flock belongs to this open file: a second program, or a second open in this one, is
  // refused, and the lock goes with the last descriptor when the process ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close(), which may change errno.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      outcome = Outcome::HeldElsewhere;
      error = "another Sparkbench has " + storageFile.string() + " open";
    } else {
      error = "cannot lock " + file.string() + ": " + std::strerror(why);
    }
    return nullptr;
  }
  outcome = Outcome::Taken;
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<StorageLock>(new StorageLock(fd));
}

// Closing the descriptor lets go of the lock; the lock file itself stays on disk for the next
// start.
StorageLock::~StorageLock() {
  ::close(fd_);
}

void showAlreadyOpen(const std::filesystem::path& storageFile) {
  Gtk::MessageDialog dialog(ALREADY_OPEN_TITLE, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, true);
  dialog.set_title(ALREADY_OPEN_TITLE);
  dialog.set_secondary_text(
      "Another Sparkbench window is using your saved work in\n" +
      storageFile.parent_path().string() +
      "\nperhaps in another desktop session. Use that window, or close it and start Sparkbench "
      "again. This one closes without changing anything.");
  dialog.add_button("Close", Gtk::RESPONSE_CLOSE);
  dialog.set_default_response(Gtk::RESPONSE_CLOSE);
  dialog.run();
}

}  // namespace sparkbench
