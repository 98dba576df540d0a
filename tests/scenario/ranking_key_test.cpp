// The key that ends the session at the ranking: one typed the moment the
// ranking shows is taken, since the report is written before it shows and the
// keyboard is read from then on.
#include <gtest/gtest.h>

#include <string>

#include "scenario/harness.h"
#include "scenario/typist.h"

namespace {

TEST(RankingKey, AKeyTypedTheMomentTheRankingShowsIsTaken) {
  ScratchDirectory directory;
  simReset();
  // Esc at the first line, No to "Try again?".
  simSetTypist(10'000'000, []() -> int {
    if (screenRowStartsWith(13, 13, "Try again? (Y/N)")) return 'n';
    return keyUnderMark() >= 0 ? 27 : -1;
  });
  bool shown = false;
  std::string reportWhenShown;
  simWatchPresents([&] {
    if (shown || !screenRowStartsWith(1, 1, "** VELOX RANKING ** /")) return;
    shown = true;
    reportWhenShown = readWholeFile("velox.rnk");
    simTypeKeys("\r");
    // Taken only if Enter was thrown away.
    simTypeKeyAt(simNow() + 60 * simSecond, ' ');
  });
  EXPECT_EQ(simRunVelox({"bob"}), 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(simPendingKeys(), 1u) << "Enter was thrown away";
  EXPECT_EQ(reportWhenShown, readWholeFile("velox.rnk"));
  EXPECT_NE(reportWhenShown.find("BOB"), std::string::npos) << reportWhenShown;
}

}  // namespace
