// What only a POSIX system sets up for the member file: a file size limit
// that makes a write fail half-way (a full disk), the permissions a file
// written whole keeps, names that lead to a FIFO or, through links, to a
// device or a directory, and the mount table that tells a share whose locks
// stay on this machine. The directory itself is in
// shared_member_file_test.cpp, on every system.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "members/memberfile.h"
#include "members/ranking.h"
#include "members/transfer.h"
#include "platform/files.h"
#include "unit/members_support.h"

namespace {

class PosixMemberFile : public MemberFilesTest {
 protected:
  void writeMembers(const std::vector<MemberRecord>& records) {
    writeWholeFile(memberFileName, memberBytes(records));
  }
};

// The exit code of `step` run with files limited to `bytes`, which stands
// for a full disk: a write past it fails with "File too large" (the game
// ignores SIGXFSZ, as here).
template <typename Step>
int exitCodeUnderFileLimit(rlim_t bytes, Step step) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code = simExitCodeOf(step);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  return code;
}

const MemberRecord ann = member("ANN     ", 1);
const MemberRecord bob = member("BOB     ", 2);
const MemberRecord cat = member("CAT     ", 3);

TEST_F(PosixMemberFile, AFailedAppendLeavesTheFileAsItWas) {
  // Two records and a half: the append writes 22 bytes, then fails.
  writeMembers({ann, bob});
  reopenMemberFile();
  EXPECT_EQ(exitCodeUnderFileLimit(2 * memberRecordSize + 22, [] { writeMember(2, cat); }), 101);
  EXPECT_EQ(simOutput(), "Runtime error 101 at writeMember (velox.mem: File too large).\r\n");
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({ann, bob}));
}

TEST_F(PosixMemberFile, AFailedOverwritePutsTheOldRecordBack) {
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

TEST_F(PosixMemberFile, AFailedWriteOfAWholeFileKeepsTheOldOne) {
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

TEST_F(PosixMemberFile, AFileWrittenWholeKeepsWhoMayUseIt) {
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

TEST_F(PosixMemberFile, OnlyARegularFileIsAMemberFile) {
  struct Case {
    const char* what;
    void (*make)();
  } cases[] = {
      {"a link to a device that never ends",
       [] { std::filesystem::create_symlink("/dev/zero", memberFileName); }},
      {"a FIFO", [] { mkfifo(memberFileName, 0600); }},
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
