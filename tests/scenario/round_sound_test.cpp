// The round's sounds and the keys typed during the start signal, and whole
// sessions played by the typist through the program's own start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

std::vector<std::uint16_t> divisorsFrom(std::size_t first) {
  std::vector<std::uint16_t> divisors;
  const auto& log = simSpeakerLog();
  for (std::size_t i = first; i < log.size(); ++i) {
    if (!log[i].isGate) divisors.push_back(log[i].divisor);
  }
  return divisors;
}

TEST(RoundSound, CountdownBeepsAtThirtyAndFromTenDown) {
  RoundWorld world;
  signInAs("BOB     ", {}, true);
  prepareRound();
  const std::size_t before = simSpeakerLog().size();
  startTypist({.keyLimit = 0});
  runRound();
  const std::vector<std::uint16_t> expected{640, 320, 339, 359, 381, 403,
                                            427, 453, 480, 508, 538, 2280};
  EXPECT_EQ(divisorsFrom(before), expected);
  // The beep for 30 seconds left sounds 30 seconds into the round.
  const auto& log = simSpeakerLog();
  ASSERT_GT(log.size(), before);
  EXPECT_EQ(log[before].time / simSecond - roundState.startSecond, 30);
}

TEST(RoundSound, EveryMissBeeps) {
  RoundWorld world;
  signInAs("BOB     ", {}, true);
  prepareRound();
  const std::size_t before = simSpeakerLog().size();
  startTypist({.missAt = {2, 3, 7}, .keyLimit = 8, .escAfterLimit = true});
  runRound();
  // Three miss beeps, then the countdown's 0 for the Esc.
  EXPECT_EQ(divisorsFrom(before), (std::vector<std::uint16_t>{1024, 1024, 1024, 2280}));
}

// With sound on the tune, "READY !", the beeps and "GO !!!!" fill the seconds
// from 10:00:01 to about 10:00:05.44; the clock starts at 10:00:06.
TEST(RoundSound, KeysBeforeGoAreThrownAwayKeysAfterItCount) {
  struct Case {
    const char* when;
    double at;  // seconds after 10:00:00
    int misses;
  };
  const std::vector<Case> cases{
      {"during the start tune", 1.5, 0},
      {"while READY shows", 2.6, 0},
      {"during the GO beep", 5.2, 0},
      {"after the GO beep", 5.8, 1},
  };
  constexpr std::int64_t tenOClock = 10LL * 3600 * simSecond;
  for (const Case& c : cases) {
    RoundWorld world({.hour = 10, .nanosecond = 500'000'000});
    signInAs("BOB     ", {}, true);
    simTypeKeyAt(tenOClock + static_cast<std::int64_t>(c.at * simSecond), wrongKey);
    simTypeKeyAt(tenOClock + 8 * simSecond, 27);
    prepareRound();
    EXPECT_EQ(roundState.startSecond, 10 * 3600 + 6) << c.when;
    runRound();
    EXPECT_EQ(roundState.misses, c.misses) << c.when;
    EXPECT_TRUE(roundState.aborted) << c.when;
  }
}

TEST(RoundSession, TwoRoundsFromTheCommandLineThenTheRanking) {
  ScratchDirectory directory;
  simReset();
  auto typist = startTypist({.keysPerSecond = 4, .missAt = {5}, .answers = "yn"});
  EXPECT_EQ(simRunVelox({"bob"}), 0);
  const std::vector<MemberRecord> file = readMemberFile();
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].name, "BOB     ");
  EXPECT_EQ(file[0].games, 2);
  EXPECT_EQ(file[0].totalHits, typist->hits);
  EXPECT_EQ(file[0].totalMisses, 1);
  EXPECT_EQ(file[0].recent, (file[0].lastScore + file[0].previousScore) / 2.0);
  EXPECT_TRUE(std::filesystem::exists("velox.rnk"));
  EXPECT_TRUE(simSpeakerOpened());
  EXPECT_FALSE(simSpeakerLog().empty());
}

TEST(RoundSession, SilentWithTheOption) {
  ScratchDirectory directory;
  simReset({.day = 7});
  startTypist({.keysPerSecond = 4, .missAt = {1, 9, 30}});
  EXPECT_EQ(simRunVelox({"bob", "-s"}), 0);
  EXPECT_EQ(readMemberFile()[0].games, 1);
  EXPECT_TRUE(simSpeakerLog().empty());
  EXPECT_FALSE(simSpeakerOpened()) << "a silent run opens no audio device";
}

}  // namespace
