// What only a POSIX system sets up for the member file: a file size limit
// that makes a write fail half-way (a full disk), the permissions and the
// group a file written whole keeps, shared folders that refuse the players
// new files, names that lead to a FIFO or, through links, to a device, a
// directory or the class's own files, and the mount table that tells a
// share whose locks stay on this machine. The directory itself is in
// shared_member_file_test.cpp, on every system.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>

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

// The steps that write a file whole, each with what its file begins with
// after it, over a folder of ANN and BOB with CAT in velox.tmp: the ranking,
// the export and the import.
struct WholeFileStep {
  const char* file;
  void (*run)();
  std::string after;
};
std::vector<WholeFileStep> wholeFileSteps() {
  return {
      {normalReportFileName, showRanking, "* VELOX ver1.07h * / RANKING: "},
      {transferFileName,
       [] {
         openMemberFile();
         exportMembers();
       },
       memberLine(ann) + memberLine(bob)},
      {memberFileName, importMembers, memberBytes({cat})},
  };
}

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

TEST_F(PosixMemberFile, AFileWrittenWholeKeepsTheClassGroup) {
  // velox.mem of the class's group: an import by a player in that group
  // keeps it, so the class may still write to it. Root may give any group;
  // a player one of its own other than the first.
  gid_t classGroup = 4242;
  if (::geteuid() != 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(
        std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    std::erase(groups, ::getegid());
    if (groups.empty()) GTEST_SKIP() << "this user belongs to one group only";
    classGroup = groups.front();
  }
  writeMembers({ann});
  ASSERT_EQ(::chown(memberFileName, static_cast<uid_t>(-1), classGroup), 0);
  writeWholeFile(transferFileName, memberLine(bob));
  ASSERT_EQ(simExitCodeOf(importMembers), 0);
  struct stat status {};
  ASSERT_EQ(::stat(memberFileName, &status), 0);
  EXPECT_EQ(status.st_gid, classGroup);
  EXPECT_EQ(readWholeFile(memberFileName), memberBytes({bob}));
}

// ---- Shared folders ---------------------------------------------------------

// The exit code of `step` run in a child by a player, not root (nobody, where
// this runs as root), as root's own writes are never refused. 125: the
// child could not become nobody.
template <typename Step>
int exitCodeAsAPlayer(Step step) {
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
      ::_exit(125);
    }
    ::_exit(simExitCodeOf(step));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PosixMemberFile, AFolderThatRefusesNewFilesHasItsFilesWrittenInPlace) {
  // The class's files may be written by every player, but the folder lets
  // no player make or rename a file: 0755 (0555 where this is not root, so
  // that the folder refuses its owner too), or sticky with another user's
  // files (only root can make that here).
  const bool root = ::geteuid() == 0;
  struct Folder {
    const char* what;
    mode_t mode;
    bool needsRoot;
  } folders[] = {
      {"a folder players may not write", root ? 0755u : 0555u, false},
      {"a sticky folder of another user's files", 01777u, true},
  };
  const std::vector<WholeFileStep> steps = wholeFileSteps();
  for (const Folder& folder : folders) {
    if (folder.needsRoot && !root) {
      std::cout << "skipped " << folder.what << ": only root can make another user's files\n";
      continue;
    }
    for (const WholeFileStep& step : steps) {
      const std::string what = std::string(folder.what) + ", " + step.file;
      scratch.emplace();
      startAt({});
      session.player = ann;
      ScreenAtKey screen;
      answerLastKey(screen);
      writeMembers({ann, bob});
      writeWholeFile(transferFileName, memberLine(cat));
      writeWholeFile(normalReportFileName, "the last report");
      for (const char* name : {memberFileName, transferFileName, normalReportFileName}) {
        ::chmod(name, 0666);
      }
      ::chmod(".", folder.mode);
      const int code = exitCodeAsAPlayer(step.run);
      ::chmod(".", 0755);
      EXPECT_EQ(code, 0) << what;
      EXPECT_EQ(readWholeFile(step.file).substr(0, step.after.size()), step.after) << what;
      EXPECT_EQ(filesHere(), (Names{memberFileName, normalReportFileName, transferFileName}))
          << what;
      resetMemberFile();
    }
  }
}

TEST_F(PosixMemberFile, ALinkedFileIsReplacedWhereItLeads) {
  // A player's folder whose files link to the class's: every whole-file
  // write replaces the class's file, and the links stay links.
  namespace fs = std::filesystem;
  fs::create_directory("class");
  fs::create_directory("player");
  const fs::path classFolder = fs::absolute("class");
  const std::vector<WholeFileStep> steps = wholeFileSteps();
  for (bool absolute : {false, true}) {
    for (const WholeFileStep& step : steps) {
      const std::string what =
          std::string(absolute ? "absolute" : "relative") + " link, " + step.file;
      fs::current_path(classFolder);
      writeMembers({ann, bob});
      writeWholeFile(transferFileName, memberLine(cat));
      writeWholeFile(normalReportFileName, "the last report");
      fs::current_path(classFolder.parent_path() / "player");
      for (const char* name : {memberFileName, transferFileName, normalReportFileName}) {
        fs::remove(name);
        fs::create_symlink(absolute ? classFolder / name : fs::path("../class") / name, name);
      }
      startAt({});
      session.player = ann;
      ScreenAtKey screen;
      answerLastKey(screen);
      EXPECT_EQ(simExitCodeOf(step.run), 0) << what;
      EXPECT_TRUE(fs::is_symlink(step.file)) << what;
      EXPECT_EQ(readWholeFile(classFolder / step.file).substr(0, step.after.size()), step.after)
          << what;
      fs::current_path(classFolder);
      EXPECT_EQ(filesHere(), (Names{memberFileName, normalReportFileName, transferFileName}))
          << what;
      resetMemberFile();
    }
  }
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

TEST_F(PosixMemberFile, TheMountTableIsReadLineByLine) {
  // The current folder's device, on a table's middle line and on its last
  // one, which has no line end.
  struct stat folder {};
  ASSERT_EQ(::stat(".", &folder), 0);
  const std::string here =
      std::to_string(major(folder.st_dev)) + ":" + std::to_string(minor(folder.st_dev));
  const std::string other = "26 1 8:999 / / rw - ext4 /dev/sda1 rw\n";
  const std::string sshfs = "85 29 " + here + " / /mnt/class rw - fuse.sshfs host:/srv rw";
  const std::string local = "85 29 " + here + " / /mnt/class rw - ext4 /dev/sdb1 rw";
  const std::string saved = fileMountTable;
  fileMountTable = (scratch->path / "mountinfo").string();
  EXPECT_FALSE(fileLocksStayOnThisMachine()) << "no table";
  for (const std::string& table : {other + sshfs + "\n" + other, other + other + sshfs}) {
    writeWholeFile(fileMountTable, table);
    EXPECT_TRUE(fileLocksStayOnThisMachine()) << table;
  }
  writeWholeFile(fileMountTable, other + local + "\n" + other);
  EXPECT_FALSE(fileLocksStayOnThisMachine());
  fileMountTable = saved;
}

}  // namespace
