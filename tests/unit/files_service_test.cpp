// The files service itself, where the systems differ underneath: POSIX
// record locks are advisory, taken again or cut by any range; Windows locks
// are mandatory and released only by the exact range they were taken with.
// The service gives the game the same locks on both; and a folder deeper
// than the classic path limit, as a class's share can be, still holds the
// game's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "scenario/harness.h"
#include "support/other_session.h"

namespace {

constexpr std::int64_t pastTheRecords = std::int64_t{1} << 40;

#ifdef _WIN32
// True when this Windows program runs under wine rather than Windows.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

struct FilesService : ::testing::Test {
  ScratchDirectory scratch;
  int handle = -1;
  void SetUp() override {
    writeWholeFile("velox.mem", std::string(84, 'x'));
    ASSERT_EQ(fileOpen("velox.mem", handle), 0);
  }
  void TearDown() override {
    if (handle >= 0) fileClose(handle);
  }
  // Whether another session can lock the range exclusively now (and lets
  // it go again).
  static bool freeForOthers(std::int64_t start, std::int64_t length) {
    OtherSession other;
    return other.lock(OtherLock::exclusive, start, length);
  }
};

TEST_F(FilesService, LocksHoldAgainstOtherSessionsUntilTheirRangeIsUnlocked) {
  // A mark far past the end, a record, and the same record taken again on
  // the same handle, which holds it once, as a POSIX lock does.
  bool taken = false;
  ASSERT_EQ(
      fileTryLock(handle, FileLock::exclusive, FileOffset{pastTheRecords + 1}, ByteCount{1}, taken),
      0);
  EXPECT_TRUE(taken);
  ASSERT_EQ(fileLock(handle, FileLock::exclusive, FileOffset{42}, ByteCount{42}), 0);
  ASSERT_EQ(fileTryLock(handle, FileLock::exclusive, FileOffset{42}, ByteCount{42}, taken), 0);
  EXPECT_TRUE(taken);
  EXPECT_FALSE(freeForOthers(pastTheRecords + 1, 1));
  EXPECT_FALSE(freeForOthers(42, 42));
  EXPECT_TRUE(freeForOthers(0, 42)) << "the record before is not locked";
  EXPECT_TRUE(freeForOthers(pastTheRecords, 1)) << "nor the mark before";

  // Unlocking the range of all the records releases the record, not the mark.
  ASSERT_EQ(fileUnlock(handle, FileOffset{0}, ByteCount{pastTheRecords}), 0);
  EXPECT_TRUE(freeForOthers(42, 42));
  EXPECT_FALSE(freeForOthers(pastTheRecords + 1, 1));
  // Closing releases the rest.
  ASSERT_EQ(fileClose(handle), 0);
  handle = -1;
  EXPECT_TRUE(freeForOthers(pastTheRecords + 1, 1));
}

TEST_F(FilesService, SharedLocksGoTogetherAndKeepAWriterOut) {
  OtherSession other;
  ASSERT_TRUE(other.lock(OtherLock::shared, 0, 84));
  bool taken = false;
  ASSERT_EQ(fileTryLock(handle, FileLock::shared, FileOffset{0}, ByteCount{84}, taken), 0);
  EXPECT_TRUE(taken);
  ASSERT_EQ(fileUnlock(handle, FileOffset{0}, ByteCount{84}), 0);
  ASSERT_EQ(fileTryLock(handle, FileLock::exclusive, FileOffset{0}, ByteCount{84}, taken), 0);
  EXPECT_FALSE(taken);
}

TEST_F(FilesService, AnotherSessionsMarkIsSeenFarPastTheEnd) {
  bool locked = true;
  ASSERT_EQ(fileRangeLocked(handle, FileOffset{pastTheRecords}, ByteCount{0}, locked), 0);
  EXPECT_FALSE(locked);
  OtherSession other;
  ASSERT_TRUE(other.markPlaying(7));
  ASSERT_EQ(fileRangeLocked(handle, FileOffset{pastTheRecords}, ByteCount{0}, locked), 0);
  EXPECT_TRUE(locked);
  ASSERT_EQ(fileRangeLocked(handle, FileOffset{0}, ByteCount{pastTheRecords}, locked), 0);
  EXPECT_FALSE(locked) << "the records themselves are free";
}

// A record another session holds for writing. POSIX locks are advisory, so
// the read goes through there; Windows refuses it with a lock violation,
// which is why the game reads only under a lock of its own. Wine (8.0)
// does not enforce the lock on reads: there the read goes through too.
TEST_F(FilesService, AReadOfARangeAnotherSessionWritesIsRefusedOnWindowsOnly) {
  OtherSession other;
  ASSERT_TRUE(other.lock(OtherLock::exclusive, 42, 42));
  char record[42];
  std::size_t got = 0;
  ASSERT_EQ(fileSeek(handle, 42), 0);
  const int error = fileRead(handle, record, sizeof record, got);
#ifdef _WIN32
  if (underWine()) {
    EXPECT_EQ(error, 0) << "wine now refuses the read, as Windows does";
    std::printf(
        "wine: a read of a range another handle locked for writing goes through "
        "(Windows refuses it with error 33)\n");
  } else {
    EXPECT_EQ(error, fileErrorLockViolation);
    EXPECT_EQ(fileFailureText(), "velox.mem: Locked by another player");
  }
#else
  EXPECT_EQ(error, 0);
  EXPECT_EQ(got, sizeof record);
#endif
}

TEST(FilesServicePaths, AFolderDeeperThanThePathLimitHoldsTheFiles) {
  ScratchDirectory scratch;
  std::filesystem::path deep = std::filesystem::current_path();
  while (deep.string().size() < 300) {
    deep /= std::string(40, 'd');
    std::filesystem::create_directory(deep);
  }
  std::filesystem::current_path(deep);
  std::string temporary;
  ASSERT_EQ(fileWriteTemporary("velox.mem", "abc", temporary), 0) << fileFailureText();
  ASSERT_EQ(fileReplace(temporary.c_str(), "velox.mem"), 0) << fileFailureText();
  EXPECT_TRUE(fileIsPlain("velox.mem"));
  EXPECT_FALSE(fileIsPlain(temporary.c_str()));
  int handle = -1;
  ASSERT_EQ(fileOpenRead("velox.mem", handle), 0) << fileFailureText();
  bool same = false;
  ASSERT_EQ(fileIsAtName(handle, "velox.mem", same), 0);
  EXPECT_TRUE(same);
  ASSERT_EQ(fileClose(handle), 0);
  EXPECT_EQ(fileRemove("velox.mem"), 0);
  std::filesystem::current_path(scratch.path);
}

TEST(FilesServicePaths, FailuresGiveTheDosNumberAndTheReason) {
  ScratchDirectory scratch;
  int handle = -1;
  EXPECT_EQ(fileOpen("velox.mem", handle), fileErrorNotFound);
  EXPECT_EQ(fileFailureText(), "velox.mem: No such file or directory");
  std::filesystem::create_directory("velox.rnk");
  EXPECT_EQ(fileWriteWhole("velox.rnk", "the report"), fileErrorAccessDenied);
  EXPECT_EQ(fileFailureText(), "velox.rnk: Is a directory");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "nothing left";
  EXPECT_EQ(fileRemove("velox.tmp"), fileErrorNotFound);
}

}  // namespace
