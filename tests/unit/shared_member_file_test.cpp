// The member file shared by several sessions: the playing mark, the append
// at the file's real end, locks held too long, a file replaced under a
// session, writes that fail half-way, a directory in place of the file, and
// the run-time error report naming the file and the reason. The same on every
// system: the other session's locks are the system's own
// (support/other_session.h). What only POSIX can set up (a file size limit,
// permissions, a FIFO, links, a mount table) is in posix_member_file_test.cpp.
#include <filesystem>
#include <thread>
#include <type_traits>

#include "members/memberfile.h"
#include "members/ranking.h"
#include "members/transfer.h"
#include "platform/files.h"
#include "support/other_session.h"
#include "unit/members_support.h"

namespace {

// A lock's first byte and its length cannot change places in a call.
static_assert(std::is_invocable_v<decltype(&fileLock), int, FileLock, FileOffset, ByteCount>);
static_assert(!std::is_invocable_v<decltype(&fileLock), int, FileLock, ByteCount, FileOffset>);
static_assert(!std::is_invocable_v<decltype(&fileUnlock), int, std::int64_t, std::int64_t>);

class SharedMemberFile : public MemberFilesTest {
 protected:
  void TearDown() override {
    memberRecordLimit = maxMemberRecords;
    fileLockWaitMilliseconds = 5000;
    MemberFilesTest::TearDown();
  }
  void writeMembers(const std::vector<MemberRecord>& records) {
    writeWholeFile(memberFileName, memberBytes(records));
  }
  void signInAs(const std::string& name) {
    openMemberFile();
    findMember(name);
  }
};

const MemberRecord ann = member("ANN     ", 1);
const MemberRecord bob = member("BOB     ", 2);
const MemberRecord cat = member("CAT     ", 3);

TEST_F(SharedMemberFile, AMemberFoundIsMarkedAsPlayingUntilReleased) {
  writeMembers({ann, bob});
  signInAs("BOB     ");
  EXPECT_TRUE(session.playerFound);
  EXPECT_FALSE(memberFile.playingElsewhere);
  EXPECT_EQ(memberFile.handle, -1);

  OtherSession other;
  EXPECT_FALSE(other.markPlaying(1));
  EXPECT_TRUE(other.markPlaying(0));
  EXPECT_TRUE(other.lock(OtherLock::exclusive, 0, 84)) << "the mark locks no record";
  other.unlock(0, 84);
  releaseMemberMark();
  EXPECT_TRUE(other.markPlaying(1));
}

// Where locks belong to the process, closing any second handle of the file
// would drop the mark.
TEST_F(SharedMemberFile, TheMarkOutlivesEveryStepOfTheSession) {
  writeMembers({ann, bob});
  signInAs("BOB     ");
  EXPECT_EQ(updateMember(1, [](MemberRecord& record) { record.games = 3; }), UpdateResult::written);
  std::vector<MemberRecord> members;
  EXPECT_EQ(loadMembers(members, maxRankedMembers), 2);
  OtherSession other;
  EXPECT_FALSE(other.markPlaying(1));
  // A step that marks another member gives the first mark up.
  EXPECT_EQ(appendMember(ann), AppendResult::alreadyThere);
  EXPECT_TRUE(other.markPlaying(1));
  EXPECT_FALSE(other.markPlaying(0));
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, member("BOB     ", 3)}));
}

TEST_F(SharedMemberFile, AMemberMarkedByAnotherSessionPlaysElsewhere) {
  writeMembers({ann, bob});
  OtherSession other;
  ASSERT_TRUE(other.markPlaying(1));
  signInAs("BOB     ");
  EXPECT_TRUE(session.playerFound);
  EXPECT_TRUE(memberFile.playingElsewhere);
  signInAs("ANN     ");
  EXPECT_FALSE(memberFile.playingElsewhere);
}

