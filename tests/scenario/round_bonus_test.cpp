// Bonus time: granted once per round when the time runs out with a score of
// 100 or more whose last digit is the day's, also when Esc ended the time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "round/engine.h"
#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

bool onlyDigitStrings(const std::string& line) {
  return line.find_first_not_of("0123456789 ") == std::string::npos;
}

TEST(RoundBonus, GrantedOnTheDayRuleOnly) {
  struct Case {
    int day;
    int hits;
    int bonus;
  };
  const std::vector<Case> cases{
      {7, 137, 3}, {17, 227, 5}, {27, 257, 10}, {9, 99, 0}, {7, 138, 0}, {20, 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.day << ", score " << c.hits);
    RoundWorld world({.day = c.day});
    signInAs("BOB     ", {});
    prepareRound();
    startTypist({.keysPerSecond = 6, .keyLimit = c.hits});
    runRound();
    EXPECT_EQ(roundState.bonusGranted, c.bonus);
    // The round's clock ran for its length plus the bonus.
    EXPECT_EQ(static_cast<int>(simSeconds()) - roundState.startSecond, 60 + c.bonus);
    EXPECT_EQ(roundState.secondsLeft, 0);
    if (c.bonus == 0) {
      EXPECT_EQ(roundState.poolLimit, 2316);
      continue;
    }
    // The line in play was dropped for one of digit strings under the banner.
    EXPECT_EQ(roundState.poolLimit, 199);
    EXPECT_TRUE(onlyDigitStrings(roundState.line)) << roundState.line;
    EXPECT_EQ(screenText(1, 9, static_cast<int>(roundState.line.size())), roundState.line);
    EXPECT_EQ(simAttribute(1, 9), 0x87);
    EXPECT_EQ(screenText(2, 10, 39), std::string(bonusBanner.substr(1)));
    EXPECT_EQ(simAttribute(2, 10), 0x70);
    EXPECT_EQ(simChar(1, 10), 0xDC);
  }
}

TEST(RoundBonus, EscWhileTheRuleHoldsShowsOneBonusLineAndEnds) {
  RoundWorld world({.day = 7});
  signInAs("BOB     ", {});
  prepareRound();
  startTypist({.keysPerSecond = 6, .keyLimit = 137, .escAfterLimit = true});
  runRound();
  EXPECT_TRUE(roundState.aborted);
  EXPECT_EQ(roundState.bonusGranted, 3);
  EXPECT_LT(static_cast<int>(simSeconds()) - roundState.startSecond, 30);
  EXPECT_TRUE(onlyDigitStrings(roundState.line)) << roundState.line;
  EXPECT_EQ(screenText(2, 10, 39), std::string(bonusBanner.substr(1)));

  // The result clears the typing area and forgets the bonus.
  finishRound();
  EXPECT_EQ(roundState.bonusGranted, 0);
  EXPECT_EQ(screenText(1, 9, 40), " GAME OVER ! SCORE: 137 MISSRATE:  0.0% ");
}

}  // namespace
