// The ranking report: the order, the rank numbers, the screen rows and the
// whole report file, in both modes.
#include "members/ranking.h"

#include <array>
#include <cstddef>
#include <filesystem>

#include "unit/members_support.h"

namespace {

// ---- Rows and lines of one member -------------------------------------------

TEST(RankingRows, BothModes) {
  // (1200 - 20) / 10 = 118; 20 of 1220 keys missed.
  MemberRecord ace = member("ACE     ", 10, 1200, 20, 150, 100);
  // The average takes 7 columns, the best 5 and the misses 7 before the percent sign. Misses are a
  // share of all keys: 20 / (1200 + 20) = 1.639..., shown as 1.64%.
  EXPECT_EQ(rankingScreenRow(1, ace, false), " 1  100.00  ACE      118.00  150   1.64%");
  EXPECT_EQ(rankingReportLine(1, ace, false),
            " 1  100.00  ACE       Lieutenant         118.00    150    1.64%");

  // GP: the score values divided by 10; (1000 - 50 x 4) / 2 = 400; the
  // title of 1000 / 6.
  MemberRecord gp = member(".GP", 2, 1000, 4, 1000, 1234.5);
  // In GP mode the best has 6 columns with one decimal and the misses 6, so the row ends in column
  // 40 as a normal one does. The misses are not divided by 10: 4 / (1000 + 4) = 0.40%.
  EXPECT_EQ(rankingScreenRow(7, gp, true), " 7  123.45  .GP       40.00 100.0  0.40%");
  EXPECT_EQ(rankingReportLine(7, gp, true),
            " 7  123.45  .GP       Squadron Leader     40.00  100.0    0.40%");
}

TEST(RankingRows, NegativeValuesAllMissesAndWideValues) {
  // No score and 5 misses in one game give an average of (0 - 5) / 1 = -5.00, and all 5 of 5 keys
  // missed are 100.00%. Negative values are printed as they are, not raised to zero.
  MemberRecord missing = member("MISS    ", 1, 0, 5, -5, -12.5);
  EXPECT_EQ(rankingScreenRow(3, missing, false), " 3  -12.50  MISS      -5.00   -5 100.00%");
  EXPECT_EQ(rankingReportLine(3, missing, false),
            " 3  -12.50  MISS      Cadet               -5.00     -5  100.00%");

  // A value wider than its field is written whole and shifts the rest.
  MemberRecord wide = member("WIDE    ", 1, 2000000, 0, 32767, 2000000);
  // The rank 100 overruns its 2 columns and both 2000000.00 values their 7. The best, 32767, fills
  // its 5 columns exactly, so no blank is left between it and the average.
  EXPECT_EQ(rankingScreenRow(100, wide, false), "100 2000000.00  WIDE    2000000.0032767   0.00%");
}

// The sort must be stable: in the first case A, D and F all have 40 and stay in file order behind
// C with 50, then come E with 0 and B with -12.5, which gives CADFEB. An empty list is valid and
// stays empty.
TEST(RankingSort, DescendingAndEqualsKeepTheirOrder) {
  // Members named A, B, C, ... in file order, with these recent values.
  struct Case {
    std::vector<double> recent;
    std::string order;
  };
  for (const Case& c :
       {Case{{40, -12.5, 50, 40, 0, 40}, "CADFEB"}, {{1, 2}, "BA"}, {{7}, "A"}, {{}, ""}}) {
    std::vector<MemberRecord> members;
    for (double recent : c.recent) {
      // The letter comes from the number of members already stored, so the first is A, the second
      // B, and the final string shows where each one moved.
      members.push_back(
          member(std::string(1, static_cast<char>('A' + members.size())), 0, 0, 0, 0, recent));
    }
    sortByRecent(members);
    std::string order;
    for (const MemberRecord& m : members) order += m.name;
    EXPECT_EQ(order, c.order);
  }
}

// ---- Which members are listed where --------------------------------------

// The rows as "y:name rank", a "*" for the player's, and the report's rank
// numbers and names, for members named by one letter.
std::string screenOf(const RankingLists& lists) {
  std::string text;
  for (const RankingRow& row : lists.rows) {
    if (!text.empty()) text += ",";
    // A row starts with the rank in 2 columns, a blank, the recent average in 7 and two blanks,
    // which puts the name at offset 12. The row " 2   40.00  Y" at y 5 becomes "5:Y 2". These
    // offsets hold only for ranks up to 99 and averages that fit their field.
    text += std::to_string(row.y) + ":" + row.text.substr(12, 1) + row.text.substr(0, 2) +
            (row.isPlayer ? "*" : "");
  }
  return text;
}
// Report lines begin with the same columns as screen rows, so the same offsets apply. A line has
// no y or player mark, so only the name and rank are joined.
std::string reportOf(const RankingLists& lists) {
  std::string text;
  for (const std::string& line : lists.reportLines) {
    if (!text.empty()) text += ",";
    text += line.substr(12, 1) + line.substr(0, 2);
  }
  return text;
}

// Members with equal averages share a number and the next one takes its position: 50, 40, 40, 30
// are ranked 1, 2, 2, 4. The screen has twelve places, y 3 to 14, and y 15 is used only for a
// player placed below them, while the report lists every member of the mode.
TEST(RankingLists, RankNumbersRowsAndTheModesMembers) {
  struct Case {
    const char* what;
    std::string names;  // one letter each, "." for a GP member, in sorted order
    // Runs parallel to the names, one value for each letter and highest first.
    std::vector<double> recent;
    char player;
    bool gp;
    std::string screen, report;
  };
  const std::vector<Case> cases = {
      {"equal averages share a number",
       "XWYZ",
       {50, 40, 40, 30},
       'Y',
       false,
       "3:X 1,4:W 2,5:Y 2*,6:Z 4",
       "X 1,W 2,Y 2,Z 4"},
      {"the other mode counts for nothing",
       "A.B",
       {100, 90, 90},
       'B',
       false,
       "3:A 1,4:B 2*",
       "A 1,B 2"},
      {"a GP ranking lists GP members only", "A.B", {100, 90, 90}, '.', true, "3:. 1*", ". 1"},
      {"a player of the other mode is not listed",
       "AB",
       {2, 1},
       '.',
       false,
       "3:A 1,4:B 2",
       "A 1,B 2"},
      {"the player placed 14th is shown on row 15",
       "ABCDEFGHIJKLMN",
       {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       'N',
       false,
       "3:A 1,4:B 2,5:C 3,6:D 4,7:E 5,8:F 6,9:G 7,10:H 8,11:I 9,12:J10,13:K11,14:L12,15:N14*",
       "A 1,B 2,C 3,D 4,E 5,F 6,G 7,H 8,I 9,J10,K11,L12,M13,N14"},
      {"the 13th not shown when the player is 12th",
       "ABCDEFGHIJKLM",
       {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       'L',
       false,
       "3:A 1,4:B 2,5:C 3,6:D 4,7:E 5,8:F 6,9:G 7,10:H 8,11:I 9,12:J10,13:K11,14:L12*",
       "A 1,B 2,C 3,D 4,E 5,F 6,G 7,H 8,I 9,J10,K11,L12,M13"},
      {"nobody", "", {}, 'A', false, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<MemberRecord> members;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      // Seven blanks fill the letter up to the eight characters of a stored name; the player's
      // name below is built the same way so that the two compare equal.
      members.push_back(member(std::string(1, c.names[i]) + "       ", 1, 0, 0, 0, c.recent[i]));
    }
    const RankingLists lists = listRanking(members, std::string(1, c.player) + "       ", c.gp);
    EXPECT_EQ(screenOf(lists), c.screen) << c.what;
    EXPECT_EQ(reportOf(lists), c.report) << c.what;
  }
}

// ---- The whole report ----------------------------------------------------

class Ranking : public MemberFilesTest {
 protected:
  void SetUp() override {
    MemberFilesTest::SetUp();
    // A fixed clock makes the title line predictable. Hour, minute and second are padded with
    // blanks, not zeros, hence " 9: 5: 3".
    startAt({2001, 11, 15, 9, 5, 3});
  }

  // Runs the ranking for the player over the given member file.
  int rank(const std::vector<MemberRecord>& records, const std::string& player, bool gp) {
    writeWholeFile(memberFileName, memberBytes(records));
    session.memberCount = static_cast<std::int64_t>(records.size());
    session.player.name = player;
    session.gpMode = gp;
    // Has to be set up before the run, because the picture is taken inside the key callback, while
    // the ranking still stands on the screen.
    answerLastKey(screen);
    return simExitCodeOf(showRanking);
  }

  // A fresh directory and simulation, for one more case in the same test.
  void startAgain() {
    TearDown();
    // Calls this class's own override, so the new simulation gets the fixed date again.
    SetUp();
  }

  std::string rowText(int y) const { return screen.row(y); }
  std::uint8_t attribute(int x, int y) const { return screen.attribute(x, y); }
  // Filled only when a run waits for its key. Starting again does not clear it, so a run that
  // never asks for a key would leave the previous picture here.
  ScreenAtKey screen;
};

// Normal members A and B and a GP member G with B's average, stored before B.
const std::vector<MemberRecord> mixedModes = {member(".G      ", 2, 1000, 4, 1000, 90),
                                              member("A       ", 10, 1200, 20, 150, 100),
                                              member("B       ", 4, 400, 40, 99, 90)};

TEST_F(Ranking, EachModeListsOnlyItsOwnMembers) {
  struct Case {
    std::vector<MemberRecord> records;
    std::string player;
    bool gp;
    const char* report;
    const char* otherReport;
    std::string reportText;
    std::vector<std::string> rows;  // rows 1 to 5
  };
  std::vector<MemberRecord> withTop = mixedModes;
  // Stored last but ranked first, so the order can't come from the file. Its values come out as
  // 1234.5 / 10 = 123.45 and (20000 - 50 x 10) / 10 / 10 = 195.00.
  withTop.push_back(member(".TOP    ", 10, 20000, 10, 2400, 1234.5));
  const std::vector<Case> cases = {
      {mixedModes,
       "B       ",
       false,
       normalReportFileName,
       gpReportFileName,
       "* VELOX ver1.07h * / RANKING: 2001-11-15  9: 5: 3 *Normal mode*\r\n"
       "\r\n"
       "    Recent  Name      Rank              Average   Best    Miss%\r\n"
       "\r\n"
       " 1  100.00  A         Lieutenant         118.00    150    1.64%\r\n"
       " 2   90.00  B         Cadet               90.00     99    9.09%\r\n",
       {"** VELOX RANKING ** /2001-11-15  9: 5: 3", "    Recent  Name    Average Best   Miss%",
        " 1  100.00  A        118.00  150   1.64%", " 2   90.00  B         90.00   99   9.09%",
        ""}},
      {withTop,
       ".G      ",
       true,
       gpReportFileName,
       normalReportFileName,
       "* VELOX ver1.07h * / RANKING: 2001-11-15  9: 5: 3 ** GP mode **\r\n"
       "\r\n"
       "    Recent  Name      Rank              Average   Best    Miss%\r\n"
       "\r\n"
       " 1  123.45  .TOP      Marshal of VELOX   195.00  240.0    0.05%\r\n"
       " 2    9.00  .G        Squadron Leader     40.00  100.0    0.40%\r\n",
       {"*VELOX RANKING(GP)* /2001-11-15  9: 5: 3", "    Recent  Name    Average  Best  Miss%",
        " 1  123.45  .TOP     195.00 240.0  0.05%", " 2    9.00  .G        40.00 100.0  0.40%",
        ""}},
  };
  for (const Case& c : cases) {
    startAgain();
    EXPECT_EQ(rank(c.records, c.player, c.gp), 0) << c.report;
    EXPECT_EQ(readWholeFile(c.report), c.reportText);
    EXPECT_FALSE(std::filesystem::exists(c.otherReport)) << c.report;
    for (int y = 1; y <= 5; ++y) {
      EXPECT_EQ(rowText(y), c.rows[static_cast<std::size_t>(y - 1)]) << c.report << " row " << y;
    }
    // Title, heading and members in their colours; the player's row stands out.
    EXPECT_EQ(attribute(1, 1), 0x70) << c.report;
    EXPECT_EQ(attribute(1, 2), 0x07) << c.report;
    EXPECT_EQ(attribute(1, 3), 0x07) << c.report;
    EXPECT_EQ(attribute(40, 3), 0x07) << c.report;
    // The player is second in both cases and so on row 4. 0x87 is the normal 0x07 with the top bit
    // set; columns 1 and 40 are the row's first and last cells.
    EXPECT_EQ(attribute(1, 4), 0x87) << c.report;
    EXPECT_EQ(attribute(40, 4), 0x87) << c.report;
  }
}

std::vector<std::string> reportMemberLines(const char* name) {
  std::string text = readWholeFile(name);
  std::vector<std::string> lines;
  // Only text closed by a CR LF counts as a line; a rest without one is dropped.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Skips the title, the column heads and the blank line after each. The minimum keeps the start
  // within the list when a file has fewer than four lines, and the result is then empty.
  return std::vector<std::string>(lines.begin() + std::min<std::ptrdiff_t>(4, std::ssize(lines)),
                                  lines.end());
}

TEST_F(Ranking, EqualAveragesShareARankNumber) {
  EXPECT_EQ(
      rank({member("W", 1, 0, 0, 0, 40), member(".GP", 1, 0, 0, 0, 45), member("X", 1, 0, 0, 0, 50),
            member("Y", 1, 0, 0, 0, 40), member("Z", 1, 0, 0, 0, 30)},
           "X", false),
      0);
  std::string ranks;
  for (const std::string& line : reportMemberLines(normalReportFileName))
    ranks += line.substr(0, 2);
  // Two columns per member: X is 1, W and Y share 2, Z is 4. The GP member's 45 lies between X and
  // W but takes no number.
  EXPECT_EQ(ranks, " 1 2 2 4");
  EXPECT_EQ(rowText(4).substr(0, 20), " 2   40.00  W       ");
  EXPECT_EQ(rowText(5).substr(0, 20), " 2   40.00  Y       ");
}

std::string numberedName(int i) {
  return "M" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "     ";
}

// Normal members M01 (highest) to Mnn, with GP members between them.
std::vector<MemberRecord> numberedMembers(int count) {
  std::vector<MemberRecord> records;
  for (int i = 1; i <= count; ++i) {
    // The average falls by one per member, so M01 has 199 and M12 188, and file order is already
    // ranking order.
    records.push_back(member(numberedName(i), 1, 0, 0, 0, 200 - i));
    // With 300 a GP member would lead the list if it were counted, so any mixing of the modes
    // shifts every rank.
    if (i % 5 == 0) records.push_back(member(".GP" + std::to_string(i), 1, 0, 0, 0, 300));
  }
  return records;
}

TEST_F(Ranking, APlayerPlacedLowerIsShownOnRow15) {
  EXPECT_EQ(rank(numberedMembers(16), "M15     ", false), 0);
  // Position n stands on row n + 2, below the title and the heading.
  for (int position = 1; position <= 12; ++position) {
    EXPECT_EQ(rowText(position + 2).substr(12, 3), numberedName(position).substr(0, 3));
    EXPECT_EQ(attribute(1, position + 2), 0x07) << position;
  }
  EXPECT_EQ(rowText(14).substr(0, 15), "12  188.00  M12");
  EXPECT_EQ(rowText(15).substr(0, 15), "15  185.00  M15");
  EXPECT_EQ(attribute(1, 15), 0x87);
  EXPECT_EQ(rowText(16), "");
  std::vector<std::string> lines = reportMemberLines(normalReportFileName);
  ASSERT_EQ(lines.size(), 16u);
  // M13 and M14 are passed over on the screen, but the report still has them, and M16 below the
  // player too.
  EXPECT_EQ(lines[12].substr(0, 15), "13  187.00  M13");
  EXPECT_EQ(lines[15].substr(0, 15), "16  184.00  M16");
}

TEST_F(Ranking, TwelveMembersLeaveRow15Empty) {
  EXPECT_EQ(rank(numberedMembers(12), "M03     ", false), 0);
  EXPECT_EQ(rowText(14).substr(0, 15), "12  188.00  M12");
  EXPECT_EQ(rowText(15), "");
  EXPECT_EQ(attribute(1, 5), 0x87);
  EXPECT_EQ(reportMemberLines(normalReportFileName).size(), 12u);
}

TEST_F(Ranking, NinetyNineMembersAreRanked) {
  // 99 is the highest count that is still ranked. All averages are equal, so even the last line
  // carries rank 1.
  std::vector<MemberRecord> records(99, member("SAME    ", 1, 10, 0, 10, 10));
  EXPECT_EQ(rank(records, "SAME    ", false), 0);
  std::vector<std::string> lines = reportMemberLines(normalReportFileName);
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines[98].substr(0, 2), " 1");
}

TEST_F(Ranking, MoreThan99MembersGiveAMessageOnly) {
  // Counts past 16 bits too: they once wrapped to negative.
  for (std::size_t count : std::array<std::size_t, 3>{100, 32768, 65636}) {
    startAt({2001, 11, 15, 9, 5, 3});
    std::vector<MemberRecord> records(count, member("SAME    ", 1, 10, 0, 10, 10));
    const std::string bytes = memberBytes(records);
    EXPECT_EQ(rank(records, "SAME    ", false), 1) << count;
    EXPECT_EQ(rowText(10), "Too many members to make ranking, m(..)m") << count;
    EXPECT_EQ(rowText(3), "");
    EXPECT_FALSE(std::filesystem::exists(normalReportFileName));
    EXPECT_EQ(readWholeFile(memberFileName), bytes);
  }
}

TEST_F(Ranking, ListsTheMembersTheFileHoldsNow) {
  // Another session added B after this player signed in with a count of 1.
  writeWholeFile(memberFileName, memberBytes({member("A       ", 1, 10, 0, 10, 10),
                                              member("B       ", 1, 20, 0, 20, 20)}));
  // Set by hand, since rank() would store the true count of 2. B must still be listed, and its 20
  // puts it above the player.
  session.memberCount = 1;
  session.player.name = "A       ";
  answerLastKey(screen);
  EXPECT_EQ(simExitCodeOf(showRanking), 0);
  EXPECT_EQ(rowText(3).substr(12, 8), "B       ");
  EXPECT_EQ(rowText(4).substr(12, 8), "A       ");
}

}  // namespace
