// The member file shared by several sessions: the playing mark, the append
// at the file's real end, locks held too long, a file replaced under a
// session, writes that fail half-way (an append, an overwrite, a whole
// report or export or import), names that are not regular files, the
// run-time error report naming the file and the reason, and the shares whose
// locks other machines cannot see.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(filesHere(), (Names{memberFileName, transferFileName}));
  }
  resetMemberFile();
  EXPECT_EQ(simExitCodeOf(importMembers), 0);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({bob}));
}

TEST_F(SharedMemberFile, AFailedAppendLeavesTheFileAsItWas) {
  // Two records and a half: the append writes 22 bytes, then fails.
  writeMembers({ann, bob});
  reopenMemberFile();
  EXPECT_EQ(exitCodeUnderFileLimit(2 * memberRecordSize + 22, [] { writeMember(2, cat); }), 101);
  EXPECT_EQ(simOutput(), "Runtime error 101 at writeMember (velox.mem: File too large).\r\n");
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob}));
}

TEST_F(SharedMemberFile, AFailedOverwritePutsTheOldRecordBack) {
  // Files limited to 22 bytes: a round's update of record 0 gets its first
  // 22 bytes (name, date and games) written, then fails.
  writeMembers({ann, bob});
  const int code = exitCodeUnderFileLimit(22, [] {
    updateMember(0, [](MemberRecord& record) {
      ++record.games;
      record.lastScore = 0;
      record.name = "XXXXXXXX";
    });
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(simOutput(), "Runtime error 101 at writeMember (velox.mem: File too large).\r\n");
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob}));
}

TEST_F(SharedMemberFile, AFailedWriteOfAWholeFileKeepsTheOldOne) {
  // Files limited to 100 bytes: each new file is larger and fails part-way.
  struct Case {
    const char* file;
    void (*step)();
    const char* report;
  } cases[] = {
      {normalReportFileName, showRanking,
       "Runtime error 101 at showRanking (velox.rnk: File too large).\r\n"},
      {transferFileName,
       [] {
         openMemberFile();
         exportMembers();
       },
       "Runtime error 101 at exportMembers (velox.tmp: File too large).\r\n"},
      {memberFileName, importMembers,
       "Runtime error 101 at importMembers (velox.mem: File too large).\r\n"},
  };
  for (const Case& c : cases) {
    scratch.emplace();
    startAt({});
    session.player = ann;
    writeMembers({ann, bob, cat});
    writeWholeFile(transferFileName, memberLine(ann) + memberLine(bob) + memberLine(cat));
    writeWholeFile(normalReportFileName, "the last report");
    const std::string before = readWholeFile(c.file);
    EXPECT_EQ(exitCodeUnderFileLimit(100, c.step), 101) << c.file;
    EXPECT_EQ(simOutput(), c.report);
    EXPECT_EQ(readWholeFile(c.file), before) << c.file;
    EXPECT_EQ(filesHere(), (Names{memberFileName, normalReportFileName, transferFileName}))
        << c.file;
    resetMemberFile();
  }
}