TEST_F(SharedMemberFile, ANewMemberGoesToTheRealEndAndIsMarked) {
  writeMembers({ann});
  signInAs("NEW     ");
  ASSERT_FALSE(session.playerFound);
  // Another session adds CAT before this player's first round.
  writeMembers({ann, cat});
  MemberRecord fresh = member("NEW     ", 0);
  EXPECT_EQ(appendMember(fresh), AppendResult::appended);
  EXPECT_TRUE(session.playerFound);
  EXPECT_EQ(session.playerIndex, 2);
  EXPECT_EQ(session.memberCount, 3);
  OtherSession other;
  EXPECT_FALSE(other.markPlaying(2));
  // Last: where locks belong to the process, this read's close drops the mark.
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, cat, fresh}));
}

TEST_F(SharedMemberFile, ANewMemberAddedMeanwhileByAnotherSessionIsNotAddedTwice) {
  const MemberRecord theirs = member("NEW     ", 4);
  writeMembers({ann, theirs});
  {
    OtherSession other;
    ASSERT_TRUE(other.markPlaying(1));
    EXPECT_EQ(appendMember(member("NEW     ", 0)), AppendResult::playingElsewhere);
  }
  // That session has ended: the record is this player's.
  EXPECT_EQ(appendMember(member("NEW     ", 0)), AppendResult::alreadyThere);
  EXPECT_TRUE(session.playerFound);
  EXPECT_EQ(session.playerIndex, 1);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, theirs}));
}

TEST_F(SharedMemberFile, AFullFileTakesNoNewMember) {
  writeMembers({ann, bob});
  memberRecordLimit = 2;
  EXPECT_EQ(appendMember(member("NEW     ", 0)), AppendResult::fileFull);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob}));
}

TEST_F(SharedMemberFile, ALockHeldTooLongEndsWithALockViolation) {
  struct Case {
    const char* what;
    OtherLock kind;
    std::int64_t start, length;
    void (*step)();
    const char* report;
  } cases[] = {
      {"the record, for a round's update", OtherLock::exclusive, 42, 42,
       [] { updateMember(1, [](MemberRecord&) {}); }, "Runtime error 033 at readMember"},
      {"the whole file, for the sign-in", OtherLock::exclusive, 0, 0,
       [] {
         openMemberFile();
         findMember("ANN     ");
       },
       "Runtime error 033 at findMember"},
      {"one record, for an append", OtherLock::shared, 0, 42,
       [] { appendMember(member("NEW     ", 0)); }, "Runtime error 033 at writeMember"},
  };
  fileLockWaitMilliseconds = 30;
  for (const Case& c : cases) {
    resetMemberFile();
    startAt({});
    writeMembers({ann, bob});
    {
      OtherSession other;
      ASSERT_TRUE(other.lock(c.kind, c.start, c.length)) << c.what;
      EXPECT_EQ(simExitCodeOf(c.step), 33) << c.what;
      EXPECT_EQ(simOutput(),
                std::string(c.report) + " (velox.mem: Locked by another player for too long).\r\n")
          << c.what;
    }
    // Read once the other session has gone: on Windows its lock would
    // refuse this read too.
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob})) << c.what;
  }
}

TEST_F(SharedMemberFile, AStepWaitsForALockReleasedSoon) {
  writeMembers({ann, bob});
  auto other = std::make_unique<OtherSession>();
  ASSERT_TRUE(other->lock(OtherLock::exclusive, 0, 0));
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    other->release();
  });
  updateMember(1, [](MemberRecord& record) { record.games = 20; });
  release.join();
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, member("BOB     ", 20)}));
}

TEST_F(SharedMemberFile, AStepOnAFileReplacedByRenameTurnsToTheNewFile) {
  writeMembers({ann});
  openMemberFile();
  // An import puts a new file in place while this one is open.
  writeWholeFile("velox.new", memberBytes({cat, bob}));
  ASSERT_TRUE(replaceOpenFile("velox.new", memberFileName));
  findMember("BOB     ");
  EXPECT_TRUE(session.playerFound);
  EXPECT_EQ(session.playerIndex, 1);
  EXPECT_EQ(session.memberCount, 2);
}

