// Writes the storage refuses are kept and written again; nothing is dropped in silence.
#include <gtest/gtest.h>

#include "lib/circuit/pendingWriteStore.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

// Memory storage that can be made to refuse writes, with the reason a full disk gives.
class FullDisk : public testing::MemoryKeyValueStore {
 public:
  std::string writeFailure() const override { return refuseWrites ? "the disk is full" : ""; }
  bool remove(const std::string& key) override {
    return !refuseWrites && MemoryKeyValueStore::remove(key);
  }
};

TEST(PendingWrites, ARefusedWriteIsKeptReadBackAndWrittenWhenTheStorageTakesWritesAgain) {
  FullDisk disk;
  PendingWriteStore storage(disk);
  int told = 0;
  Subscription subscription = storage.subscribe([&] { ++told; });
  disk.values["a"] = "old";
  disk.refuseWrites = true;
  EXPECT_FALSE(storage.set("a", "new"));
  EXPECT_FALSE(storage.remove("b"));
  EXPECT_FALSE(storage.set("a", "newer"));  // the latest value per key is what is kept
  EXPECT_EQ(storage.failure(), "the disk is full");
  EXPECT_TRUE(storage.hasUnsavedWrites());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(disk.values.at("a"), "old");
  EXPECT_EQ(storage.get("a"), "newer");  // the program reads what it wrote
  EXPECT_FALSE(storage.retry());         // still full: still kept
  EXPECT_EQ(storage.failure(), "the disk is full");

  // Room again: the next write of any key also writes what was kept.
  disk.refuseWrites = false;
  disk.values["b"] = "stale";
  EXPECT_TRUE(storage.set("c", "x"));
  EXPECT_EQ(disk.values.at("a"), "newer");
  EXPECT_FALSE(disk.values.contains("b"));
  EXPECT_FALSE(storage.failure());
  EXPECT_FALSE(storage.hasUnsavedWrites());
  EXPECT_GE(told, 3);
}

TEST(PendingWrites, TryAgainWritesWhatWasKeptAndAStoreWithoutAReasonStillSaysSomething) {
  testing::MemoryKeyValueStore disk;
  PendingWriteStore storage(disk);
  disk.refuseWrites = true;
  EXPECT_FALSE(storage.set("a", "1"));
  EXPECT_EQ(storage.failure(), UNKNOWN_WRITE_FAILURE);
  disk.refuseWrites = false;
  EXPECT_TRUE(storage.retry());
  EXPECT_EQ(disk.values.at("a"), "1");
  EXPECT_FALSE(storage.failure());
}

// A store that had to make its file again says so once; the keeper shows it until dismissed.
class NoticingStore : public testing::MemoryKeyValueStore {
 public:
  std::optional<std::string> takeNotice() override { return std::exchange(notice, std::nullopt); }
  std::optional<std::string> notice;
};

TEST(PendingWrites, ANoticeOfTheStorageStaysUntilDismissed) {
  NoticingStore disk;
  PendingWriteStore storage(disk);
  int told = 0;
  Subscription subscription = storage.subscribe([&] { ++told; });
  disk.notice = "made again";
  EXPECT_TRUE(storage.set("a", "1"));
  EXPECT_EQ(storage.notice(), "made again");
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(storage.set("a", "2"));
  EXPECT_EQ(storage.notice(), "made again");
  storage.dismissNotice();
  EXPECT_FALSE(storage.notice());
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace sparkbench
