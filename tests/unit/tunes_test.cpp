// The note table and the tune player on the simulated speaker: what sounds in
// each tick, where the notes change, Esc, and the fanfare for each score.
#include "console/tunes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/front/sim/sim.h"
#include "unit/speaker_timeline.h"

namespace {

using timeline::firstTick;
using timeline::soundPerTick;

TEST(NoteTable, DivisorsAreTheEqualTemperedPitchesFromC3ToC7) {
  // Letters of each octave in semitone order from C, and the octave number.
  const std::pair<std::string, int> octaves[] = {
      {"NOPQRSTUVWXY", 3}, {"CIDJEFKGLAMB", 4}, {"cidjefkglamb", 5}, {"nopqrstuvwxy", 6}, {"z", 7}};
  int letters = 0;
  for (const auto& [names, octave] : octaves) {
    for (std::size_t semitone = 0; semitone < names.size(); ++semitone) {
      const int fromA4 = (octave - 4) * 12 + static_cast<int>(semitone) - 9;
      const double hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
      EXPECT_EQ(noteDivisor(names[semitone]), std::lround(1193182.0 / hz)) << names[semitone];
      ++letters;
    }
  }
  EXPECT_EQ(letters, 49);
  EXPECT_EQ(noteDivisor('_'), 1);
  int notes = 0;
  for (int c = 0; c < 256; ++c) notes += noteDivisor(static_cast<char>(c)).has_value();
  EXPECT_EQ(notes, 50);
  for (const char other : {'H', 'Z', 'h', '0', ' '}) EXPECT_FALSE(noteDivisor(other)) << other;
}

// What sounds in each tick for a tune, read from its text: a pair of a note
// and d ticks sounds that note (or nothing, for a rest) in d ticks; a letter
// outside the table repeats the previous pair's divisor. The first tick of
// the first pair is a partial one.
std::vector<int> ticksOfTune(std::string_view tune) {
  std::vector<int> sounds;
  int divisor = 1;
  for (std::size_t i = 0; i + 1 < tune.size(); i += 2) {
    divisor = noteDivisor(tune[i]).value_or(divisor);
    const auto ticks = static_cast<std::size_t>(std::max(0, tune[i + 1] - '0'));
    sounds.insert(sounds.end(), ticks, divisor > 1 ? divisor : 0);
  }
  return sounds;
}

// Every change after the first note's start lies on a tick boundary, and the
// last leaves the speaker silent.
void expectChangesOnBoundariesEndingSilent() {
  const auto& log = simSpeakerLog();
  ASSERT_FALSE(log.empty());
  const std::int64_t start = log.front().time;
  for (const SimSpeakerEvent& event : log) {
    if (event.time - start > timeline::boundarySlack) {
      EXPECT_TRUE(timeline::onBoundary(event.time)) << "at " << event.time;
    }
  }
  EXPECT_TRUE(log.back().isGate);
  EXPECT_FALSE(log.back().gate);
}

TEST(PlayTune, SoundsEachPairForItsTicks) {
  struct Case {
    std::string tune;
    std::vector<int> perTick;  // what sounds in each tick; then silence
  };
  const Case cases[] = {
      // The first pair ends at its second tick boundary, the partial tick included.
      {"C2", {4561, 4561}},
      {"_1C1G1c2", {0, 4561, 3044, 2280, 2280}},
      // A letter outside the table repeats the note before, or the rest.
      {"c2H1", {2280, 2280, 2280}},
      {"_2H2C1", {0, 0, 0, 0, 4561}},
      {"_3C1", {0, 0, 0, 4561}},
      // The odd last character is ignored.
      {"C1G", {4561}},
      // A duration that is not a digit counts as 0: G sounds for a moment only.
      {"Gxc1", {2280}},
  };
  for (const Case& c : cases) {
    timeline::startMidTick();
    playTune(c.tune);
    auto expected = c.perTick;
    expected.push_back(0);
    EXPECT_EQ(soundPerTick(static_cast<int>(expected.size())), expected) << c.tune;
    EXPECT_EQ(timeline::tickOf(simNow()), static_cast<int>(c.perTick.size())) << c.tune;
    expectChangesOnBoundariesEndingSilent();
  }
}

TEST(PlayTune, ARestNeverOpensTheGate) {
  timeline::startMidTick();
  playTune("_3");
  EXPECT_EQ(timeline::tickOf(simNow()), 3);
  for (const SimSpeakerEvent& event : simSpeakerLog()) {
    EXPECT_FALSE(event.isGate && event.gate);
  }
}

TEST(PlayTune, ZeroTicksOpenTheGateForAMomentOnly) {
  timeline::startMidTick();
  playTune("C0");
  const auto& log = simSpeakerLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].divisor, 4561);
  EXPECT_TRUE(log[1].isGate && log[1].gate);
  EXPECT_TRUE(log[2].isGate && !log[2].gate);
  EXPECT_LT(log[2].time - log[0].time, 100'000);
  EXPECT_EQ(timeline::tickOf(simNow()), 0);
}

