// Rank titles, title score, score and time colour classes, bonus time: the
// bounds of every table row and the ends of the 16-bit range.
#include "core/titles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/textscreen.h"

namespace {

// Both sides are checked at 100, 120, 220 and 300: 119 is still Pilot Officer, 120 is Flying
// Officer. There is no lower limit, so -32768 is a Cadet too.
TEST(Titles, RankTitleChangesAtEachBound) {
  const std::vector<std::pair<std::int16_t, std::string_view>> cases{
      {-32768, "Cadet"},      {-500, "Cadet"},           {99, "Cadet"},
      {100, "Pilot Officer"}, {119, "Pilot Officer"},    {120, "Flying Officer"},
      {140, "Lieutenant"},    {160, "Squadron Leader"},  {180, "Wing Commander"},
      {200, "Captain"},       {219, "Captain"},          {220, "Commodore"},
      {240, "Vice Marshal"},  {260, "Marshal"},          {280, "Chief Marshal"},
      {299, "Chief Marshal"}, {300, "Marshal of VELOX"}, {32767, "Marshal of VELOX"},
  };
  for (const auto& [score, title] : cases) EXPECT_EQ(rankTitle(score), title) << score;
}

// 1799 / 6 = 299.83 gives 299, one short of the 300 that rankTitle needs for its top title.
// Truncation matters below zero: -5 gives 0, where rounding down would give -1.
TEST(Titles, GrandPrixTitleScoreIsASixthTruncatedTowardZero) {
  const std::vector<std::pair<std::int16_t, std::int16_t>> gp{
      {1800, 300}, {1799, 299}, {-7, -1}, {-5, 0}, {-6, -1}, {32767, 5461}, {-32768, -5461}};
  for (const auto& [score, expected] : gp) EXPECT_EQ(titleScore(score, true), expected) << score;
  for (std::int16_t score : std::array<std::int16_t, 5>{-32768, -7, 0, 1799, 32767})
    EXPECT_EQ(titleScore(score, false), score);
}

// The codes do not rise in step with the score, so each is compared directly. The attribute would
// hide a mix-up: codes 1 and 7 both map to 0x07.
TEST(Titles, ScoreColourClassChangesAtEachBound) {
  const std::vector<std::pair<std::int16_t, int>> cases{
      {-32768, 20}, {-1, 20}, {0, 1},   {99, 1},  {100, 3}, {149, 3}, {150, 2}, {199, 2},
      {200, 6},     {249, 6}, {250, 5}, {299, 5}, {300, 4}, {399, 4}, {400, 7}, {32767, 7}};
  for (const auto& [score, code] : cases) EXPECT_EQ(scoreColourCode(score), code) << score;
}

// Codes 20 and 1 have different attributes, 0x87 and 0x07, so the second call must replace what
// the first one set.
TEST(Titles, ScoreColourSetsTheCurrentColour) {
  resetTextScreen();
  scoreColour(-1);
  EXPECT_EQ(textScreen.attribute, colourAttribute(20));
  scoreColour(0);
  EXPECT_EQ(textScreen.attribute, colourAttribute(1));
}

// The upper bound belongs to the class: 5 seconds still give 20, 6 give 4. Zero and negative times
// share the lowest class.
TEST(Titles, TimeColourClassChangesAtEachBound) {
  const std::vector<std::pair<std::int16_t, int>> cases{
      {-1, 20}, {0, 20}, {5, 20}, {6, 4}, {10, 4}, {11, 3}, {30, 3}, {31, 2}, {60, 2}, {600, 2}};
  for (const auto& [seconds, code] : cases) EXPECT_EQ(timeColour(seconds), code) << seconds;
}

TEST(Titles, BonusSecondsGrowWithTheScore) {
  const std::vector<std::pair<std::int16_t, std::int16_t>> cases{
      {-32768, 3}, {100, 3}, {199, 3}, {200, 5}, {249, 5}, {250, 10}, {32767, 10}};
  for (const auto& [score, seconds] : cases) EXPECT_EQ(bonusSeconds(score), seconds) << score;
}

}  // namespace
