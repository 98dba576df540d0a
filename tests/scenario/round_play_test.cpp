// Whole rounds played by the simulated typist: the counts on screen and in
// the member file, the three ways a round ends, the result line and the
// centred rank line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

// A stored record's counters after the round; recent to within the record's
// own precision.
struct Counters {
  int games;
  int hits;
  int misses;
  int best;
  double recent;
  int last;
  int previous;
};

void expectCounters(const MemberRecord& record, const Counters& c) {
  EXPECT_EQ(record.games, c.games);
  EXPECT_EQ(record.totalHits, c.hits);
  EXPECT_EQ(record.totalMisses, c.misses);
  EXPECT_EQ(record.best, c.best);
  EXPECT_NEAR(record.recent, c.recent, 1e-6);
  EXPECT_EQ(record.lastScore, c.last);
  EXPECT_EQ(record.previousScore, c.previous);
}

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TEST(RoundPlay, NewMemberRecordIsAppendedBeforeTheRoundAndCompletedAfterIt) {
  RoundWorld world;
  const MemberRecord ann = member("ANN     ", 3, 500, 20, 180, 170.5, 160, 150);
  signInAs("BOB     ", {ann});

  prepareRound();
  std::vector<MemberRecord> file = readMemberFile();
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[1].name, "BOB     ");
  EXPECT_EQ(file[1].createdOn, "2026-12-22");
  EXPECT_EQ(file[1].games, 0);
  EXPECT_EQ(file[1].lastScore, 0);
  EXPECT_TRUE(session.playerFound);

  // Five keys a second for a minute: 300 keys, three of them wrong.
  auto typist = startTypist({.keysPerSecond = 5, .missAt = {4, 20, 21}});
  runRound();
  EXPECT_FALSE(finishRound());

  ASSERT_EQ(typist->hits, 297);
  EXPECT_EQ(roundState.hits, 297);
  EXPECT_EQ(roundState.misses, 3);
  EXPECT_EQ(roundState.score, 294);
  EXPECT_GT(roundState.lineCount, 2);
  EXPECT_EQ(roundState.missedLetters.size(), 3u);
  file = readMemberFile();
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].recent, ann.recent);
  EXPECT_EQ(file[0].games, ann.games);
  expectCounters(file[1], {1, 297, 3, 294, 294, 294, 0});

  EXPECT_EQ(screenText(23, 1, 9), " 297 M: 3");
  EXPECT_EQ(screenText(10, 14, 6), "***.**");
  EXPECT_NE(simRowText(10).find("New record! Your Rank : Chief Marshal"), std::string::npos)
      << simRowText(10);
}

TEST(RoundPlay, GrandPrixRoundTypedInCapitals) {
  RoundWorld world;
  signInAs(".ZOE    ", {member(".ZOE    ", 2, 4000, 30, 9000, 650, 700, 600)});
  prepareRound();
  EXPECT_EQ(roundState.roundLength, 600);
  const double start = simSeconds();
  // Four keys a second for ten minutes, two of them wrong. The round starts
  // and ends at the first tick of a second, and the one of its last second
  // comes 5 ms later in that second than the first: the key 600 s after the
  // first still counts, 2401 keys in all.
  auto typist = startTypist({.keysPerSecond = 4, .missAt = {10, 11}, .capitals = true});
  runRound();
  EXPECT_NEAR(simSeconds() - start, 600, 1);

  // The echo on row 10 is what was typed, in capitals, up to the cursor mark.
  const int typed = roundState.linePos - 1;
  EXPECT_EQ(screenText(1, 10, typed),
            upperCase(roundState.line.substr(0, static_cast<std::size_t>(typed))));
  EXPECT_EQ(simChar(typed + 1, 10), 0xDC);
  EXPECT_EQ(screenText(34, 2, 7), "GP mode");
  EXPECT_EQ(screenText(20, 3, 4), "SCR:");
  EXPECT_EQ(simChar(35, 8), 0x02);

  EXPECT_FALSE(finishRound());
  ASSERT_EQ(typist->hits, 2399);
  EXPECT_EQ(roundState.hits, 2399);
  EXPECT_EQ(roundState.score, 2299);  // 2399 - 50 x 2
  // recent: (2299 + 700 + 600) / 3.
  expectCounters(readMemberFile()[0], {3, 6399, 32, 9000, 1199.6666667, 2299, 700});
  EXPECT_EQ(screenText(2, 9, 38), "GAME OVER ! SCR: 229.9 MISSRATE:  0.1%");
  // The title of 2299 / 6 = 383.
  EXPECT_NE(simRowText(10).find(" Your Rank : Marshal of VELOX"), std::string::npos);
}

TEST(RoundPlay, StoredLastScoreIsZeroDuringTheRoundAndPutBackBeforeTheUpdate) {
  RoundWorld world;
  signInAs("BOB     ", {member("ANN     "), member("BOB     ", 5, 900, 40, 120, 33, 37, 20)});
  prepareRound();
  const MemberRecord during = readMemberFile()[1];
  EXPECT_EQ(during.lastScore, 0);
  EXPECT_EQ(during.previousScore, 20);
  EXPECT_EQ(during.games, 5);
  EXPECT_EQ(during.recent, 33);

  startTypist({.keysPerSecond = 5, .keyLimit = 40});
  runRound();
  finishRound();
  // recent: (40 + 37 + 20) / 3.
  expectCounters(readMemberFile()[1], {6, 940, 40, 120, 32.3333333, 40, 37});
}