TEST_F(SharedMemberFile, AnImportWaitsForAQuietFolder) {
  writeMembers({ann});
  writeWholeFile(transferFileName, memberLine(bob));
  ScreenAtKey screen;
  {
    OtherSession other;
    ASSERT_TRUE(other.markPlaying(0));
    answerLastKey(screen);
    openMemberFile();
    EXPECT_EQ(simExitCodeOf(importMembers), 1);
    bool shown = false;
    for (int y = 1; y <= 25; ++y)
      shown = shown || screen.row(y) == "Can't import: a member is playing";
    EXPECT_TRUE(shown);
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann}));
    EXPECT_EQ(filesHere(), (Names{memberFileName, transferFileName}));
  }
  resetMemberFile();
  EXPECT_EQ(simExitCodeOf(importMembers), 0);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({bob}));
}

TEST_F(SharedMemberFile, ARoundAfterTheFileWasReplacedFindsItsMemberByName) {
  writeMembers({ann, bob});
  signInAs("BOB     ");
  ASSERT_EQ(session.playerIndex, 1);
  // A restore from a backup puts another file in place while BOB plays.
  const MemberRecord dog = member("DOG     ", 4);
  writeWholeFile("restored", memberBytes({cat, dog, bob}));
  ASSERT_TRUE(replaceOpenFile("restored", memberFileName));
  EXPECT_EQ(updateMember(session.playerIndex, [](MemberRecord& record) { record.games = 20; }),
            UpdateResult::foundAgain);
  EXPECT_EQ(session.playerIndex, 2);
  {
    OtherSession other;
    EXPECT_FALSE(other.markPlaying(2)) << "marked as playing in the new file";
    EXPECT_TRUE(other.markPlaying(1));
  }
  // Read last: where locks belong to the process, this read's close drops the mark.
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({cat, dog, member("BOB     ", 20)}));
}

TEST_F(SharedMemberFile, AReplacementWithoutThePlayersRecordWritesNothing) {
  struct Case {
    std::vector<MemberRecord> restored;
    bool markedThere;
    UpdateResult result;
  } cases[] = {
      {{cat, ann}, false, UpdateResult::goneFromNewFile},
      {{bob, ann}, true, UpdateResult::playingElsewhere},
  };
  for (const Case& c : cases) {
    resetMemberFile();
    startAt({});
    writeMembers({ann, bob});
    signInAs("BOB     ");
    writeWholeFile("restored", memberBytes(c.restored));
    ASSERT_TRUE(replaceOpenFile("restored", memberFileName));
    OtherSession other;
    if (c.markedThere) {
      ASSERT_TRUE(other.markPlaying(0));
    }
    EXPECT_EQ(updateMember(1, [](MemberRecord& r) { r.games = 20; }), c.result);
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes(c.restored));
  }
}

TEST_F(SharedMemberFile, ADirectoryIsNoMemberFile) {
  for (void (*open)() : {openMemberFile, reopenMemberFile}) {
    startAt({});
    std::filesystem::create_directory(memberFileName);
    EXPECT_EQ(simExitCodeOf(open), 5);
    const char* place = open == openMemberFile ? "openMemberFile" : "reopenMemberFile";
    EXPECT_EQ(simOutput(), std::string("Runtime error 005 at ") + place +
                               " (velox.mem: Not a regular file).\r\n");
    EXPECT_EQ(memberFile.handle, -1);
    std::filesystem::remove(memberFileName);
  }
}

TEST_F(SharedMemberFile, ARuntimeErrorNamesTheFileAndTheReason) {
  EXPECT_EQ(simExitCodeOf(reopenMemberFile), 2);
  EXPECT_EQ(simOutput(),
            "Runtime error 002 at reopenMemberFile (velox.mem: No such file or directory).\r\n");

  startAt({});
  writeWholeFile(transferFileName, "BOB     2001-11-15 x 0 0 0 0 0 0\r\n");
  openMemberFile();
  EXPECT_EQ(simExitCodeOf(importMembers), 106);
  EXPECT_EQ(simOutput(),
            "Runtime error 106 at importMembers (velox.tmp: Invalid numeric format).\r\n");

  startAt({});
  writeMembers({ann});
  std::filesystem::create_directory(normalReportFileName);
  session.player = ann;
  EXPECT_EQ(simExitCodeOf(showRanking), 5);
  EXPECT_EQ(simOutput(), "Runtime error 005 at showRanking (velox.rnk: Is a directory).\r\n");
}

}  // namespace
