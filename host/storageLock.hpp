// One program per storage file: an exclusive lock on "<storage file>.lock" beside it, taken at
// start and held until the program ends. The system lets go of it however the program ends, so
// a crash never leaves it stuck.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace sparkbench {

inline constexpr const char* ALREADY_OPEN_TITLE = "Sparkbench is already open";

class StorageLock {
 public:
  enum class Outcome {
    Taken,
    HeldElsewhere,  // another program has the storage open
    Failed,         // the lock file cannot be made; opening the storage will say why
  };

  static std::filesystem::path lockFileOf(const std::filesystem::path& storageFile);

  // Takes the lock of `storageFile` without waiting; null unless `outcome` is Taken.
  static std::unique_ptr<StorageLock> take(const std::filesystem::path& storageFile,
                                           Outcome& outcome, std::string& error);

  ~StorageLock();
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;

 private:
  explicit StorageLock(int fd) : fd_(fd) {}
  int fd_;
};

// Says in a dialog that another Sparkbench has the storage open; returns once it is closed.
void showAlreadyOpen(const std::filesystem::path& storageFile);

}  // namespace sparkbench
