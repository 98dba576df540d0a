// What only a POSIX system sets up for the member file: a file size limit
// that makes an append fail half-way (a full disk), and names that lead to
// a FIFO or, through links, to a device or a directory. The directory itself
// is in shared_member_file_test.cpp, on every system.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "members/memberfile.h"
#include "unit/members_support.h"

namespace {

using PosixMemberFile = MemberFilesTest;

const MemberRecord ann = member("ANN     ", 1);
const MemberRecord bob = member("BOB     ", 2);
const MemberRecord cat = member("CAT     ", 3);

TEST_F(PosixMemberFile, AFailedAppendLeavesTheFileAsItWas) {
  // A file size limit of two records and a half stands for a full disk:
  // the append writes 22 bytes, then fails.
  writeWholeFile(memberFileName, memberBytes({ann, bob}));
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

}  // namespace
