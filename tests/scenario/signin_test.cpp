// The sign-in: welcome screen, name prompt and normalisation, the member
// lookup and its report, Grand-Prix mode, the confirmation, the maintenance
// names.
#include "shell/signin.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "console/textscreen.h"
#include "core/session.h"
#include "members/memberfile.h"
#include "platform/files.h"
#include "round/round.h"
#include "round/turnaway.h"
#include "scenario/harness.h"
#include "support/member_records.h"
#include "support/other_session.h"

namespace {
struct SignInTest : ::testing::Test {
  ScratchDirectory scratch;
  void TearDown() override {
    resetMemberFile();
    memberRecordLimit = maxMemberRecords;
    fileMountTable = "/proc/self/mountinfo";
  }
  void SetUp() override {
    simStartClean();
    session.soundOn = true;
    session.savedVideoMode = getVideoMode();
    setVideoMode(7);
    showCursor(false);
  }
  // Runs the sign-in, typing each step's keys once its prompt shows; the
  // exit code when it ended the program, else -1.
  int signInWith(std::vector<PromptAnswer> script) {
    simAnswerPrompts(std::move(script));
    return simExitCodeOf(signIn);
  }
};

TEST(NormaliseName, EightCapitalsAndTheGuestNames) {
  struct Case {
    std::string typed;
    std::string name;
  };
  for (const Case& c : {Case{"", "GUEST   "},
                        {"        ", "GUEST   "},
                        {"         x", "GUEST   "},
                        {".", ".GUEST  "},
                        {".   ", ".GUEST  "},
                        {"bob", "BOB     "},
                        {" bob", " BOB    "},
                        {"abcdefghij", "ABCDEFGH"},
                        {"mem2tmpx", "MEM2TMPX"},
                        {"\x82t\x82", "\x82T\x82     "}}) {
    EXPECT_EQ(normaliseName(c.typed), c.name) << c.typed;
  }
}

TEST_F(SignInTest, WelcomeScreenAndPrompt) {
  EXPECT_EQ(signInWith({{"Your Name?", "bob\r"}, {"OK?", "y"}}), -1);
  EXPECT_EQ(simRowText(1).substr(0, 40), " Hey! Welcome to the VELOX-OLYMPIC !!   ");
  EXPECT_EQ(simAttribute(1, 1), 0x70);
  for (int y = 3; y <= 7; ++y) {
    const std::string row = simRowText(y);
    EXPECT_NE(row.find('\xDB'), std::string::npos) << y;
    EXPECT_LE(row.find_last_of('\xDB'), y == 4 ? 22u : 23u) << y;
  }
  EXPECT_EQ(simRowText(4).substr(23, 4), " for");
  EXPECT_EQ(simRowText(5).substr(25, 14), "HP95/100/200LX");
  EXPECT_EQ(simRowText(7).substr(24, 16).size(), 16u);
  EXPECT_EQ(simRowText(9).substr(9, 14), "Your Name? bob");
  EXPECT_EQ(simRowText(11).substr(9, 20), "BOB      : New Entry");
  EXPECT_EQ(simRowText(13).substr(11, 17), "OK? (Yes/No/Quit)");
  EXPECT_EQ(simAttribute(12, 13), 0x87);
  EXPECT_EQ(simRowText(15).substr(0, 19), ".<name> for GP mode");
  EXPECT_EQ(simRowText(15).substr(26, 14), "VELOX ver1.07h");
  EXPECT_EQ(simAttribute(27, 15), 0x70);
}

TEST_F(SignInTest, QuitRestoresTheScreenAndLeavesAnEmptyMemberFile) {
  EXPECT_EQ(signInWith({{"Your Name?", "\r"}, {"OK?", "\x1b"}}), 0);
  EXPECT_EQ(simVideoMode(), session.savedVideoMode);
  EXPECT_TRUE(simCursorVisible());
  EXPECT_TRUE(std::filesystem::is_regular_file("velox.mem"));
  EXPECT_EQ(std::filesystem::file_size("velox.mem"), 0u);
}

TEST_F(SignInTest, ConfirmationIgnoresControlKeysAndNoStartsOver) {
  // Enter and Tab do nothing; an extended key is judged by its second code
  // ('H' for Up: a No); then the prompt comes again for a second name.
  EXPECT_EQ(signInWith({{"Your Name?", "bob\r"},
                        {"OK?", std::string("\r\t\0H", 4)},
                        {"Your Name? ", "ann\r"},
                        {"OK?", "y"}}),
            -1);
  EXPECT_EQ(session.player.name, "ANN     ");
  EXPECT_EQ(session.enteredName, "ann");
  EXPECT_FALSE(session.playerFound);
  EXPECT_EQ(session.playerIndex, 0);
  EXPECT_EQ(session.memberCount, 1);
  EXPECT_FALSE(session.gpMode);
}

TEST_F(SignInTest, KnownMemberShowsTheTitleOfTheBestScore) {
  writeWholeFile(
      "velox.mem",
      memberBytes({member("ANN     ", 4, 0, 0, 90), member("BOB     ", 4, 0, 0, 10),
                   member("ANN     ", 4, 0, 0, 150), member(".ACE    ", 4, 0, 0, 1800)}));
  EXPECT_EQ(signInWith({{"Your Name?", "ann\r"}, {"OK?", "y"}}), -1);
  EXPECT_TRUE(session.playerFound);
  EXPECT_EQ(session.playerIndex, 2);  // the last record of the name wins
  EXPECT_EQ(session.memberCount, 4);
  EXPECT_EQ(session.player.best, 150);
  EXPECT_EQ(simRowText(11).substr(9, 21), "ANN      : Lieutenant");
  EXPECT_EQ(simAttribute(10, 11), 0x07);
  EXPECT_EQ(simAttribute(21, 11), 0x70);

  // A Grand-Prix member's title comes from a sixth of the best score.
  resetSession();
  clearScreen();
  EXPECT_EQ(signInWith({{"Your Name?", ".ace\r"}, {"OK?", "y"}}), -1);
  EXPECT_TRUE(session.gpMode);
  EXPECT_EQ(simRowText(11).substr(9, 27), ".ACE     : Marshal of VELOX");
  EXPECT_EQ(simRowText(12).substr(12, 15), "Grand-Prix mode");
}

TEST_F(SignInTest, NameFromTheCommandLineSkipsWelcomePromptAndConfirmation) {
  session.nameArgCount = 1;
  session.enteredName = ".";
  EXPECT_EQ(signInWith({}), -1);
  EXPECT_EQ(session.player.name, ".GUEST  ");
  EXPECT_TRUE(session.gpMode);
  EXPECT_EQ(simRowText(1).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(simRowText(11).substr(9, 20), ".GUEST   : New Entry");
  EXPECT_EQ(simRowText(13).find("OK?"), std::string::npos);
}

TEST_F(SignInTest, MaintenanceNamesInAnyCase) {
  EXPECT_EQ(signInWith({{"Your Name?", "Mem2Tmp\r"}}), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file("velox.tmp"));
  EXPECT_EQ(std::filesystem::file_size("velox.tmp"), 0u);

  std::filesystem::remove("velox.tmp");
  SetUp();
  session.nameArgCount = 1;
  session.enteredName = "tmp2MEM";
  // The key is typed only once the message shows.
  EXPECT_EQ(signInWith({{"Can't find: velox.tmp", "x"}}), 1);
  EXPECT_EQ(simPendingKeys(), 0u);
}
TEST_F(SignInTest, AMemberPlayingElsewhereIsTurnedAway) {
  writeWholeFile("velox.mem",
                 memberBytes({member("ANN     ", 4, 0, 0, 90), member("BOB     ", 4, 0, 0, 10)}));
  OtherSession elsewhere;
  ASSERT_TRUE(elsewhere.markPlaying(1));
  // Typed: the line stays under the prompt for the next name.
  EXPECT_EQ(signInWith(
                {{"Your Name?", "bob\r"}, {"BOB      : playing elsewhere", "ann\r"}, {"OK?", "y"}}),
            -1);
  EXPECT_EQ(session.player.name, "ANN     ");
  EXPECT_EQ(session.playerIndex, 0);
  // The refused line goes once the next name is given: nothing of it is left
  // behind the report of the member signed in.
  EXPECT_EQ(simRowText(11).substr(0, 64),
            std::string(9, ' ') + "ANN      : Cadet" + std::string(39, ' '));

  // From the command line: the line, a key, exit code 1, the screen given back.
  SetUp();
  session.nameArgCount = 1;
  session.enteredName = "bob";
  EXPECT_EQ(signInWith({{"BOB      : playing elsewhere", "x"}}), 1);
  EXPECT_EQ(simVideoMode(), session.savedVideoMode);
}

// The same new name typed in two sessions: the one that comes second to its
// first round is turned away there, and the confirmation it answered does not
// stay on the screen as if another answer could still be given.
TEST_F(SignInTest, ASameNewMemberTurnedAwayAtTheFirstRoundLeavesNoPrompt) {
  ASSERT_EQ(signInWith({{"Your Name?", "gina\r"}, {"OK?", "y"}}), -1);
  ASSERT_FALSE(session.playerFound);
  writeWholeFile("velox.mem", memberBytes({member("GINA    ", 0, 0, 0, 0)}));
  OtherSession elsewhere;
  ASSERT_TRUE(elsewhere.markPlaying(0));
  std::string promptRow;
  simSetTypist(10'000'000, [&promptRow]() -> int {
    if (simScreenText().find("GINA     : playing elsewhere") == std::string::npos) return -1;
    promptRow = simRowText(13);
    return 'x';
  });
  EXPECT_EQ(simExitCodeOf(prepareRound), 1);
  EXPECT_EQ(promptRow.find("OK?"), std::string::npos) << promptRow;
}

TEST_F(SignInTest, AFullMemberFileTakesNoNewMemberButLetsMembersPlay) {
  const std::string file =
      memberBytes({member("ANN     ", 4, 0, 0, 90), member("BOB     ", 4, 0, 0, 10)});
  writeWholeFile("velox.mem", file);
  memberRecordLimit = 2;
  EXPECT_EQ(signInWith(
                {{"Your Name?", "cat\r"}, {"CAT      : velox.mem is full", "ann\r"}, {"OK?", "y"}}),
            -1);
  EXPECT_EQ(session.player.name, "ANN     ");
  EXPECT_EQ(simRowText(11).substr(0, 64),
            std::string(9, ' ') + "ANN      : Cadet" + std::string(39, ' '));

  SetUp();
  session.nameArgCount = 1;
  session.enteredName = "cat";
  EXPECT_EQ(signInWith({{"velox.mem is full", "x"}}), 1);
  EXPECT_EQ(readWholeFile("velox.mem"), file);
}

// A 41x16 terminal shows columns 1 to 40: every line that turns a player
// away, with the longest name the prompt takes, ends by column 40.
TEST_F(SignInTest, TurnAwayLinesFitFortyColumns) {
  session.player.name = normaliseName(std::string(127, 'w'));
  for (std::string_view why : {playingElsewhereText, memberFileFullText, goneFromNewFileText}) {
    clearScreen();
    showRefusal(why);
    const std::string row = simRowText(11);
    EXPECT_EQ(row.substr(9, 11 + why.size()), "WWWWWWWW : " + std::string(why));
    EXPECT_LT(row.find_last_not_of(' '), 40u) << why;
  }
  clearScreen();
  putTextAt(10, 10, 7, replacedText);
  EXPECT_LT(simRowText(10).find_last_not_of(' '), 40u);
}

TEST_F(SignInTest, AFailedImportCreatesNothing) {
  struct Case {
    const char* what;
    const char* text;  // velox.tmp, or none
    std::vector<PromptAnswer> keys;
    int code;
  } cases[] = {
      {"no velox.tmp", nullptr, {{"Can't find: velox.tmp", "x"}}, 1},
      {"a bad number", "ANN     2001-11-15 x 0 0 0 0 0 0\r\n", {}, 106},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("velox.tmp");
    if (c.text != nullptr) writeWholeFile("velox.tmp", c.text);
    SetUp();
    session.nameArgCount = 1;
    session.enteredName = "tmp2mem";
    EXPECT_EQ(signInWith(c.keys), c.code) << c.what;
    EXPECT_FALSE(std::filesystem::exists("velox.mem")) << c.what;
  }
  // A successful import into a folder without members creates velox.mem.
  writeWholeFile("velox.tmp", "ANN     2001-11-15 1 10 0 10 10 10 0\r\n");
  SetUp();
  session.nameArgCount = 1;
  session.enteredName = "tmp2mem";
  EXPECT_EQ(signInWith({}), 0);
  EXPECT_EQ(readWholeFile("velox.mem"), memberBytes({member("ANN     ", 1, 10, 0, 10, 10, 10)}));
}

// A mount table is POSIX's; on Windows the locks of a share always reach
// its server (see windows_files.cpp).
#ifndef _WIN32
// The current folder's device as the mount table names it.
std::string folderDevice() {
  struct stat folder {};
  if (stat(".", &folder) != 0) return "?";
  return std::to_string(major(folder.st_dev)) + ":" + std::to_string(minor(folder.st_dev));
}

TEST_F(SignInTest, AShareWhoseLocksStayOnThisMachineIsToldOnRowTwo) {
  const std::string device = folderDevice();
  struct Case {
    const char* what;
    std::string table;  // the mount table, or the machine's own
    std::string row2;
  } cases[] = {
      {"sshfs", "85 29 " + device + " / /mnt/class rw - fuse.sshfs host:/srv/class rw\n",
       "Players on other machines not seen here"},
      {"NFSv4", "85 29 " + device + " / /mnt/class rw - nfs4 host:/class rw,vers=4.2\n", ""},
      {"this machine's folder", "", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    fileMountTable = "/proc/self/mountinfo";
    if (!c.table.empty()) {
      writeWholeFile("mounts", c.table);
      fileMountTable = "mounts";
    }
    // Shown with the welcome screen, and again after a No.
    EXPECT_EQ(
        signInWith({{"Your Name?", "bob\r"}, {"OK?", "n"}, {"Your Name?", "bob\r"}, {"OK?", "y"}}),
        -1)
        << c.what;
    EXPECT_EQ(simRowText(2).substr(0, c.row2.size() + 1), c.row2 + " ") << c.what;
    EXPECT_EQ(simRowText(2).find_first_not_of(' '), c.row2.empty() ? std::string::npos : 0)
        << c.what;
    if (!c.row2.empty()) {
      EXPECT_EQ(simAttribute(1, 2), 0x70) << c.what;
    }
  }
}

// Every way in shows the line: a typed name at the prompt, and a name from
// the command line, known or new, for which nothing waits before the round
// clears the screen, so the sign-in holds the line there for a second or more.
TEST_F(SignInTest, EveryWayInShowsThatOtherMachinesAreNotSeen) {
  struct Case {
    const char* what;
    bool argument;
    bool known;
  } cases[] = {
      {"typed, known", false, true},
      {"typed, new", false, false},
      {"given, known", true, true},
      {"given, new", true, false},
  };
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove("velox.mem");
    if (c.known) writeWholeFile("velox.mem", memberBytes({member("BOB     ", 4, 0, 0, 90)}));
    writeWholeFile(
        "mounts", "85 29 " + folderDevice() + " / /mnt/class rw - fuse.sshfs host:/srv/class rw\n");
    fileMountTable = "mounts";
    // The virtual times of the first read that showed the line and of the
    // first one after it that no longer did.
    std::int64_t shown = -1, gone = -1;
    simWatchPresents([&] {
      const bool showing = simRowText(2).find(othersUnseenText) == 0;
      if (showing && shown < 0) shown = simNow();
      if (!showing && shown >= 0 && gone < 0) gone = simNow();
    });
    if (c.argument) {
      session.nameArgCount = 1;
      session.enteredName = "bob";
    }
    EXPECT_EQ(signInWith({{"Your Name?", "bob\r"}, {"OK?", "y"}}), -1) << c.what;
    prepareRound();
    simWatchPresents({});
    EXPECT_GE(shown, 0) << c.what << ": never on the screen at a read";
    if (c.argument) {
      EXPECT_GE(gone - shown, simSecond) << c.what;
    }
    resetMemberFile();
  }
}
#endif

}  // namespace
