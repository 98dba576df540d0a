// Clock service for the terminal, and the idle wait that keeps the program's
// busy-poll loops cheap.
//
// One source for everything: the local wall clock (CLOCK_REALTIME and
// localtime_r, which faked time from outside the process also covers). Ticks
// are the microseconds since local midnight times 1193182/65536 per second,
// low 16 bits; the time of day is the one at the last tick boundary
// (platform/tick_clock.h). The idle wait sleeps in ppoll on standard input
// and the signal pipe until the next tick boundary or change of the second
// that the loop can see, a key, a signal, or the deadline of a pending Esc.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/clock_service.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/terminal/terminal.h"
#include "platform/tick_clock.h"

namespace {

constexpr std::int64_t microsecondsPerSecond = 1'000'000;

struct WallTime {
  std::tm local;
  std::int64_t microsecondOfDay;
};

struct TerminalClock {
  std::int64_t lastTicks = -1;   // at the last read of the ticks
  std::int64_t lastSecond = -1;  // at the last read of the seconds
};
TerminalClock wallClock;

WallTime readWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  WallTime time{};
  localtime_r(&now.tv_sec, &time.local);
  time.local.tm_sec = std::min(time.local.tm_sec, 59);  // a leap second counts as :59
  std::int64_t secondOfDay = (time.local.tm_hour * 60 + time.local.tm_min) * 60 + time.local.tm_sec;
  time.microsecondOfDay = secondOfDay * microsecondsPerSecond + now.tv_nsec / 1000;
  return time;
}

// One reading, and whether it found something new for the kind of read.
ClockReading readClock(unsigned idleKind, bool& foundNew) {
  processPollSignals();
  terminalPresent();
  WallTime time = readWallTime();
  const ClockReading reading =
      readingAt(time.microsecondOfDay, microsecondsPerSecond, time.local.tm_year + 1900,
                time.local.tm_mon + 1, time.local.tm_mday);
  const std::int64_t ticks = tickOfDay(time.microsecondOfDay, microsecondsPerSecond);
  const std::int64_t second = (reading.hour * 60 + reading.minute) * 60 + reading.second;

  const auto kind = static_cast<unsigned>(idleKind);
  foundNew = kind == idleDate;
  if (kind & idleTicks) {
    foundNew = foundNew || ticks != wallClock.lastTicks;
    wallClock.lastTicks = ticks;
  }
  if (kind & idleSeconds) {
    foundNew = foundNew || second != wallClock.lastSecond;
    wallClock.lastSecond = second;
  }
  return reading;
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

  std::int64_t waitMicroseconds = -1;  // -1: until a key or a signal
  auto waitAtMost = [&waitMicroseconds](std::int64_t microseconds) {
    microseconds = std::max<std::int64_t>(microseconds, 0);
    waitMicroseconds =
        waitMicroseconds < 0 ? microseconds : std::min(waitMicroseconds, microseconds);
  };
  if (kindsRead & (idleTicks | idleSeconds)) {
    std::int64_t now = readWallTime().microsecondOfDay;
    if (kindsRead & idleTicks) waitAtMost(nextTickStart(now, microsecondsPerSecond) - now);
    if (kindsRead & idleSeconds) waitAtMost(nextSecondStart(now, microsecondsPerSecond) - now);
  }
  if (forKeys && terminalKeyDeadlineMs() >= 0) {
    waitAtMost((terminalKeyDeadlineMs() - terminalMonotonicMs()) * 1000);
  }

  // Standard input only when the loop reads keys: a key typed during a wait
  // for the clock alone would otherwise wake it again and again.
  pollfd sources[2] = {{terminalWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t count = forKeys ? 2 : 1;
  // The signal pipe wakes the wait, so no signal mask is needed: ppoll only
  // for its finer timeout. poll counts whole milliseconds, rounded up so the
  // wait never ends before the boundary it waits for.
#if VELOX_HAVE_PPOLL
  timespec timeout{static_cast<time_t>(waitMicroseconds / microsecondsPerSecond),
                   static_cast<long>(waitMicroseconds % microsecondsPerSecond) * 1000};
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
