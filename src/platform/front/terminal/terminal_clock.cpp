// Clock service for the terminal, and the idle wait that keeps the program's
// busy-poll loops cheap.
//
// One source for everything: the local wall clock (CLOCK_REALTIME and
// localtime_r, which faked time from outside the process also covers), made
// a reading by platform/tick_clock.h: ticks are the microseconds since local
// midnight times 1193182/65536 per second, low 16 bits, and the time of day
// is the one at the last tick boundary. The idle wait sleeps in ppoll on
// standard input and the signal pipe until the next tick boundary or change
// of the second that the loop can see, a key, a signal, or the deadline of a
// pending Esc.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/clock_service.h"
#include "platform/front/terminal/terminal.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/tick_clock.h"

namespace {

TickClockMarks wallClock;

LocalTime readWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour,
                   local.tm_min,         std::min(local.tm_sec, 59),  // a leap second counts as :59
                   now.tv_nsec / 1000};
}

// One reading, and whether it found something new for the kind of read.
ClockReading readClock(unsigned idleKind, bool& foundNew) {
  processPollSignals();
  terminalPresent();
  return wallClockReading(readWallTime(), idleKind, wallClock, foundNew);
}

}  // namespace

// After a sleep, the reading that ended it is returned at once.
ClockReading clockRead(unsigned idleKind) {
  return idleRead(idleKind, [idleKind](bool& foundNew) { return readClock(idleKind, foundNew); });
}

void idleWait(unsigned kindsRead) {
  terminalPresent();
  // A key already decoded ends the wait only of a loop that reads keys: one
  // that reads just the clock would never take it, and would spin.
  bool forKeys = kindsRead & idleKey;
  if ((forKeys && terminalKeysReady()) || terminalSignalPending()) return;

  // -1: until a key or a signal
  std::int64_t waitMicroseconds = (kindsRead & (idleTicks | idleSeconds))
                                      ? wallClockSleepMicroseconds(readWallTime(), kindsRead)
                                      : -1;
  if (const std::int64_t deadline = forKeys ? terminalKeyDeadlineMs() : -1; deadline >= 0) {
    std::int64_t escape = std::max<std::int64_t>((deadline - terminalMonotonicMs()) * 1000, 0);
    waitMicroseconds = waitMicroseconds < 0 ? escape : std::min(waitMicroseconds, escape);
  }

  // Standard input only when the loop reads keys: a key typed during a wait
  // for the clock alone would otherwise wake it again and again.
  pollfd sources[2] = {{terminalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t count = forKeys ? 2 : 1;
  // The signal pipe wakes the wait, so no signal mask is needed: ppoll only
  // for its finer timeout. poll counts whole milliseconds, rounded up so the
  // wait never ends before the boundary it waits for.
#if VELOX_HAVE_PPOLL
  timespec timeout{static_cast<time_t>(waitMicroseconds / wallClockUnitsPerSecond),
                   static_cast<long>(waitMicroseconds % wallClockUnitsPerSecond) * 1000};
  int ready = ppoll(sources, count, waitMicroseconds < 0 ? nullptr : &timeout, nullptr);
#else
  constexpr std::int64_t longestPoll = std::numeric_limits<int>::max();
  int ready = poll(sources, count,
                   waitMicroseconds < 0
                       ? -1
                       : static_cast<int>(std::min((waitMicroseconds + 999) / 1000, longestPoll)));
#endif
  // The pipe is emptied only when a signal came (it was written to, or the
  // wait was interrupted): the common wake-up, a timeout or a key, reads
  // nothing more.
  if (ready < 0 || (ready > 0 && sources[0].revents != 0)) terminalDrainWake();
}