TEST_F(SharedMemberFile, AFileWrittenWholeKeepsWhoMayUseIt) {
  // The class's group may read and write the member file; an import keeps it so.
  namespace fs = std::filesystem;
  writeMembers({ann});
  fs::permissions(memberFileName, fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::group_write);
  writeWholeFile(transferFileName, memberLine(bob));
  ASSERT_EQ(simExitCodeOf(importMembers), 0);
  EXPECT_EQ(fs::status(memberFileName).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
  // A first report is made as any new file is, not private to its maker.
  const mode_t mask = ::umask(022);
  session.player = bob;
  ScreenAtKey screen;
  answerLastKey(screen);
  ASSERT_EQ(simExitCodeOf(showRanking), 0);
  ::umask(mask);
  EXPECT_EQ(fs::status(normalReportFileName).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(SharedMemberFile, ARoundAfterTheFileWasReplacedFindsItsMemberByName) {
  writeMembers({ann, bob});
  signInAs("BOB     ");
  ASSERT_EQ(session.playerIndex, 1);
  // A restore from a backup puts another file in place while BOB plays.
  const MemberRecord dog = member("DOG     ", 4);
  writeWholeFile("restored", memberBytes({cat, dog, bob}));
  std::filesystem::rename("restored", memberFileName);
  updateMember(session.playerIndex, [](MemberRecord& record) { record.games = 20; });
  EXPECT_EQ(session.playerIndex, 2);
  {
    OtherSession other;
    EXPECT_FALSE(other.markPlaying(2)) << "marked as playing in the new file";
    EXPECT_TRUE(other.markPlaying(1));
  }
  // Read last: where locks belong to the process, this read's close drops the mark.
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({cat, dog, member("BOB     ", 20)}));
}

TEST_F(SharedMemberFile, AReplacementWithoutThePlayersRecordEndsTheSession) {
  struct Case {
    const char* what;
    std::vector<MemberRecord> restored;
    bool markedThere;
    const char* line;
  } cases[] = {
      {"not in the new file", {cat, ann}, false, "BOB      : not in the new file"},
      {"playing there", {bob, ann}, true, "BOB      : playing in another session"},
  };
  for (const Case& c : cases) {
    resetMemberFile();
    startAt({});
    writeMembers({ann, bob});
    signInAs("BOB     ");
    writeWholeFile("restored", memberBytes(c.restored));
    std::filesystem::rename("restored", memberFileName);
    OtherSession other;
    if (c.markedThere) {
      ASSERT_TRUE(other.markPlaying(0));
    }
    ScreenAtKey screen;
    answerLastKey(screen);
    EXPECT_EQ(simExitCodeOf([] { updateMember(1, [](MemberRecord& r) { r.games = 20; }); }), 1)
        << c.what;
    EXPECT_EQ(screen.row(10), "         velox.mem was replaced meanwhile") << c.what;
    EXPECT_EQ(screen.row(11), std::string(9, ' ') + c.line) << c.what;
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes(c.restored)) << c.what;
  }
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

// ---- Shares whose locks other machines cannot see -------------------------

TEST(MountTable, LocksThatStayOnThisMachine) {
  struct Case {
    const char* what;
    const char* line;
    bool local;
  } cases[] = {
      {"sshfs",
       "85 29 0:45 / /mnt/class rw,nosuid,nodev,relatime shared:44 - fuse.sshfs "
       "teacher@school:/srv/class rw,user_id=1000,group_id=1000",
       true},
      {"rclone", "86 29 0:45 / /mnt/cloud rw,relatime - fuse.rclone drive:class rw", true},
      {"FUSE over local folders", "87 29 0:45 / /mnt/all rw - fuse.mergerfs /mnt/a:/mnt/b rw",
       false},
      {"FUSE over a local disk", "88 29 0:45 / /media/usb rw - fuseblk /dev/sdb1 rw", false},
      {"FUSE that forwards locks", "89 29 0:45 / /mnt/gl rw - fuse.glusterfs server:/vol rw",
       false},
      {"NFSv4",
       "90 29 0:45 / /mnt/nfs rw,relatime shared:20 - nfs4 server:/export "
       "rw,vers=4.2,rsize=1048576,hard,proto=tcp,local_lock=none,addr=10.0.0.1",
       false},
      {"NFSv3 with its lock service",
       "91 29 0:45 / /mnt/nfs rw - nfs server:/export "
       "rw,vers=3,hard,proto=tcp,local_lock=none,addr=10.0.0.1",
       false},
      {"NFS mounted nolock",
       "92 29 0:45 / /mnt/nfs rw - nfs server:/export "
       "rw,vers=3,nolock,proto=tcp,local_lock=all,addr=10.0.0.1",
       true},
      {"NFS with local POSIX locks",
       "93 29 0:45 / /mnt/nfs rw - nfs4 server:/export "
       "rw,vers=4.1,local_lock=posix,addr=10.0.0.1",
       true},
      {"NFS with only flock local",
       "94 29 0:45 / /mnt/nfs rw - nfs4 server:/export "
       "rw,vers=4.1,local_lock=flock,addr=10.0.0.1",
       false},
      {"SMB",
       "95 29 0:45 / /mnt/smb rw shared:5 master:3 - cifs //server/class "
       "rw,vers=3.1.1,cache=strict,uid=0,addr=10.0.0.2",
       false},
      {"SMB mounted nobrl",
       "96 29 0:45 / /mnt/smb rw - cifs //server/class "
       "rw,vers=3.1.1,nobrl,uid=0",
       true},
      {"SMB3 mounted nobrl", "97 29 0:45 / /mnt/smb rw - smb3 //server/class rw,nobrl", true},
      {"a local disk", "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro",
       false},
      {"sshfs on another device", "85 29 0:46 / /mnt/other rw - fuse.sshfs host:/srv rw", false},
      {"a line cut short", "85 29 0:45 / /mnt/class rw", false},
      {"an empty line", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mountKeepsLocksLocal(c.line, 0, 45), c.local) << c.what;
}

}  // namespace
