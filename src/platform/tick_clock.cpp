// The clock's reading and idle sleeps over the tick arithmetic of
// tick_clock.h, and the local wall clock that the real platforms hand in.
#include "platform/tick_clock.h"

#include "platform/idle.h"

// Each kind has its own mark, so a read of one kind never uses up news the other has yet to see.
// Marks start at -1, so a kind's first read is new.
bool tickClockNoteRead(TickClockMarks& marks, const ClockReading& reading, unsigned idleKind) {
  bool foundNew = false;
  if (idleKind & idleTicks) {
    // Compared for difference, not order: the 16-bit count wraps and midnight restarts it.
    foundNew = foundNew || reading.ticks != marks.lastTicks;
    marks.lastTicks = reading.ticks;
  }
  if (idleKind & idleSeconds) {
    const int second = (reading.hour * 60 + reading.minute) * 60 + reading.second;
    foundNew = foundNew || second != marks.lastSecond;
    marks.lastSecond = second;
  }
  return foundNew;
}

std::int64_t tickClockSleep(std::int64_t time, std::int64_t unitsPerSecond, unsigned kindsRead) {
  std::int64_t sleep = -1;
  // The first wait replaces the -1, a later one can only shorten it: from midnight in
  // microseconds, 54926 to the tick and 1043583 to the second give 54926.
  auto atMost = [&sleep](std::int64_t units) {
    // A time past the day's end gives a negative wait, which would pass for "none yet".
    units = std::max<std::int64_t>(units, 0);
    sleep = sleep < 0 ? units : std::min(sleep, units);
  };
  if (kindsRead & idleTicks) atMost(nextTickStart(time, unitsPerSecond) - time);
  if (kindsRead & idleSeconds) atMost(nextSecondStart(time, unitsPerSecond) - time);
  return sleep;
}

std::int64_t microsecondOfDay(const LocalTime& time) {
  // At most 86399; the 64-bit type keeps the product below from overflowing.
  const std::int64_t secondOfDay = (time.hour * 60 + time.minute) * 60 + time.second;
  return secondOfDay * wallClockUnitsPerSecond + time.microsecond;
}

ClockReading wallClockReading(const LocalTime& time, unsigned idleKind, TickClockMarks& marks,
                              bool& foundNew) {
  // At 00:00:01.000000 the last boundary is 988658, so the reading still shows second 0.
  const ClockReading reading =
      readingAt(microsecondOfDay(time), wallClockUnitsPerSecond, time.year, time.month, time.day);
  foundNew = tickClockNoteRead(marks, reading, idleKind);
  return reading;
}

std::int64_t wallClockSleepMicroseconds(const LocalTime& time, unsigned kindsRead) {
  return tickClockSleep(microsecondOfDay(time), wallClockUnitsPerSecond, kindsRead);
}
