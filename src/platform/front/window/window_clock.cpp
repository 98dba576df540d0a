// Clock service for the window, and the idle wait that keeps the program's
// busy-poll loops cheap.
//
// The clock is the local wall clock made a reading by platform/tick_clock.h,
// as on the terminal and the Windows console (POSIX's clock_gettime and
// localtime_r, or Windows' GetLocalTime). The idle wait waits for SDL's events
// (SDL_WaitEventTimeout) until the next tick boundary or change of the
// second that the loop can see, or the next blink or cursor phase the window
// shows, whichever comes first; with nothing blinking and the cursor hidden,
// a prompt waits for an event alone. The events that come are taken at once
// (keys queued, a close noted), so a key waiting never wakes a loop that
// reads only the clock again and again.
#include <SDL.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <ctime>

#include "platform/clock_service.h"
#include "platform/front/window/window.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/tick_clock.h"

namespace {

TickClockMarks wallClock;

#ifdef _WIN32
LocalTime readWallTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear,
                   now.wMonth,
                   now.wDay,
                   now.wHour,
                   now.wMinute,
                   std::min<int>(now.wSecond, 59),
                   now.wMilliseconds * std::int64_t{1000}};
}
#else
LocalTime readWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour,
                   local.tm_min,         std::min(local.tm_sec, 59),  // a leap second counts as :59
                   now.tv_nsec / 1000};
}
#endif

ClockReading readClock(unsigned idleKind, bool& foundNew) {
  windowTakeEvents();
  processPollSignals();
  windowPresent();
  return wallClockReading(readWallTime(), idleKind, wallClock, foundNew);
}

}  // namespace

ClockReading clockRead(unsigned idleKind) {
  return idleRead(idleKind, [idleKind](bool& foundNew) { return readClock(idleKind, foundNew); });
}

void idleWait(unsigned kindsRead) {
  windowPresent();
  if (((kindsRead & idleKey) && windowKeysReady()) || windowBreakPending()) return;
  // -1: until an event
  std::int64_t waitMs = -1;
  if (kindsRead & (idleTicks | idleSeconds)) {
    // SDL counts whole milliseconds: rounded up, so the wait never ends
    // before the boundary it waits for.
    waitMs = (wallClockSleepMicroseconds(readWallTime(), kindsRead) + 999) / 1000;
  }
  if (const std::int64_t phase = windowNextPhaseChangeMs(); phase >= 0) {
    const std::int64_t untilPhase = std::max<std::int64_t>(phase - SDL_GetTicks(), 0);
    waitMs = waitMs < 0 ? untilPhase : std::min(waitMs, untilPhase);
  }
  windowWaitEvents(waitMs);
}
