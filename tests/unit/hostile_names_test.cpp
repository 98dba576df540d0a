// Hostile and foreign names: a name given on the command line signs in the
// same member as the same name typed at the prompt, and a name from an older
// member file never puts a control byte into the report file.
#include <gtest/gtest.h>

#include "members/ranking.h"
#include "members_support.h"
#include "shell/commandline.h"
#include "shell/signin.h"

namespace {
using HostileNames = MemberFilesTest;

TEST_F(HostileNames, ANameArgumentFindsTheMemberTypedAtThePrompt) {
  // What the prompt stores for a typed "José" (the keyboard gives é as 82h),
  // and a plain member.
  writeWholeFile(memberFileName, memberBytes({member("JOS\x82    "), member("BOB     ")}));
  struct Case {
    std::string argument;
    int index;
  };
  for (const Case& c :
       {Case{"jos\xC3\xA9", 0}, {"Jos\xC3\xA9 ", 0}, {"bo\ab", 1}, {"\x1B[1mbob\x1B[0m", 1}}) {
    resetSession();
    ASSERT_TRUE(readCommandLine({c.argument}));
    EXPECT_EQ(simExitCodeOf(signIn), -1);
    EXPECT_TRUE(session.playerFound) << c.argument;
    EXPECT_EQ(session.playerIndex, c.index) << c.argument;
    EXPECT_EQ(session.memberCount, 2) << c.argument;
  }
}

// The other way round: typed at the prompt, with control keys, "⌂" (7Fh) and
// a cursor key among the letters, the name finds the same member.
TEST_F(HostileNames, TheSameNameTypedAtThePromptFindsTheSameMember) {
  writeWholeFile(memberFileName, memberBytes({member("JOS\x82    ")}));
  simAnswerPrompts({{"Your Name?", std::string("j\x01o\x7F\0Hs\x82\r", 9)}, {"OK?", "y"}});
  EXPECT_EQ(simExitCodeOf(signIn), -1);
  EXPECT_TRUE(session.playerFound);
  EXPECT_EQ(session.player.name, "JOS\x82    ");
}

TEST(ReportName, ControlBytesOfAnOlderFileShowAsTheStandIn) {
  const MemberRecord hostile = member(std::string("A\x1B[2J\a\x7F") + "B");
  const std::string line = rankingReportLine(1, hostile, false);
  EXPECT_EQ(line.substr(12, 8), "A?[2J??B");
  for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  // The screen shows every cell byte as its glyph, so the row keeps the name.
  EXPECT_EQ(rankingScreenRow(1, hostile, false).substr(12, 8), hostile.name);
}
}  // namespace
