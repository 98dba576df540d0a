// The member file shared by several sessions: the playing mark, the append
// at the file's real end, locks held too long, a file replaced under a
// session, an append that fails half-way, names that are not regular files,
// and the run-time error report naming the file and the reason.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "members/memberfile.h"
#include "members/ranking.h"
#include "members/transfer.h"
#include "platform/files.h"
#include "support/other_session.h"
#include "unit/members_support.h"

namespace {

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
  EXPECT_TRUE(other.lock(F_WRLCK, 0, 84)) << "the mark locks no record";
  other.lock(F_UNLCK, 0, 84);
  releaseMemberMark();
  EXPECT_TRUE(other.markPlaying(1));
}

// Where locks belong to the process, closing any second handle of the file
// would drop the mark.
TEST_F(SharedMemberFile, TheMarkOutlivesEveryStepOfTheSession) {
  writeMembers({ann, bob});
  signInAs("BOB     ");
  updateMember(1, [](MemberRecord& record) { record.games = 3; });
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
    short type;
    off_t start, length;
    void (*step)();
    const char* report;
  } cases[] = {
      {"the record, for a round's update", F_WRLCK, 42, 42,
       [] { updateMember(1, [](MemberRecord&) {}); }, "Runtime error 033 at readMember"},
      {"the whole file, for the sign-in", F_WRLCK, 0, 0,
       [] {
         openMemberFile();
         findMember("ANN     ");
       },
       "Runtime error 033 at findMember"},
      {"one record, for an append", F_RDLCK, 0, 42, [] { appendMember(member("NEW     ", 0)); },
       "Runtime error 033 at writeMember"},
  };
  fileLockWaitMilliseconds = 30;
  for (const Case& c : cases) {
    resetMemberFile();
    startAt({});
    writeMembers({ann, bob});
    OtherSession other;
    ASSERT_TRUE(other.lock(c.type, c.start, c.length)) << c.what;
    EXPECT_EQ(simExitCodeOf(c.step), 33) << c.what;
    EXPECT_EQ(simOutput(),
              std::string(c.report) + " (velox.mem: Locked by another player for too long).\r\n")
        << c.what;
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob})) << c.what;
  }
}

TEST_F(SharedMemberFile, AStepWaitsForALockReleasedSoon) {
  writeMembers({ann, bob});
  auto other = std::make_unique<OtherSession>();
  ASSERT_TRUE(other->lock(F_WRLCK, 0, 0));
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
  std::filesystem::rename("velox.new", memberFileName);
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
    EXPECT_FALSE(std::filesystem::exists(newMemberFileName));
  }
  resetMemberFile();
  openMemberFile();
  EXPECT_EQ(simExitCodeOf(importMembers), 0);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({bob}));
}

TEST_F(SharedMemberFile, AFailedAppendLeavesTheFileAsItWas) {
  // A file size limit of two records and a half stands for a full disk:
  // the append writes 22 bytes, then fails.
  writeMembers({ann, bob});
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 2 * memberRecordSize + 22;
  setrlimit(RLIMIT_FSIZE, &small);
  reopenMemberFile();
  const int code = simExitCodeOf([] { writeMember(2, cat); });
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(simOutput(), "Runtime error 101 at writeMember (velox.mem: File too large).\r\n");
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob}));
}

TEST_F(SharedMemberFile, OnlyARegularFileIsAMemberFile) {
  struct Case {
    const char* what;
    void (*make)();
  } cases[] = {
      {"a link to a device that never ends",
       [] { std::filesystem::create_symlink("/dev/zero", memberFileName); }},
      {"a FIFO", [] { mkfifo(memberFileName, 0600); }},
      {"a directory", [] { std::filesystem::create_directory(memberFileName); }},
      {"a link to a directory",
       [] {
         std::filesystem::create_directory("elsewhere");
         std::filesystem::create_directory_symlink("elsewhere", memberFileName);
       }},
  };
  for (const Case& c : cases) {
    for (void (*open)() : {openMemberFile, reopenMemberFile}) {
      startAt({});
      c.make();
      EXPECT_EQ(simExitCodeOf(open), 5) << c.what;
      const char* place = open == openMemberFile ? "openMemberFile" : "reopenMemberFile";
      EXPECT_EQ(simOutput(), std::string("Runtime error 005 at ") + place +
                                 " (velox.mem: Not a regular file).\r\n")
          << c.what;
      EXPECT_EQ(memberFile.handle, -1);
      std::filesystem::remove(memberFileName);
      std::filesystem::remove_all("elsewhere");
    }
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
