// Export and import of the member file through velox.tmp.
#include "members/transfer.h"

#include <cmath>
#include <filesystem>

#include "core/real48.h"
#include "unit/members_support.h"

namespace {

using Transfer = MemberFilesTest;

// Ten blanks fill the date's columns, which are as wide as 2001-11-15. A case whose text has one
// letter, then 17 blanks, gives a name of 8 characters and this date.
const std::string blankDate(10, ' ');
// The date is left to the helper's default, which guestLine shows to be 2001-11-15. The fifth
// number, 146, is the real one.
const MemberRecord guest = member("GUEST   ", 3, 450, 12, 150, 146, 150, 140);
// Name and date stand side by side with no blank between them. Each number follows one blank, and
// the real's own first column is its sign, so a positive real seems to have two blanks before it.
const std::string guestLine = "GUEST   2001-11-15 3 450 12 150  1.4600000000E+02 150 140\r\n";

TEST(MemberLine, TheExampleLine) {
  EXPECT_EQ(memberLine(guest), guestLine);
  // 57 characters and CR LF. The reading cases below cut the line at 57 to drop just its line end.
  EXPECT_EQ(guestLine.size(), 57u + 2);
  // Name and date are written at their own length, without padding, so an empty date leaves
  // nothing between ".A" and the first number's blank. The minus takes the real's sign column.
  EXPECT_EQ(memberLine(member(".A", -1, -20, 0, -3, -12.75, -32768, 32767, "")),
            ".A -1 -20 0 -3 -1.2750000000E+01 -32768 32767\r\n");
}

TEST(MemberLine, ExponentialForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, " 0.0000000000E+00"},
      {146, " 1.4600000000E+02"},
      {0.5, " 5.0000000000E-01"},
      {-12.75, "-1.2750000000E+01"},
      {roundReal48(1.0 / 3), " 3.3333333333E-01"},
      {roundReal48(2.0 / 3), " 6.6666666667E-01"},
      {99999999999.5, " 1.0000000000E+11"},  // a tie rounds away and carries
      {std::ldexp(1.0, -128), " 2.9387358771E-39"},
  };
  // Ten decimals are kept. For the tie, 9.99999999995E+10 rounds up to 10.0000000000, so the
  // mantissa goes back to 1 and the exponent rises to 11.
  for (const Case& c : cases) EXPECT_EQ(formatExponential(c.value), c.text) << c.value;
}

// Name and date go by columns or end at CR, while the numbers may be parted by blanks, tabs or
// line ends, and what follows the seventh on its line is dropped. Numbers missing at the end of
// the text count as 0. A 16-bit field wraps: 70000 - 65536 = 4464, and 65535 becomes -1; the
// second number has 32 bits and keeps 70000.
TEST(MemberLine, ReadingRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<MemberRecord> records;
  } cases[] = {
      {"the example", guestLine, {guest}},
      {"no line end at the end", guestLine.substr(0, 57), {guest}},
      {"Ctrl-Z after the last line",
       guestLine + "\x1A"
                   "BOB     garbage",
       {guest}},
      {"one more empty line", guestLine + "\r\n", {guest, member("", 0, 0, 0, 0, 0, 0, 0, "")}},
      {"numbers on the next lines",
       "GUEST   2001-11-15\r\n3 450\r\n\t12 150 146 150\r\n 140 and the rest\r\n",
       {guest}},
      {"hexadecimal and signs", "GUEST   2001-11-15 $3 +450 $c 150 +1.46E2 $96 140\r\n", {guest}},
      {"reals in several forms",
       "A                 1 0 0 0 146.000 0 0\r\nB                 1 0 0 0 1.46e+2 0 0\r\n",
       {member("A       ", 1, 0, 0, 0, 146, 0, 0, blankDate),
        member("B       ", 1, 0, 0, 0, 146, 0, 0, blankDate)}},
      {"16-bit fields keep the low 16 bits",
       "X                 70000 70000 -1 65535 0 -65537 $1F\r\n",
       {member("X       ", 4464, 70000, -1, -1, 0, -1, 31, blankDate)}},
      {"32-bit limits",
       "X                 0 2147483647 -2147483648 0 0 0 0\r\n",
       {member("X       ", 0, 2147483647, -2147483647 - 1, 0, 0, 0, 0, blankDate)}},
      {"a short name and date end at CR",
       "BOB\r\n 1 2 3 4 5 6 7\r\n",
       {member("BOB", 1, 2, 3, 4, 5, 6, 7, "")}},
      {"a bare LF belongs to the name",
       "AB\nCD   2001-11-15 1 0 0 0 0 0 0\r\n",
       {member("AB\nCD   ", 1)}},
      {"lower case is kept", "guest   2001-11-15 1 0 0 0 0 0 0\r\n", {member("guest   ", 1)}},
      {"the text ends inside a record", "GUEST   2001-11-15 3 450", {member("GUEST   ", 3, 450)}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<MemberRecord> records;
    EXPECT_TRUE(readMemberLines(c.text, records)) << c.what;
    // The loop below indexes both lists by the same i, so a wrong count has to end the test here.
    ASSERT_EQ(records.size(), c.records.size()) << c.what;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_TRUE(sameRecord(records[i], c.records[i])) << c.what << " record " << i;
    }
  }
}