TEST(RoundPlay, TheTwentySeventhMissEndsTheRoundWithTimeLeft) {
  RoundWorld world;
  signInAs("BOB     ", {});
  prepareRound();
  const double start = simSeconds();
  std::set<int> allWrong;
  for (int key = 1; key <= 40; ++key) allWrong.insert(key);
  startTypist({.keysPerSecond = 5, .missAt = allWrong});
  runRound();

  EXPECT_NEAR(simSeconds() - start, 26 * 0.2, 0.2);
  EXPECT_GT(roundState.secondsLeft, 0);
  EXPECT_EQ(roundState.misses, 27);
  EXPECT_EQ(roundState.linePos, 1);
  // The same character was expected every time, and the gauge is full of it.
  const std::string expected(27, roundState.line[0]);
  EXPECT_EQ(roundState.missedLetters, expected);
  EXPECT_EQ(screenText(10, 12, 27), expected);
  EXPECT_EQ(screenText(37, 12, 1), " ");

  finishRound();
  EXPECT_EQ(screenText(2, 9, 38), "GAME OVER ! SCORE: -27 MISSRATE:100.0%");
  EXPECT_EQ(readMemberFile()[0].games, 1);
}

TEST(RoundPlay, EscAfterTenHitsCountsAsAWholeRound) {
  RoundWorld world;
  signInAs("BOB     ", {member("BOB     ", 4, 800, 10, 250, 40, 30, 50)});
  prepareRound();
  const double start = simSeconds();
  startTypist({.keysPerSecond = 5, .keyLimit = 10, .escAfterLimit = true});
  runRound();

  EXPECT_NEAR(simSeconds() - start, 10 * 0.2, 0.1);
  EXPECT_TRUE(roundState.aborted);
  EXPECT_EQ(roundState.secondsLeft, 0);
  EXPECT_EQ(roundState.hits, 10);
  EXPECT_EQ(roundState.misses, 0);
  // Esc draws the counters once more, as every key does.
  EXPECT_EQ(screenText(23, 1, 9), "  10 M: 0");

  finishRound();
  // recent: (10 + 30 + 50) / 3.
  expectCounters(readMemberFile()[0], {5, 810, 10, 250, 30, 10, 30});
}

TEST(RoundPlay, RoundWithoutKeys) {
  RoundWorld world;
  signInAs("BOB     ", {});
  prepareRound();
  startTypist({.keyLimit = 0});
  runRound();
  EXPECT_FALSE(finishRound());

  EXPECT_EQ(screenText(1, 9, 40), " GAME OVER ! SCORE:   0 MISSRATE:  0.0% ");
  // No notice: best 0 is not beaten by 0; "Cadet" centred from column 12.
  EXPECT_EQ(screenText(1, 10, 30), "            Your Rank : Cadet ");
  const MemberRecord bob = readMemberFile()[0];
  EXPECT_EQ(bob.games, 1);
  EXPECT_EQ(bob.best, 0);
  EXPECT_EQ(bob.totalHits + bob.totalMisses, 0);
  EXPECT_EQ(screenText(13, 13, 16), "Try again? (Y/N)");
  EXPECT_EQ(simAttribute(13, 13), 0x87);
}

TEST(RoundPlay, ResultLineOfEachMode) {
  struct Case {
    const char* name;
    TypistPlan plan;
    const char* line;
  };
  const std::vector<Case> cases{
      {"BOB     ",
       {.missAt = {1, 2, 3}, .keyLimit = 3, .escAfterLimit = true},
       "GAME OVER ! SCORE:  -3 MISSRATE:100.0%"},
      {"BOB     ",
       {.missAt = {3}, .keyLimit = 3, .escAfterLimit = true},
       "GAME OVER ! SCORE:   1 MISSRATE: 33.3%"},
      {".BOB    ",
       {.keysPerSecond = 3, .keyLimit = 1234},
       "GAME OVER ! SCR: 123.4 MISSRATE:  0.0%"},
      {".BOB    ",
       {.missAt = {1}, .keyLimit = 1, .escAfterLimit = true},
       "GAME OVER ! SCR:  -5.0 MISSRATE:100.0%"},
  };
  for (const Case& c : cases) {
    RoundWorld world;
    signInAs(c.name, {});
    prepareRound();
    startTypist(c.plan);
    runRound();
    finishRound();
    EXPECT_EQ(screenText(1, 9, 40), std::string(" ") + c.line + " ") << c.line;
    // Console text keeps the attribute that clearing row 9 left.
    EXPECT_EQ(simAttribute(2, 9), 0x07) << c.line;
  }
}

TEST(RoundPlay, RankLineIsCentredInFortyColumns) {
  struct Case {
    std::int16_t best;
    int hits;
    int column;
    std::string text;
  };
  const std::vector<Case> cases{
      {0, 0, 12, " Your Rank : Cadet"},
      {0, 300, 1, "New record! Your Rank : Marshal of VELOX"},
      {1000, 300, 6, " Your Rank : Marshal of VELOX"},
  };
  for (const Case& c : cases) {
    RoundWorld world;
    signInAs("BOB     ", {member("BOB     ", 1, 1000, 0, c.best, 1000, 1000)});
    prepareRound();
    startTypist({.keysPerSecond = 6, .keyLimit = c.hits});
    runRound();
    finishRound();
    const std::string row = simRowText(10);
    EXPECT_EQ(row.substr(0, static_cast<std::size_t>(c.column) - 1),
              std::string(static_cast<std::size_t>(c.column) - 1, ' '))
        << c.text;
    EXPECT_EQ(row.substr(static_cast<std::size_t>(c.column) - 1, c.text.size()), c.text);
    const int title = c.column + static_cast<int>(c.text.find(" : ")) + 3;
    EXPECT_EQ(simAttribute(title, 10), 0x70) << c.text;
    EXPECT_EQ(simAttribute(title - 3, 10), 0x07) << c.text;
    if (c.column == 1) {
      EXPECT_EQ(simAttribute(1, 10), 0x87);
    }
  }
}

}  // namespace
