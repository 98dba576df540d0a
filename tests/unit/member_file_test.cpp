// The member file on real files: opening, the whole-file scan, reading and
// writing by record number, loading for the ranking, and the statistics.
#include <cmath>
#include <filesystem>

#include "console/clock.h"
#include "core/real48.h"
#include "core/session.h"
#include "members/memberfile.h"
#include "unit/members_support.h"

namespace {

using MemberFileTest = MemberFilesTest;

// The number after the name is the count of games, set to the record's index plus one. It tells
// which of several equal names was found: the GUEST with 6 games is record 5.
std::vector<MemberRecord> sevenWithDuplicates() {
  return {member("ANN     ", 1), member("BOB     ", 2), member("GUEST   ", 3), member("GUEST", 4),
          member("guest   ", 5), member("GUEST   ", 6), member(".GUEST  ", 7)};
}

TEST_F(MemberFileTest, OpenCreatesAMissingFileOnly) {
  openMemberFile();
  EXPECT_GE(memberFile.handle, 0);
  closeMemberFile();
  EXPECT_TRUE(std::filesystem::is_regular_file(memberFileName));
  EXPECT_EQ(std::filesystem::file_size(memberFileName), 0u);

  writeWholeFile(memberFileName, memberBytes({member("ANN     ")}));
  openMemberFile();
  closeMemberFile();
  // One record takes 42 bytes. An open that emptied an existing file would leave 0 here.
  EXPECT_EQ(std::filesystem::file_size(memberFileName), 42u);
}

TEST_F(MemberFileTest, ADirectoryOfThatNameIsNoMemberFile) {
  std::filesystem::create_directory(memberFileName);
  EXPECT_EQ(simExitCodeOf(openMemberFile), 5);
}

// The count must be 7 whichever record matches, so the scan may not stop at the first match.
TEST_F(MemberFileTest, FindMemberScansTheWholeFileAndTheLastMatchWins) {
  struct Case {
    const char* name;
    bool found;
    int index;
    int games;
  } cases[] = {
      {"GUEST   ", true, 5, 6},  // records 2 and 5 both match
      {"GUEST", true, 3, 4},     // a 5-character name is another name
      {"guest   ", true, 4, 5},  // so is one in lower case
      {".GUEST  ", true, 6, 7}, {"NOBODY  ", false, 0, 0},
  };
  writeWholeFile(memberFileName, memberBytes(sevenWithDuplicates()));
  for (const Case& c : cases) {
    // Clears what the previous case found, so that it cannot pass for the result of this one.
    resetSession();
    openMemberFile();
    findMember(c.name);
    // findMember closes the file itself, which is why each case opens it again.
    EXPECT_EQ(memberFile.handle, -1);
    EXPECT_EQ(session.memberCount, 7) << c.name;
    EXPECT_EQ(session.playerFound, c.found) << c.name;
    // Without a match the index and games in the row are mere fillers, and the session's are not
    // compared.
    if (!c.found) continue;
    EXPECT_EQ(session.playerIndex, c.index) << c.name;
    EXPECT_EQ(session.player.name, c.name);
    EXPECT_EQ(session.player.games, c.games) << c.name;
  }
}

TEST_F(MemberFileTest, FindMemberInAnEmptyFile) {
  // Set beforehand to show that the search clears an earlier result even when there is no record
  // to read.
  session.playerFound = true;
  openMemberFile();
  findMember("GUEST   ");
  EXPECT_EQ(session.memberCount, 0);
  EXPECT_FALSE(session.playerFound);
}

// The file is 43 bytes long. The whole record in front matches the name, yet the scan goes on to
// the stray byte and ends the program with code 100 instead of accepting the match.
TEST_F(MemberFileTest, APartialRecordAtTheEndIsAShortRead) {
  std::string bytes = memberBytes({member("GUEST   ", 9)}) + "x";
  writeWholeFile(memberFileName, bytes);
  openMemberFile();
  EXPECT_EQ(simExitCodeOf([] { findMember("GUEST   "); }), 100);
  EXPECT_EQ(simOutput(),
            "Runtime error 100 at readMember (velox.mem: The file ends inside a record).\r\n");
  EXPECT_EQ(readWholeFile(memberFileName), bytes);
}

TEST_F(MemberFileTest, ReadAndWriteByRecordNumber) {
  writeWholeFile(memberFileName, memberBytes({member("ANN     ", 1), member("BOB     ", 2)}));
  reopenMemberFile();
  // Record numbers start at 0, so this is the second record.
  MemberRecord bob = readMember(1);
  EXPECT_EQ(bob.name, "BOB     ");
  bob.games = 20;
  writeMember(1, bob);
  // Still 2 x 42 bytes: writing to an existing number replaces the record in place.
  EXPECT_EQ(std::filesystem::file_size(memberFileName), 84u);
  writeMember(2, member("CAT     ", 3));  // index equal to the count appends
  EXPECT_EQ(std::filesystem::file_size(memberFileName), 126u);
  closeMemberFile();
  EXPECT_EQ(readWholeFile(memberFileName),
            memberBytes({member("ANN     ", 1), member("BOB     ", 20), member("CAT     ", 3)}));

  reopenMemberFile();
  // The file now holds records 0 to 2. Number 3 equals the count, where a write would append but a
  // read runs past the end.
  EXPECT_EQ(simExitCodeOf([] { readMember(3); }), 100);
}

// Unlike openMemberFile, reopening never creates the file: a missing one ends the program with
// code 2 and leaves the directory as it was.
TEST_F(MemberFileTest, ReopenNeedsAnExistingFile) {
  EXPECT_EQ(simExitCodeOf(reopenMemberFile), 2);
  EXPECT_FALSE(std::filesystem::exists(memberFileName));
}

TEST_F(MemberFileTest, LoadMembersReadsEveryRecordUpToTheLimit) {
  std::vector<MemberRecord> records = sevenWithDuplicates();
  writeWholeFile(memberFileName, memberBytes(records));
  std::vector<MemberRecord> loaded;
  EXPECT_EQ(loadMembers(loaded, 7), 7);
  // Has to stop the test on failure, since the loop below uses the same index for both lists.
  ASSERT_EQ(loaded.size(), 7u);
  for (std::size_t i = 0; i < loaded.size(); ++i)
    EXPECT_TRUE(sameRecord(loaded[i], records[i])) << i;
  EXPECT_EQ(memberFile.handle, -1);
  // More than the limit: only counted.
  EXPECT_EQ(loadMembers(loaded, 6), 7);
  // The list still held seven records from the first call, so it has to be emptied, not just left
  // unfilled.
  EXPECT_TRUE(loaded.empty());
}

TEST_F(MemberFileTest, NewMemberKeepsOnlyTheName) {
  MemberRecord record = member("BOB     ", 5, 100, 10, 90, 80.5, 90, 70, "1999- 1- 1");
  newMember(record);
  EXPECT_TRUE(sameRecord(record, member("BOB     ", 0, 0, 0, 0, 0, 0, 0, dateString())));
  EXPECT_EQ(encodeReal48(record.recent), Real48Bytes{});
}

// The average is hits less misses, divided by games: (1000 - 40) / 4 = 240. The row with the
// leading dot reaches 400 with 200 taken off, 50 for each of its 4 misses, while its percentage
// counts them singly. No games, or no keys at all, must give 0 and not a division by zero.
TEST(MemberStatistics, OverallAverageAndMissPercent) {
  // The miss percentage is the share of missed keys rounded to Real48's 40
  // significant bits, times 100, rounded to 40 bits again. Worked out with
  // exact fractions, round to nearest:
  //   5 of 505:  5/505 = 696720239383 x 2^-46; x 100 = 1088625374036 x 2^-40
  //   40 of 1040: 40/1040 = 676622540170 x 2^-44; x 100 = 1057222719016 x 2^-38
  //   4 of 1004: 4/1004 = 560707124922 x 2^-47; x 100 = 876104882691 x 2^-41
  // An average is rounded once: 100/3 = 572662306133 x 2^-34.
  struct Case {
    MemberRecord record;
    double average, percent;
  } cases[] = {
      {member("GUEST   ", 0, 500, 5), 0, std::ldexp(1088625374036.0, -40)},      // 0.990099009901
      {member("GUEST   ", 4, 1000, 40), 240, std::ldexp(1057222719016.0, -38)},  // 3.846153846156
      {member(".GUEST  ", 2, 1000, 4), 400, std::ldexp(876104882691.0, -41)},    // 0.398406374502
      {member("GUEST   ", 1, 90, 10), 80, 10},
      {member("GUEST   ", 1, 0, 0), 0, 0},
      {member("GUEST   ", 1, 0, 5), -5, 100},
      {member("GUEST   ", 3, 100, 0), std::ldexp(572662306133.0, -34), 0},
  };
  for (const Case& c : cases) {
    // Exact comparison works because each expected value has at most 40 significant bits, which a
    // double holds without rounding.
    EXPECT_EQ(overallAverage(c.record), c.average) << c.record.totalHits;
    EXPECT_EQ(missPercent(c.record), c.percent) << c.record.totalHits;
  }
}

// From the third game on, the recent value is the mean of the new score and the two before it:
// (110 + 100 + 120) / 3 = 110. The scores then move down one place, so 100 becomes the previous
// score and 110 the last.
TEST(MemberStatistics, UpdateRecent) {
  MemberRecord third = member("GUEST   ", 3, 330, 0, 120, 0, 100, 120);
  updateRecent(110, third);
  EXPECT_EQ(third.recent, 110);
  EXPECT_EQ(third.previousScore, 100);
  EXPECT_EQ(third.lastScore, 110);

  // With two games there is no third score, and a mean of three would give (110 + 100 + 0) / 3 =
  // 70. The overall average stands in: (215 - 5) / 2 = 105.
  MemberRecord second = member("GUEST   ", 2, 215, 5, 120, 0, 100, 0);
  updateRecent(110, second);
  EXPECT_EQ(second.recent, overallAverage(second));
  EXPECT_EQ(second.recent, 105);

  // The three scores are summed beyond 16 bits.
  MemberRecord high = member("GUEST   ", 5, 60000, 0, 12000, 0, 12000, 12000);
  // The sum is 36000, above the 32767 that a signed 16-bit number can hold.
  updateRecent(12000, high);
  EXPECT_EQ(high.recent, 12000);

  MemberRecord thirds = member("GUEST   ", 3, 0, 0, 0, 0, 1, 0);
  updateRecent(0, thirds);
  // 1/3 to Real48's 40 significant bits, round to nearest: 733007751851 x 2^-41.
  EXPECT_EQ(thirds.recent, std::ldexp(733007751851.0, -41));
  // Rounding to 40 bits beforehand must not change what is stored: the bytes equal those encoded
  // straight from the double 1/3.
  EXPECT_EQ(encodeReal48(thirds.recent), encodeReal48(1.0 / 3));
}

}  // namespace
