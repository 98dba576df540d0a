// Timed waits never start late: a sound that waits n ticks lasts more than
// n - 1 and at most n tick periods from the moment it is asked for, however
// the loop that asked for it had been reading the clock. Checked for each
// effect and tune on its own, and over the speaker timeline of a whole round
// with bonus time.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/effects.h"
#include "console/tunes.h"
#include "platform/tick_clock.h"
#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

constexpr std::int64_t slack = 1'000'000;  // reads cost virtual time: 1 ms is plenty

double tickPeriod() {
  return static_cast<double>(simTickStart(1'000'000) - simTickStart(0)) / 1'000'000;
}

// The loop before the sound has read the tick counter twice in the same
// tick: the idle rule would let its next read sleep.
void readTicksInVain() {
  tickCount();
  tickCount();
}

TEST(WaitTiming, EverySoundLastsItsTicksFromTheCall) {
  struct Case {
    const char* name;
    std::function<void()> play;
    int ticks;
  };
  const std::vector<Case> cases{
      {"readyBeep", [] { readyBeep(true); }, 2},
      {"goBeep", [] { goBeep(true); }, 8},
      {"missBeep", [] { missBeep(true); }, 2},
      {"countdownBeep", [] { countdownBeep(5, true); }, 1},
      {"bonusChime", [] { bonusChime(true); }, 3},
      {"roundOverSound", [] { roundOverSound(true); }, 8},
      {"newRecordSound", [] { newRecordSound(true); }, 20},
      {"startTune", [] { startTune(true); }, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoundWorld world;
    simSetNow(simTickStart(655500) + 20'000'000);  // a sound asked for 20 ms into a tick
    readTicksInVain();
    const std::int64_t called = simNow();
    c.play();
    const auto& log = simSpeakerLog();
    ASSERT_FALSE(log.empty());
    const double length = static_cast<double>(log.back().time - called);
    EXPECT_GT(length, (c.ticks - 1) * tickPeriod());
    EXPECT_LE(length, c.ticks * tickPeriod() + slack);
  }
}

// The tick delays of each sound of a round, by the divisors it sounds in
// turn: the first delay of a sound lasts more than n - 1 and at most n
// periods, the later ones begin on a boundary and last n exactly.
std::vector<int> delaysOf(const std::vector<std::uint16_t>& divisors, bool beforeTheClock) {
  static const std::set<std::uint16_t> countdown{640, 320, 339, 359, 381, 403,
                                                 427, 453, 480, 508, 538, 2280};
  if (divisors == std::vector<std::uint16_t>{2048}) return {2};
  if (divisors == std::vector<std::uint16_t>{1024}) return {beforeTheClock ? 8 : 2};
  if (divisors.size() == 1 && countdown.contains(divisors[0])) return {1};
  if (divisors == std::vector<std::uint16_t>{2048, 1024}) return {2, 1};
  return std::vector<int>(divisors.size(), 1);  // the end-of-round and new-record sounds
}

struct Sounding {
  std::int64_t on = 0;
  std::vector<std::int64_t> changes;  // each change of divisor while on, then the gate off
  std::vector<std::uint16_t> divisors;
};

std::vector<Sounding> soundingsFrom(std::size_t first) {
  std::vector<Sounding> soundings;
  const auto& log = simSpeakerLog();
  std::uint16_t divisor = 0;
  bool on = false;
  for (std::size_t i = first; i < log.size(); ++i) {
    const SimSpeakerEvent& event = log[i];
    if (!event.isGate) {
      divisor = event.divisor;
      if (on && soundings.back().divisors.back() != divisor) {
        soundings.back().changes.push_back(event.time);
        soundings.back().divisors.push_back(divisor);
      }
    } else if (event.gate && !on) {
      on = true;
      soundings.push_back({event.time, {}, {divisor}});
    } else if (!event.gate && on) {
      on = false;
      soundings.back().changes.push_back(event.time);
    }
  }
  return soundings;
}

TEST(WaitTiming, ARoundWithBonusTimeHoldsEveryBeepToItsTicks) {
  // The 7th: a score of 137 when the time runs out gives 3 bonus seconds.
  RoundWorld world({.day = 7});
  signInAs("BOB     ", {}, true);
  std::size_t firstBeep = 0;
  prepareRound();
  const auto& log = simSpeakerLog();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (!log[i].isGate && log[i].divisor == 2048) {  // the first ready beep: the tune is over
      firstBeep = i;
      break;
    }
  }
  const std::int64_t clockStarted = static_cast<std::int64_t>(roundState.startSecond) * simSecond;
  startTypist({.keysPerSecond = 6, .missAt = {5, 40}, .keyLimit = 141});
  runRound();
  ASSERT_EQ(roundState.score, 137);
  ASSERT_EQ(roundState.bonusGranted, 3);
  finishRound();

  int countdownBeeps = 0;
  for (const Sounding& sounding : soundingsFrom(firstBeep)) {
    SCOPED_TRACE(testing::Message() << "sound at " << static_cast<double>(sounding.on) / 1e9
                                    << " s, first divisor " << sounding.divisors.front());
    const std::vector<int> delays = delaysOf(sounding.divisors, sounding.on < clockStarted);
    ASSERT_EQ(delays.size(), sounding.changes.size());
    if (delays.size() == 1 && delays[0] == 1) ++countdownBeeps;
    std::int64_t from = sounding.on;
    for (std::size_t i = 0; i < delays.size(); ++i) {
      const double length = static_cast<double>(sounding.changes[i] - from);
      if (i == 0) {
        EXPECT_GT(length, (delays[i] - 1) * tickPeriod());
      } else {
        EXPECT_GE(length + slack, delays[i] * tickPeriod());
      }
      EXPECT_LE(length, delays[i] * tickPeriod() + slack);
      from = sounding.changes[i];
    }
  }
  // 30 and 10 to 0 in the round, then 3 to 0 in the bonus time.
  EXPECT_EQ(countdownBeeps, 12 + 4);
}

