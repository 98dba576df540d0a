// The clock service of every front end, and the start of its idle wait.
//
// One source for everything: the system's local wall clock, made a reading
// by platform/tick_clock.h (ticks are the microseconds since local midnight
// times 1193182/65536 per second, low 16 bits; the time of day is the one at
// the last tick boundary). The idle wait sleeps in the front end
// (frontSleep) until the next tick boundary or change of the second that the
// loop can see, a key, or what the system wakes it for.
#include "platform/clock_service.h"
#include "platform/front/front_end.h"
#include "platform/front/key_queue.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/system/system.h"

namespace {

TickClockMarks wallClock;

// One reading, and whether it found something new for the kind of read.
ClockReading readClock(unsigned idleKind, bool& foundNew) {
  processPollSignals();
  frontPresent();
  return wallClockReading(systemWallTime(), idleKind, wallClock, foundNew);
}

}  // namespace

// After a sleep, the reading that ended it is returned at once.
ClockReading clockRead(unsigned idleKind) {
  return idleRead(idleKind, [idleKind](bool& foundNew) { return readClock(idleKind, foundNew); });
}

void idleWait(unsigned kindsRead) {
  frontPresent();
  // A key already taken ends the wait only of a loop that reads keys: one
  // that reads just the clock would never take it, and would spin.
  const bool forKeys = kindsRead & idleKey;
  if ((forKeys && keyQueueReady()) || systemSignalPending()) return;
  frontSleep(forKeys, (kindsRead & (idleTicks | idleSeconds))
                          ? wallClockSleepMicroseconds(systemWallTime(), kindsRead)
                          : -1);
}
