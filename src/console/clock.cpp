// Clock and timers over the platform clock: the 16-bit tick counter with its
// wrap arithmetic, the time of day in seconds, and the date and time texts.
#include "console/clock.h"

#include <cstdio>

#include "platform/clock_service.h"
#include "platform/idle.h"

// Time is read afresh from the platform clock at each call, and only the tune player's timer keeps
// state between calls. startTickTimer sets that state and must come before tickDue, which is then
// polled and restarts the timer itself whenever it reports true. The delays and waits below keep
// their start in locals, so they leave a running timer undisturbed.
TickTimer tickTimer;

void resetTickTimer() {
  tickTimer = {};
}

std::uint16_t tickCount() {
  return clockRead(idleTicks).ticks;
}

void startTickTimer() {
  idleBeginWait();
  tickTimer.mark = tickTimer.lastTick = tickCount();
  tickTimer.wraps = 0;
}

bool tickDue(std::uint16_t n) {
  const std::uint16_t t = tickCount();
  // A count lower than the last one seen means the 16 bits wrapped. Only one wrap is noticed per
  // call, so polls must come less than 65536 ticks apart.
  if (t < tickTimer.lastTick) ++tickTimer.wraps;
  tickTimer.lastTick = t;
  // With mark 65530, one wrap and t = 4, this gives 65536 + 4 - 65530 = 10 ticks.
  const auto elapsed = static_cast<std::int32_t>(tickTimer.wraps * 65536 + t - tickTimer.mark);
  if (elapsed < n) return false;
  // The next interval counts from now, not from the moment it fell due, so a late poll delays the
  // ones after it.
  tickTimer.mark = t;
  tickTimer.wraps = 0;
  return true;
}

void delayTicks(std::uint16_t n) {
  idleBeginWait();
  std::int32_t start = tickCount();
  bool wrapped = false;
  for (;;) {
    const std::int32_t t = tickCount();
    // Only one wrap is corrected: enough for the longest delay asked for.
    if (t < start && !wrapped) {
      // Start 65534 with n = 4 becomes -2 after the wrap, and the delay ends at tick 2.
      start -= 65536;
      wrapped = true;
    }
    if (start + n <= t) return;
  }
}

std::int32_t secondsOfDay() {
  const ClockReading r = clockRead(idleSeconds);
  return (r.hour * 60 + r.minute) * 60 + r.second;
}

void waitNextSecond() {
  idleBeginWait();
  const std::int32_t first = secondsOfDay();
  // Tests for a different second, not a later one, so the step from 86399 to 0 at midnight ends
  // the wait too.
  while (secondsOfDay() == first) {
  }
}

std::string formatDate(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%4d-%2d-%2d", year, month, day);
  return text;
}

std::string formatTime(int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", hour, minute, second);
  return text;
}

std::string dateString() {
  const ClockReading r = clockRead(idleDate);
  return formatDate(r.year, r.month, r.day);
}

std::string timeString() {
  const ClockReading r = clockRead(idleDate);
  return formatTime(r.hour, r.minute, r.second);
}

std::int16_t dayOfMonth() {
  return static_cast<std::int16_t>(clockRead(idleDate).day);
}

std::uint32_t timeOfDaySeed() {
  const ClockReading r = clockRead(idleDate);
  // At most 8639999, reached at 23:59:59.99.
  return static_cast<std::uint32_t>(((r.hour * 60 + r.minute) * 60 + r.second) * 100 +
                                    r.hundredths);
}
