// Clock and timers: wrap arithmetic, delays, the date and time texts.
#include "console/clock.h"

#include <gtest/gtest.h>

#include "platform/front/sim/sim.h"

namespace {
// Puts the virtual clock at the start of the given 16-bit tick value (the
// first hour of the day, where the tick count has not wrapped yet).
void setTick(std::int64_t tick) {
  simSetNow(simTickStart(tick));
}

TEST(DateAndTime, TextsArePaddedWithSpaces) {
  EXPECT_EQ(formatDate(1995, 3, 5), "1995- 3- 5");
  EXPECT_EQ(formatDate(2000, 12, 31), "2000-12-31");
  EXPECT_EQ(formatTime(9, 5, 3), " 9: 5: 3");
  EXPECT_EQ(formatTime(23, 59, 59), "23:59:59");
}

TEST(DateAndTime, ReadFromTheClock) {
  simReset({1995, 3, 5, 9, 5, 3});
  EXPECT_EQ(dateString(), "1995- 3- 5");
  EXPECT_EQ(timeString(), " 9: 5: 3");
  EXPECT_EQ(dayOfMonth(), 5);
  simReset({2026, 1, 1, 0, 0, 0});
  EXPECT_EQ(secondsOfDay(), 0);
  simReset({2026, 1, 1, 23, 59, 59});
  EXPECT_EQ(secondsOfDay(), 86399);
}

// The first tick that begins in the wall clock's second s.
std::int64_t firstTickOfSecond(std::int64_t s) {
  std::int64_t tick = s * 1193182 / 65536;
  while (simTickStart(tick) < s * simSecond) ++tick;
  return tick;
}

// The time of day changes at tick boundaries, as the old machine counted it:
// the second shown is the one its last boundary falls in.
TEST(TimeOfDay, ChangesAtTheFirstTickBoundaryOfEachSecond) {
  for (const std::int64_t s : {1, 2, 3, 7, 36001, 86399}) {
    SCOPED_TRACE(s);
    const std::int64_t boundary = simTickStart(firstTickOfSecond(s));
    ASSERT_GT(boundary, s * simSecond);  // none of these lies on a whole second
    simReset({2026, 1, 1, 0, 0, 0});
    simSetNow(boundary - 10'000);  // a read costs a microsecond of virtual time
    EXPECT_EQ(secondsOfDay(), s - 1);
    simSetNow(boundary);
    EXPECT_EQ(secondsOfDay(), s);
    EXPECT_EQ(tickCount(), static_cast<std::uint16_t>(firstTickOfSecond(s)));
  }
}

TEST(WaitNextSecond, ReturnsRightAfterTheChangeAlsoAtMidnight) {
  struct Case {
    SimDateTime start;
    std::int32_t second;
    std::int64_t changedAt;
  };
  const Case cases[] = {
      {{2026, 1, 1, 10, 0, 0, 500'000'000}, 36001, simTickStart(firstTickOfSecond(36001))},
      {{2026, 1, 1, 23, 59, 59, 200'000'000}, 0, 86400 * simSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    simReset(c.start);
    waitNextSecond();
    EXPECT_EQ(secondsOfDay(), c.second);
    EXPECT_GE(simNow(), c.changedAt);
    EXPECT_LT(simNow() - c.changedAt, 1'000'000);
  }
  EXPECT_EQ(simDateTime().day, 2);
  // Between the wall clock's second and its first tick the second shown is
  // the one before, and the wait ends at that tick.
  simSetNow(36002 * simSecond + 10'000);
  waitNextSecond();
  EXPECT_EQ(secondsOfDay(), 36002);
  EXPECT_LT(simNow() - simTickStart(firstTickOfSecond(36002)), 1'000'000);
}

TEST(TickTimer, ElapsedCountsTheWrap) {
  simReset({2026, 1, 1, 0, 0, 0});
  resetTickTimer();
  tickTimer.mark = 65530;
  tickTimer.lastTick = 65534;
  setTick(3);  // the counter went 65534 -> 3: one wrap
  EXPECT_FALSE(tickDue(10));
  EXPECT_EQ(tickTimer.wraps, 1);
  EXPECT_TRUE(tickDue(9));  // 65536 + 3 - 65530 = 9
  EXPECT_EQ(tickTimer.mark, 3);
  EXPECT_EQ(tickTimer.wraps, 0);
  EXPECT_TRUE(tickDue(0));
}

TEST(TickTimer, DueOncePerTickBoundary) {
  simReset({2026, 1, 1, 0, 0, 0});
  setTick(100);
  startTickTimer();
  int due = 0;
  while (tickCount() < 105) due += tickDue(1);
  EXPECT_EQ(due, 5);
}

TEST(DelayTicks, EndsAtTheNthBoundaryWithOneWrapCorrected) {
  simReset({2026, 1, 1, 0, 0, 0});
  setTick(65535);
  delayTicks(2);
  EXPECT_EQ(simTickValue(), 1);
  EXPECT_LT(simNow() - simTickStart(65537), 1'000'000);

  setTick(200);
  const std::int64_t before = simNow();
  delayTicks(0);
  EXPECT_EQ(simTickValue(), 200);
  EXPECT_LT(simNow() - before, 1'000'000);

  // Started halfway through a tick, a delay of 3 ends at the third boundary.
  simSetNow((simTickStart(300) + simTickStart(301)) / 2);
  delayTicks(3);
  EXPECT_EQ(simTickValue(), 303);
}
}  // namespace
