// The sound effects on the simulated speaker: each one's sequence of tones,
// gate changes and tick delays, the countdown pitches, and silence.
#include "console/effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/front/sim/sim.h"
#include "platform/squarewave.h"
#include "unit/speaker_timeline.h"

namespace {

// One logged change, written as the tick it happened in (counted from the
// effect's start) and "T<divisor>", "on" or "off".
std::vector<std::string> loggedSequence() {
  std::vector<std::string> sequence;
  // An event is either a divisor change or a gate change, and isGate tells which, so the gate
  // value counts only when isGate is set.
  for (const SimSpeakerEvent& event : simSpeakerLog()) {
    const std::string what =
        !event.isGate ? "T" + std::to_string(event.divisor) : (event.gate ? "on" : "off");
    sequence.push_back(std::to_string(timeline::tickOf(event.time)) + " " + what);
  }
  return sequence;
}

// Lays the pattern end to end, moving each pass ticksEach later: with 4 passes of 2 ticks, "1
// T2048" becomes "1", "3", "5" and "7 T2048". Each step must be a tick number, a space and the
// change.
std::vector<std::string> repeated(int times, int ticksEach, std::vector<std::string> pattern) {
  std::vector<std::string> sequence;
  for (int i = 0; i < times; ++i) {
    for (const std::string& step : pattern) {
      const auto space = step.find(' ');
      // stoi stops at the space, and substr keeps that space, so the new number joins on directly.
      sequence.push_back(std::to_string(std::stoi(step) + i * ticksEach) + step.substr(space));
    }
  }
  return sequence;
}

TEST(Effects, EachRunsItsSequenceAndEndsSilent) {
  struct Case {
    std::string name;
    std::function<void()> play;
    std::vector<std::string> sequence;
  };
  // The gate is switched on again in each pass without going off between, so "on" is expected four
  // times and "off" once, at tick 4 * 2 = 8.
  auto roundOver = repeated(4, 2, {"0 T1024", "0 on", "1 T2048"});
  roundOver.push_back("8 off");
  // Here each pass ends with its own "off", the last at 15 + 3 = 18, and one more follows at 4 * 5
  // = 20.
  auto newRecord = repeated(4, 5, {"0 T1024", "0 on", "1 T2048", "2 T1024", "3 off"});
  newRecord.push_back("20 off");
  const Case cases[] = {
      {"readyBeep", [] { readyBeep(true); }, {"0 T2048", "0 on", "2 off"}},
      {"goBeep", [] { goBeep(true); }, {"0 T1024", "0 on", "8 off"}},
      {"missBeep", [] { missBeep(true); }, {"0 T1024", "0 on", "2 off"}},
      {"bonusChime", [] { bonusChime(true); }, {"0 T2048", "0 on", "2 T1024", "3 off"}},
      {"roundOverSound", [] { roundOverSound(true); }, roundOver},
      {"newRecordSound", [] { newRecordSound(true); }, newRecord},
  };
  for (const Case& c : cases) {
    timeline::startMidTick();
    c.play();
    EXPECT_EQ(loggedSequence(), c.sequence) << c.name;
    // The effect must return in the tick of its last change, with no delay left after it.
    EXPECT_EQ(timeline::tickOf(simNow()), std::stoi(c.sequence.back())) << c.name;
    for (const SimSpeakerEvent& event : simSpeakerLog()) {
      // The changes of tick 0 come at once, in the middle of a tick; those after a delay must fall
      // on a tick boundary.
      if (timeline::tickOf(event.time) > 0) {
        EXPECT_TRUE(timeline::onBoundary(event.time));
      }
    }
  }
}

TEST(Effects, CountdownBeepPitchFollowsTheSecondsLeft) {
  // A larger divisor is a lower tone, 1193182 / divisor in Hz: 320 gives about 3729 Hz and 538
  // about 2218 Hz.
  const std::pair<int, int> pitches[] = {{30, 640}, {10, 320}, {9, 339}, {8, 359},
                                         {7, 381},  {6, 403},  {5, 427}, {4, 453},
                                         {3, 480},  {2, 508},  {1, 538}, {0, 2280}};
  for (const auto& [secondsLeft, divisor] : pitches) {
    timeline::startMidTick();
    countdownBeep(static_cast<std::int16_t>(secondsLeft), true);
    const std::vector<std::string> expected = {"0 T" + std::to_string(divisor), "0 on", "1 off"};
    EXPECT_EQ(loggedSequence(), expected) << secondsLeft;
  }
}

TEST(Effects, CountdownBeepForAnyOtherValueKeepsThePitchBefore) {
  // The values just beside 10 and 30, one below zero and one far above the range.
  for (const int secondsLeft : {11, 29, 31, -1, 100}) {
    timeline::startMidTick();
    countdownBeep(5, true);
    simSetNow(simTickStart(timeline::firstTick + 4));
    countdownBeep(static_cast<std::int16_t>(secondsLeft), true);
    const auto& log = simSpeakerLog();
    // Three events from the first beep (divisor, on, off) and two from the second, which sets no
    // divisor.
    ASSERT_EQ(log.size(), 5u) << secondsLeft;
    EXPECT_TRUE(log[3].isGate && log[3].gate);
    EXPECT_EQ(log[3].divisor, 427) << secondsLeft;  // the pitch of 5 seconds left
    EXPECT_TRUE(log[4].isGate && !log[4].gate);
  }
}

TEST(Effects, WithoutSoundNothingIsTouchedAndNoTimePasses) {
  const std::function<void()> silent[] = {
      [] { readyBeep(false); },         [] { goBeep(false); },           [] { missBeep(false); },
      [] { countdownBeep(10, false); }, [] { countdownBeep(7, false); }, [] { bonusChime(false); },
      [] { roundOverSound(false); },    [] { newRecordSound(false); },
  };
  for (const auto& play : silent) {
    timeline::startMidTick();
    // Equal times before and after also rule out a clock read, which would cost virtual time.
    const std::int64_t before = simNow();
    play();
    EXPECT_TRUE(simSpeakerLog().empty());
    EXPECT_EQ(simNow(), before);
  }
}

TEST(Effects, KeysTypedMeanwhileWaitInTheBuffer) {
  timeline::startMidTick();
  simTypeKeys("ab");
  // Code 27 arrives while the two-tick beep is sounding; all three keys must still be pending
  // afterwards.
  simTypeKeyAt(simTickStart(timeline::firstTick + 1), 27);
  missBeep(true);
  EXPECT_EQ(simPendingKeys(), 3u);
}

// The recorded changes of the new-record sound, rendered as the real speaker
// renders them: four calls of three ticks, each followed by two silent ticks.
TEST(Effects, NewRecordSoundRendersAsFourCallsOfThreeTicks) {
  timeline::startMidTick();
  simSetNow(simTickStart(timeline::firstTick));  // so the first call is a whole one too
  newRecordSound(true);
  constexpr int rate = 48000;
  const std::int64_t start = simSpeakerLog().front().time;
  const auto frameAt = [&](std::int64_t time) {
    return static_cast<std::size_t>((time - start) * rate / simSecond);
  };
  std::vector<std::int16_t> samples(frameAt(simNow()) + rate / 10);
  SquareWave wave;
  resetSquareWave(wave, rate);
  std::size_t done = 0;
  // Samples up to an event are rendered before it is applied, so each change starts at its own
  // sample. Events at the same time render an empty span between them.
  for (const SimSpeakerEvent& event : simSpeakerLog()) {
    const std::size_t at = frameAt(event.time);
    renderSquareWave(wave, std::span(samples).subspan(done, at - done));
    done = at;
    if (event.isGate) {
      squareWaveSetGate(wave, event.gate);
    } else {
      squareWaveSetDivisor(wave, event.divisor);
    }
  }
  renderSquareWave(wave, std::span(samples).subspan(done));

  std::vector<std::pair<std::size_t, std::size_t>> sounds;  // first and last loud sample
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    // Zeros lasting up to 10 ms (480 samples) count as part of the same call; the silence between
    // calls is far longer, about 5273 samples.
    if (sounds.empty() || i - sounds.back().second > rate / 100) sounds.push_back({i, i});
    sounds.back().second = i;
  }
  ASSERT_EQ(sounds.size(), 4u);
  // One tick in samples, about 2636.4, so a call should last about 7909.
  const double tick = rate * 65536.0 / 1193182.0;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const double length = static_cast<double>(sounds[i].second - sounds[i].first);
    // The tolerance allows for the ramp at a gate change and one sample of rounding.
    EXPECT_NEAR(length, 3 * tick, wave.rampSamples + 1) << "call " << i;
    if (i > 0) {
      const double gap = static_cast<double>(sounds[i].first - sounds[i - 1].second);
      EXPECT_NEAR(gap, 2 * tick, wave.rampSamples + 1) << "call " << i;
    }
  }
}

}  // namespace
