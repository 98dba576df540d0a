// Clock service for the window, and the idle wait that keeps the program's
// busy-poll loops cheap.
//
// The clock is the local wall clock made a reading by platform/tick_clock.h,
// read by the build's system (system/posix or system/win32), as on the
// terminal and the Windows console. The idle wait waits for SDL's events
// (SDL_WaitEventTimeout) until the next tick boundary or change of the
// second that the loop can see, or the next blink or cursor phase the window
// shows, whichever comes first; with nothing blinking and the cursor hidden,
// a prompt waits for an event alone. The events that come are taken at once
// (keys queued, a close noted), so a key waiting never wakes a loop that
// reads only the clock again and again.
#include <SDL.h>

#include <algorithm>

#include "platform/clock_service.h"
#include "platform/front/window/window.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/system/system.h"
#include "platform/tick_clock.h"

namespace {

TickClockMarks wallClock;

ClockReading readClock(unsigned idleKind, bool& foundNew) {
  windowTakeEvents();
  processPollSignals();
  windowPresent();
  return wallClockReading(systemWallTime(), idleKind, wallClock, foundNew);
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
    waitMs = (wallClockSleepMicroseconds(systemWallTime(), kindsRead) + 999) / 1000;
  }
  if (const std::int64_t phase = windowNextPhaseChangeMs(); phase >= 0) {
    const std::int64_t untilPhase = std::max<std::int64_t>(phase - SDL_GetTicks(), 0);
    waitMs = waitMs < 0 ? untilPhase : std::min(waitMs, untilPhase);
  }
  windowWaitEvents(waitMs);
}
