// The round engine's pieces: the shape of a line, the key rule, the echo and
// cursor mark, the speed gauge, the split line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/pool.h"
#include "round/engine.h"
#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
    result.push_back(line.substr(start, space - start));
  result.push_back(line.substr(start));
  return result;
}

TEST(RoundEngine, LinesAreWholeEntriesJoinedBySingleSpacesWithinThirtyNineColumns) {
  RoundWorld world;
  for (const std::int16_t limit : {std::int16_t{2316}, std::int16_t{199}}) {
    std::set<std::string> allowed;
    for (int i = 0; i < limit; ++i) allowed.emplace(poolEntry(i));
    roundState.poolLimit = limit;
    for (int draw = 0; draw < 2000; ++draw) {
      buildLine();
      const std::string& line = roundState.line;
      ASSERT_LE(line.size(), 39u) << line;
      const std::vector<std::string> entries = words(line);
      ASSERT_GE(entries.size(), 2u) << line;
      // Empty words would mean a double space or a space at either end.
      for (const std::string& entry : entries) ASSERT_TRUE(allowed.contains(entry)) << line;
      // The entry drawn last is the one that did not fit.
      ASSERT_GT(line.size() + 1 + roundState.entry.size(), 39u) << line;
    }
  }
}

TEST(RoundEngine, KeyMatchesWithBitFiveSetInBoth) {
  struct Case {
    std::uint8_t key, expected;
    bool matches;
  };
  const std::vector<Case> cases{
      {'A', 'a', true}, {'a', 'a', true},  {'z', 'Z', true},   {'a', 'b', false},
      {16, '0', true},  {25, '9', true},   {'5', '5', true},   {17, '2', false},
      {' ', ' ', true}, {'#', ' ', false}, {'\t', ' ', false}, {27, 'a', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyMatches(c.key, c.expected), c.matches) << int(c.key) << " " << c.expected;
}

TEST(RoundEngine, EchoCursorMarkAndSpeedGauge) {
  RoundWorld world;
  signInAs("BOB     ", {});
  prepareRound();
  // Three hits within the first second, then Esc, which changes the second.
  startTypist({.keysPerSecond = 10, .keyLimit = 3, .escAfterLimit = true});
  runRound();
  const std::string typed = roundState.line.substr(0, 3);
  EXPECT_EQ(screenText(1, 10, 3), typed);
  EXPECT_EQ(simAttribute(1, 10), 0x07);
  EXPECT_EQ(simChar(4, 10), 0xDC);
  EXPECT_EQ(simAttribute(4, 10), 0x87);
  EXPECT_EQ(roundState.peakHitsPerSecond, 3);
  // The scale is written back over marks 0 to 2; mark 3 keeps the last key.
  EXPECT_EQ(screenText(18, 14, 17), "|--" + typed.substr(2, 1) + "-|----|----|-");
  const std::vector<std::pair<int, int>> attributes{
      {18, 0x07}, {19, 0x70}, {20, 0x70}, {21, 0x70}, {22, 0x07}};
  for (const auto& [x, attribute] : attributes) EXPECT_EQ(simAttribute(x, 14), attribute) << x;
  EXPECT_EQ(screenText(18, 1, 2), " 1");
}

TEST(RoundEngine, SplitLineAtPositiveMultiplesOfFifty) {
  RoundWorld world;
  signInAs("BOB     ", {});
  prepareRound();
  // Snapshots of the split line taken before each key.
  std::vector<std::string> split;
  int keys = 0;
  simSetTypist(simSecond / 5, [&]() -> int {
    const int expected = keyUnderMark();
    if (expected < 0) return -1;
    split.push_back(screenText(3, 15, 13));
    ++keys;
    if (keys <= 51) return expected;
    if (keys == 52) return wrongKey;  // back to 50
    return keys == 53 ? 27 : -1;
  });
  runRound();
  ASSERT_GE(split.size(), 53u);
  EXPECT_EQ(split[49], std::string(13, ' '));  // before the 50th hit
  const std::string at50 = split[50];
  EXPECT_EQ(at50.substr(0, 7), "(  50):");
  EXPECT_EQ(split[51], at50);  // 51 draws none
  const std::string afterMiss = split[52];
  EXPECT_EQ(afterMiss.substr(0, 7), "(  50):");
  EXPECT_NEAR(std::stod(afterMiss.substr(7)) - std::stod(at50.substr(7)), 0.4, 0.06);
}

TEST(RoundEngine, NoSplitLineAtZeroOrBelow) {
  RoundWorld world;
  signInAs("BOB     ", {});
  prepareRound();
  startTypist({.missAt = {1, 2, 3}, .keyLimit = 3, .escAfterLimit = true});
  runRound();
  EXPECT_EQ(roundState.score, -3);
  EXPECT_EQ(screenText(3, 15, 13), std::string(13, ' '));
  // A negative score shows its magnitude, blinking.
  EXPECT_EQ(simChar(36, 4), 0xDB);  // units digit 3: "..#" on its second row
  EXPECT_EQ(simChar(34, 4), ' ');
  EXPECT_EQ(simAttribute(34, 3), 0x87);
}

}  // namespace
