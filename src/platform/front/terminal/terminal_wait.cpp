// The terminal's idle wait: ppoll on standard input and the signal pipe
// until the time the shared wait asked for (front/clock.cpp), a key, a
// signal, or the deadline of a pending Esc.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/front/front_end.h"
#include "platform/front/terminal/terminal.h"
#include "platform/system/posix.h"
#include "platform/tick_clock.h"

void frontSleep(bool forKeys, std::int64_t waitMicroseconds) {
  // -1: until a key or a signal
  if (const std::int64_t deadline = forKeys ? terminalKeyDeadlineMs() : -1; deadline >= 0) {
    std::int64_t escape = std::max<std::int64_t>((deadline - terminalMonotonicMs()) * 1000, 0);
    waitMicroseconds = waitMicroseconds < 0 ? escape : std::min(waitMicroseconds, escape);
  }

  // Standard input only when the loop reads keys: a key typed during a wait
  // for the clock alone would otherwise wake it again and again.
  pollfd sources[2] = {{posixWakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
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
  if (ready < 0 || (ready > 0 && sources[0].revents != 0)) posixDrainWake();
}