// Reading stops at the first bad number, and the records before it stay in the vector. An empty
// line between records gives an empty name and date; the search for the first number then runs on
// to the next line and meets GUEST. At the end of the text the same empty line is accepted, as
// there is nothing left to misread.
TEST(MemberLine, BadNumbers) {
  struct Case {
    const char* what;
    std::string text;
    // How many records were complete before the bad one, which is not added itself.
    std::size_t goodRecords;
  } cases[] = {
      {"an empty line between records", guestLine + "\r\n" + guestLine, 1},
      {"a date sought on the next line", "BOB\r\n2001-11-15 1 0 0 0 0 0 0\r\n", 0},
      {"too large for 32 bits", "X                 2147483648 0 0 0 0 0 0\r\n", 0},
      {"too small for 32 bits", "X                 0 -2147483649 0 0 0 0 0\r\n", 0},
      {"letters in an integer", guestLine + "X                 12a 0 0 0 0 0 0\r\n", 1},
      {"a sign alone", "X                 - 0 0 0 0 0 0\r\n", 0},
      {"a dollar alone", "X                 $ 0 0 0 0 0 0\r\n", 0},
      {"a point in an integer", "X                 1.0 0 0 0 0 0 0\r\n", 0},
      {"two points in the real", "X                 0 0 0 0 1.5.0 0 0\r\n", 0},
      {"no digits after the point", "X                 0 0 0 0 1. 0 0\r\n", 0},
      {"no exponent digits", "X                 0 0 0 0 1E 0 0\r\n", 0},
      {"a real beyond Real48", "X                 0 0 0 0 1E39 0 0\r\n", 0},
      {"a real below Real48", "X                 0 0 0 0 1E-40 0 0\r\n", 0},
  };
  for (const Case& c : cases) {
    std::vector<MemberRecord> records;
    EXPECT_FALSE(readMemberLines(c.text, records)) << c.what;
    EXPECT_EQ(records.size(), c.goodRecords) << c.what;
  }
}

TEST_F(Transfer, ExportWritesEveryRecordAsALine) {
  // The date has a blank inside it, which does no harm because it is taken by columns and not by
  // words.
  MemberRecord other =
      member(".ACE    ", 12, 90000, 3, 1500, roundReal48(1.0 / 3), -20, 0, "2026-12- 1");
  writeWholeFile(memberFileName, memberBytes({guest, other}));
  writeWholeFile(transferFileName, "an old export that is replaced");
  openMemberFile();
  EXPECT_EQ(simExitCodeOf(exportMembers), 0);
  EXPECT_EQ(readWholeFile(transferFileName),
            guestLine + ".ACE    2026-12- 1 12 90000 3 1500  3.3333333333E-01 -20 0\r\n");
  // The export closes the member file that the test opened; -1 marks it closed.
  EXPECT_EQ(memberFile.handle, -1);
}

TEST_F(Transfer, ExportOfAnEmptyFile) {
  openMemberFile();
  EXPECT_EQ(simExitCodeOf(exportMembers), 0);
  // Checked apart from the contents, since an empty text alone might not tell an empty file from a
  // missing one.
  EXPECT_TRUE(std::filesystem::exists(transferFileName));
  EXPECT_EQ(readWholeFile(transferFileName), "");
}

