// The local wall clock as the game reads it (see wallclock.h).
#include "platform/wallclock.h"

#include <algorithm>

#include "platform/idle.h"

namespace {

// 1193182/65536 ticks a second is 596591 ticks in 32768 * 10^6 microseconds.
constexpr std::int64_t tickNumerator = 596591;
constexpr std::int64_t tickDenominator = 32'768'000'000;
constexpr std::int64_t microsecondsPerSecond = 1'000'000;

// Rounds down. The product stays in 64 bits: a full day gives about 5.2 * 10^16.
std::int64_t tickAt(std::int64_t microsecondOfDay) {
  return microsecondOfDay * tickNumerator / tickDenominator;
}

// The first microsecond of the day that belongs to the tick.
std::int64_t tickStart(std::int64_t tick) {
  // Rounds up, so tickAt of the result is this tick and one microsecond less is the one before:
  // tick 1 starts at 54925.4, hence 54926.
  return (tick * tickDenominator + tickNumerator - 1) / tickNumerator;
}

}  // namespace

std::int64_t microsecondOfDay(const LocalTime& time) {
  const std::int64_t secondOfDay = (time.hour * 60 + time.minute) * 60 + time.second;
  return secondOfDay * microsecondsPerSecond + time.microsecond;
}

ClockReading wallClockReading(const LocalTime& time, int idleKind, WallClockMarks& marks,
                              bool& foundNew) {
  ClockReading reading{};
  reading.year = time.year;
  reading.month = time.month;
  reading.day = time.day;
  reading.hour = time.hour;
  reading.minute = time.minute;
  reading.second = time.second;
  reading.hundredths = static_cast<int>(time.microsecond / 10'000);
  const std::int64_t now = microsecondOfDay(time);
  const std::int64_t ticks = tickAt(now);
  // 65536 ticks last just under an hour, so this value wraps during the day; the marks keep the
  // full count.
  reading.ticks = static_cast<std::uint16_t>(ticks & 0xFFFF);

  const std::int64_t second = now / microsecondsPerSecond;
  const auto kind = static_cast<unsigned>(idleKind);
  foundNew = kind == idleDate;
  // Each mark moves only on a read of its own kind, so a read for seconds does not use up a tick
  // change. Marks of -1 make the first such read new.
  if (kind & idleTicks) {
    foundNew = foundNew || ticks != marks.lastTicks;
    marks.lastTicks = ticks;
  }
  if (kind & idleSeconds) {
    foundNew = foundNew || second != marks.lastSecond;
    marks.lastSecond = second;
  }
  return reading;
}

std::int64_t wallClockSleepMicroseconds(std::int64_t now, unsigned kindsRead) {
  std::int64_t sleep = -1;
  auto atMost = [&sleep](std::int64_t microseconds) {
    // A negative value would pass for -1, no limit set yet.
    microseconds = std::max<std::int64_t>(microseconds, 0);
    sleep = sleep < 0 ? microseconds : std::min(sleep, microseconds);
  };
  if (kindsRead & idleTicks) atMost(tickStart(tickAt(now) + 1) - now);
  if (kindsRead & idleSeconds) {
    // From 1'250'000 this gives 750'000; exactly on a second, a whole second.
    atMost((now / microsecondsPerSecond + 1) * microsecondsPerSecond - now);
  }
  return sleep;
}
