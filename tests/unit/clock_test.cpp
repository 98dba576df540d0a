// Clock and timers: wrap arithmetic, delays, the date and time texts.
#include "console/clock.h"

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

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

TEST(WaitNextSecond, ReturnsRightAfterTheChangeAlsoAtMidnight) {
  simReset({2026, 1, 1, 23, 59, 59, 200'000'000});
  waitNextSecond();
  EXPECT_EQ(secondsOfDay(), 0);
  EXPECT_EQ(simDateTime().day, 2);
  EXPECT_LT(simNow() % simSecond, 1'000'000);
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