TEST_F(Transfer, ExportAtAPartialRecordWritesTheWholeOnesThenStops) {
  // Two records and one byte: a damaged member file is mended by an export
  // and an import.
  const MemberRecord other = member("BOB     ", 4);
  // The extra byte makes the third read fall short, after two whole records.
  writeWholeFile(memberFileName, memberBytes({guest, other}) + "x");
  writeWholeFile(transferFileName, "the last export");
  openMemberFile();
  EXPECT_EQ(simExitCodeOf(exportMembers), 100);
  EXPECT_EQ(simOutput(),
            "Runtime error 100 at readMember (velox.mem: The file ends inside a "
            "record).\r\n");
  // Both whole records are in the new text although the run ended with an error, and nothing of
  // the last export remains.
  EXPECT_EQ(readWholeFile(transferFileName), guestLine + memberLine(other));
  EXPECT_EQ(filesHere(), (Names{memberFileName, transferFileName}));
}

TEST_F(Transfer, ImportRebuildsTheMemberFile) {
  // OLD is missing from the result below: an import replaces the members and does not merge them.
  writeWholeFile(memberFileName, memberBytes({member("OLD     ", 1)}));
  writeWholeFile(transferFileName, guestLine + "bob     2001-11-16 1 10 1 9 9 9 0\r\n\x1A");
  EXPECT_EQ(simExitCodeOf(importMembers), 0);
  EXPECT_EQ(readWholeFile(memberFileName),
            memberBytes({guest, member("bob     ", 1, 10, 1, 9, 9, 9, 0, "2001-11-16")}));
  EXPECT_EQ(filesHere(), (Names{memberFileName, transferFileName}));
  EXPECT_EQ(memberFile.handle, -1);
}

TEST_F(Transfer, ExportThenImportKeepsTheRecords) {
  std::vector<MemberRecord> records = {
      guest, member(".ACE    ", 12, 90000, 3, 1500, roundReal48(1234.5678901234), -20, 0),
      member("NEG     ", 4, 10, 50, -5, roundReal48(-40.0 / 3), -40, -50)};
  std::string original = memberBytes(records);
  writeWholeFile(memberFileName, original);
  openMemberFile();
  ASSERT_EQ(simExitCodeOf(exportMembers), 0);
  ASSERT_EQ(simExitCodeOf(importMembers), 0);
  std::vector<MemberRecord> back;
  ASSERT_EQ(loadMembers(back, 99), 3);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The text keeps 11 significant digits, so 1234.5678901234 comes back as 1234.5678901. The
    // lines must match exactly, the reals only nearly: rounding at the tenth decimal costs at most
    // 5e-11 of the value, within the 1e-10 allowed below.
    EXPECT_EQ(memberLine(back[i]), memberLine(records[i])) << i;
    EXPECT_NEAR(back[i].recent, records[i].recent, 1e-10 * std::fabs(records[i].recent)) << i;
  }
}

// In the first case a good record comes before the bad one, so the member file may be replaced
// only once the whole text has been read.
TEST_F(Transfer, AFailedImportLeavesTheMemberFileAsItWas) {
  struct Case {
    const char* what;
    std::string tmp;
    int code;
  } cases[] = {
      {"an empty line in the middle", guestLine + "\r\n" + "GUEST   2001-11-15 1 0 0 0 0 0 0\r\n",
       106},
      {"a bad number on the first line", "GUEST   2001-11-15 x 0 0 0 0 0 0\r\n", 106},
  };
  const std::string original = memberBytes({member("ANN     ", 1), member("BOB     ", 2)});
  for (const Case& c : cases) {
    // Both files are written afresh, so that no case depends on what the one before left.
    writeWholeFile(memberFileName, original);
    writeWholeFile(transferFileName, c.tmp);
    EXPECT_EQ(simExitCodeOf(importMembers), c.code) << c.what;
    EXPECT_EQ(readWholeFile(memberFileName), original) << c.what;
    // No half-made file may stay behind in the folder either.
    EXPECT_EQ(filesHere(), (Names{memberFileName, transferFileName})) << c.what;
  }
}

TEST_F(Transfer, ImportWithoutTheTextFile) {
  const std::string original = memberBytes({member("ANN     ", 1)});
  writeWholeFile(memberFileName, original);
  std::filesystem::create_directory(transferFileName);  // a directory does not count
  ScreenAtKey screen;
  answerLastKey(screen);
  // The message appears at the cursor, so this puts it on the row checked below.
  gotoXY(1, 3);
  openMemberFile();
  // A missing text file ends with a message and code 1, unlike the 106 of a bad number.
  EXPECT_EQ(simExitCodeOf(importMembers), 1);
  EXPECT_EQ(screen.row(3), "Can't find: velox.tmp");
  EXPECT_EQ(readWholeFile(memberFileName), original);
}

}  // namespace