// The start signal's beeps and the countdown's, each begun at a change of
// the second, on the program's own clock: the gate opens in the tick at
// which the second changed and closes its whole ticks later, by the ticks
// the program read when it changed it. A loaded machine wakes the program
// late and so moves every change later, but into no other tick while it is
// late by less than one.
TEST(BeepsAtAChangeOfTheSecond, OpenAtTheChangeAndLastTheirWholeTicksWhenWokenLate) {
  for (const std::int64_t lateNs : {0, 3'000'000, 20'000'000, 50'000'000}) {
    SCOPED_TRACE(testing::Message() << "woken " << lateNs / 1'000'000 << " ms late");
    simReset({.hour = 10, .nanosecond = 400'000'000});
    simSetWakeDelay(lateNs);
    std::vector<int> expectedTicks;
    waitNextSecond();
    for (int light = 0; light < 2; ++light) {
      waitNextSecond();
      readyBeep(true);
      expectedTicks.push_back(2);
    }
    waitNextSecond();
    goBeep(true);
    expectedTicks.push_back(8);
    for (int secondsLeft = 10; secondsLeft >= 0; --secondsLeft) {
      waitNextSecond();
      countdownBeep(static_cast<std::int16_t>(secondsLeft), true);
      expectedTicks.push_back(1);
    }

    std::vector<std::int64_t> opened, closed;
    for (const SimSpeakerEvent& event : simSpeakerLog()) {
      if (event.isGate) (event.gate ? opened : closed).push_back(event.time);
    }
    ASSERT_EQ(opened.size(), expectedTicks.size());
    ASSERT_EQ(closed.size(), expectedTicks.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "beep " << i);
      const std::int64_t openTick = tickOfDay(opened[i], simSecond);
      const std::int64_t boundary = tickStart(openTick, simSecond);
      EXPECT_NE(secondShown(boundary, simSecond), secondShown(boundary - 1, simSecond));
      EXPECT_EQ(tickOfDay(closed[i], simSecond) - openTick, expectedTicks[i]);
    }
  }
}

}  // namespace