TEST(PlayTune, ShorterThanOnePairPlaysNothing) {
  for (const std::string tune : {"", "C"}) {
    timeline::startMidTick();
    playTune(tune);
    EXPECT_TRUE(simSpeakerLog().empty()) << tune;
  }
}

TEST(PlayTune, EscSilencesAtOnceAndIsConsumedWithTheOtherKeys) {
  timeline::startMidTick();
  simTypeKeys("ab");
  const std::int64_t escAt = simTickStart(firstTick + 3) + 10'000'000;
  simTypeKeyAt(escAt, 27);
  simTypeKeyAt(simTickStart(firstTick + 6), 'x');  // after the tune was stopped
  playTune("C5G5");
  const auto& log = simSpeakerLog();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().isGate && !log.back().gate);
  EXPECT_GE(log.back().time, escAt);
  EXPECT_LT(log.back().time - escAt, 100'000);
  EXPECT_LT(simNow() - escAt, 100'000);
  for (const SimSpeakerEvent& event : log) EXPECT_NE(event.divisor, 3044);  // G never came
  EXPECT_EQ(simPendingKeys(), 1u);  // only the key typed later
}

TEST(PlayTune, OnlyTheFirst255CharactersCount) {
  // 127 pairs of one tick, then a pair that starts at character 255.
  std::string tune;
  for (int i = 0; i < 127; ++i) tune += "C1";
  tune += "G1";
  timeline::startMidTick();
  playTune(tune);
  EXPECT_EQ(timeline::tickOf(simNow()), 127);
  for (const SimSpeakerEvent& event : simSpeakerLog()) EXPECT_NE(event.divisor, 3044);
}

TEST(StartTunes, PlayTheirNotesOnlyWithSound) {
  struct Case {
    void (*play)(bool);
    std::string_view tune;
    int ticks;
  };
  const Case cases[] = {
      {startTune, "_1C1G1c2_2c1_1e1_1c1_1e1_1g9", 24},
      {gpStartTune, "_1V1I1K2_1L1_1X1J1L2_1M1_1C1G1c2_2c1_1e1_1c1_1e1_1g1u1g9", 40},
  };
  for (const Case& c : cases) {
    timeline::startMidTick();
    c.play(true);
    EXPECT_EQ(timeline::tickOf(simNow()), c.ticks);
    auto expected = ticksOfTune(c.tune);
    EXPECT_EQ(soundPerTick(c.ticks), expected) << c.tune;
    expectChangesOnBoundariesEndingSilent();

    timeline::startMidTick();
    const std::int64_t before = simNow();
    c.play(false);
    EXPECT_TRUE(simSpeakerLog().empty());
    EXPECT_EQ(simNow(), before);
  }
}

TEST(PlayFanfare, TheTitleScorePicksTheTune) {
  const std::string_view longest =
      "_1C1G1c2_2c1_1e1_1c1_1g1_1n3_1C1G1c2_2c1_1e1_1c1_1g1_1n3_1C1G1c2_2c1_1e1_1c1_1g1_1n4b1_"
      "1a4g1_1k5_1n6_2b7_3c1e2g3n9";
  const std::string_view from280 =
      "_1a1_1a1_1a1_1a1_1g1_3n1_3a1_3g1_3a1_3a1_1a1_1a1_1a1_1a1_1a1_1g1_3n1_3a2_2g2_2a3";
  const std::string_view from260 = "_1A3L3A3B3c3B3c3d3e6g6b6a1b1a2g3a9";
  const std::string_view from240 = "_1e6d3e3f6A6B4c1B1c1B2A2B3c9";
  const std::string_view from220 = "_1G6e6d6e1f1e2d2c3_3B3_4c9";
  const std::string_view from200 = "_1u1g3s1f3a1A7s1f3r1e3l1L7g1G8r1e9";
  struct Case {
    std::int16_t titleScore;
    std::string_view tune;
    int ticks;
  };
  const Case cases[] = {
      {5000, longest, 102}, {300, longest, 102}, {299, from280, 60}, {280, from280, 60},
      {279, from260, 59},   {260, from260, 59},  {259, from240, 48}, {240, from240, 48},
      {239, from220, 47},   {220, from220, 47},  {219, from200, 52}, {200, from200, 52},
      {199, "", 0},         {0, "", 0},          {-1, "", 0},        {-32768, "", 0},
  };
  for (const Case& c : cases) {
    timeline::startMidTick();
    const std::int64_t before = simNow();
    playFanfare(true, c.titleScore);
    EXPECT_EQ(timeline::tickOf(simNow()), c.ticks) << c.titleScore;
    if (c.tune.empty()) {
      EXPECT_TRUE(simSpeakerLog().empty()) << c.titleScore;
      EXPECT_EQ(simNow(), before) << c.titleScore;
      continue;
    }
    EXPECT_EQ(soundPerTick(c.ticks), ticksOfTune(c.tune)) << c.titleScore;
    expectChangesOnBoundariesEndingSilent();
  }
  timeline::startMidTick();
  playFanfare(false, 300);
  EXPECT_TRUE(simSpeakerLog().empty());
  EXPECT_EQ(simNow(), simTickStart(firstTick) + timeline::startOffset);
}

}  // namespace
