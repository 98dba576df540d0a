// The clock service's arithmetic over the local wall clock, shared by every
// real platform: a local time read from the system becomes the reading the
// game gets (ticks since midnight at 1193182/65536 a second, low 16 bits),
// and a loop gone round in vain learns how long it may sleep before the next
// tick or second it could see.
#pragma once

#include <cstdint>

#include "platform/clock_service.h"

// A local time as the system gives it.
struct LocalTime {
  int year, month, day;      // 1980.., 1..12, 1..31
  int hour, minute, second;  // 0..23, 0..59, 0..59 (a leap second counts as 59)
  std::int64_t microsecond;  // 0..999999 within the second
};

// The ticks and the second of the day at the last read of each kind.
struct WallClockMarks {
  std::int64_t lastTicks = -1;
  std::int64_t lastSecond = -1;
};

// The microseconds since local midnight.
std::int64_t microsecondOfDay(const LocalTime& time);

// The reading of the time, and whether it found something new for the kind
// of read (idle.h): a tick or second other than the last one read of that kind.
ClockReading wallClockReading(const LocalTime& time, int idleKind, WallClockMarks& marks,
                              bool& foundNew);

// How long a loop reading the kinds may sleep from the microsecond of the
// day: until the next tick boundary or change of the second it reads; -1
// when it reads neither.
std::int64_t wallClockSleepMicroseconds(std::int64_t microsecondOfDay, unsigned kindsRead);
