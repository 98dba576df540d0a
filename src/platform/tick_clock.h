// The old machine's clock over a time of day counted in small units
// (microseconds on the terminal, nanoseconds in the simulation): the tick
// counter and the time of day that follows it.
//
// The old machine advanced its time of day by counting timer ticks, so the
// second changed only at a tick boundary: the time of day shown is the one at
// the last boundary. A sound begun at a change of the second thus begins on a
// boundary and lasts its whole ticks. Every clock implementation (the
// terminal's, the Windows console's, the simulation's) reads the clock and
// chooses its idle sleeps with these; the real ones read the local wall clock
// through the last part.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/clock_service.h"

// 1193182 / 65536 ticks a second.
constexpr std::int64_t tickClockRate = 1193182;
constexpr std::int64_t tickClockDivisor = 65536;

// The tick of the day that holds the moment `time`.
constexpr std::int64_t tickOfDay(std::int64_t time, std::int64_t unitsPerSecond) {
  return static_cast<std::int64_t>(static_cast<__int128>(time) * tickClockRate /
                                   (static_cast<__int128>(tickClockDivisor) * unitsPerSecond));
}

// The first unit of the day that belongs to the tick.
constexpr std::int64_t tickStart(std::int64_t tick, std::int64_t unitsPerSecond) {
  const __int128 scaled = static_cast<__int128>(tick) * tickClockDivisor * unitsPerSecond;
  return static_cast<std::int64_t>((scaled + tickClockRate - 1) / tickClockRate);
}

// The next tick boundary after `time`, or midnight, where the count starts
// again (the day's last tick is cut short there).
constexpr std::int64_t nextTickStart(std::int64_t time, std::int64_t unitsPerSecond) {
  return std::min(tickStart(tickOfDay(time, unitsPerSecond) + 1, unitsPerSecond),
                  86'400 * unitsPerSecond);
}

// The second of the day shown at `time`: the one its last tick boundary
// falls in.
constexpr std::int64_t secondShown(std::int64_t time, std::int64_t unitsPerSecond) {
  return tickStart(tickOfDay(time, unitsPerSecond), unitsPerSecond) / unitsPerSecond;
}

// When the second shown turns to `second`: at the first tick boundary in it.
constexpr std::int64_t secondStart(std::int64_t second, std::int64_t unitsPerSecond) {
  const std::int64_t wall = second * unitsPerSecond;
  const std::int64_t tick = tickOfDay(wall, unitsPerSecond);
  const std::int64_t start = tickStart(tick, unitsPerSecond);
  return start == wall ? start : tickStart(tick + 1, unitsPerSecond);
}

// When the second shown changes next: at the first tick boundary of the next
// second of the wall clock, or at midnight.
constexpr std::int64_t nextSecondStart(std::int64_t time, std::int64_t unitsPerSecond) {
  return std::min(secondStart(secondShown(time, unitsPerSecond) + 1, unitsPerSecond),
                  86'400 * unitsPerSecond);
}

// The clock's reading at `time` on the given date: the ticks, and the time of
// day at the last tick boundary, its hundredths included. Midnight is a
// boundary, so the last boundary lies in the same day.
constexpr ClockReading readingAt(std::int64_t time, std::int64_t unitsPerSecond, int year,
                                 int month, int day) {
  const std::int64_t tick = tickOfDay(time, unitsPerSecond);
  const std::int64_t boundary = tickStart(tick, unitsPerSecond);
  const std::int64_t second = boundary / unitsPerSecond;
  ClockReading r{};
  r.year = year;
  r.month = month;
  r.day = day;
  r.hour = static_cast<int>(second / 3600);
  r.minute = static_cast<int>(second / 60 % 60);
  r.second = static_cast<int>(second % 60);
  r.hundredths = static_cast<int>(boundary % unitsPerSecond * 100 / unitsPerSecond);
  r.ticks = static_cast<std::uint16_t>(tick & 0xFFFF);
  return r;
}

// --- The idle rule's view of the clock ---

// The tick and the second shown at the last read of each kind (idle.h).
struct TickClockMarks {
  int lastTicks = -1;
  int lastSecond = -1;
};

// Whether a read of the kind finds something new in the reading: a tick, or a
// second shown, other than the one its kind last read. Notes it for the next.
bool tickClockNoteRead(TickClockMarks& marks, const ClockReading& reading, unsigned idleKind);

// How long a loop reading the kinds may sleep from `time`: until the next tick
// boundary or change of the second shown that it reads; -1 when it reads
// neither.
std::int64_t tickClockSleep(std::int64_t time, std::int64_t unitsPerSecond, unsigned kindsRead);

// --- The local wall clock, as the real platforms read it ---

constexpr std::int64_t wallClockUnitsPerSecond = 1'000'000;  // microseconds

// A local time as the system gives it.
struct LocalTime {
  int year, month, day;      // 1980.., 1..12, 1..31
  int hour, minute, second;  // 0..23, 0..59, 0..59 (a leap second counts as 59)
  std::int64_t microsecond;  // 0..999999 within the second
};

// The microseconds since local midnight.
std::int64_t microsecondOfDay(const LocalTime& time);

// The reading of the time, and whether it found something new for the kind
// of read.
ClockReading wallClockReading(const LocalTime& time, unsigned idleKind, TickClockMarks& marks,
                              bool& foundNew);

// How long a loop reading the kinds may sleep from the local time, in
// microseconds; -1 when it reads neither ticks nor seconds.
std::int64_t wallClockSleepMicroseconds(const LocalTime& time, unsigned kindsRead);
