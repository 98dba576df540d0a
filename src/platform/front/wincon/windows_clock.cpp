// Clock service for the Windows console, and the idle wait that keeps the
// program's busy-poll loops cheap.
//
// One source for everything: the local wall clock (GetLocalTime, which faked
// time from outside the process also covers under wine), made a reading by
// platform/tick_clock.h: the ticks as on Linux, and the time of day the one
// at the last tick boundary. The idle wait sleeps on the console's input handle
// and the control handler's event until the next tick boundary or change of
// the second that the loop can see, a key, or a break. The system's timer
// runs at one millisecond while the game runs (timeBeginPeriod), so a wait
// ends on its tick and not up to a timer interval (15.6 ms) late.
#include <windows.h>
// after windows.h
#include <timeapi.h>

#include "platform/clock_service.h"
#include "platform/front/wincon/windows_console.h"
#include "platform/idle.h"
#include "platform/process.h"
#include "platform/tick_clock.h"

namespace {

TickClockMarks wallClock;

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

// One reading, and whether it found something new for the kind of read.
ClockReading readClock(unsigned idleKind, bool& foundNew) {
  processPollSignals();
  windowsPresent();
  return wallClockReading(readWallTime(), idleKind, wallClock, foundNew);
}

// The first wait raises the timer's resolution for the rest of the run.
void useFineTimer() {
  [[maybe_unused]] static const bool fine = [] {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    return timeBeginPeriod(std::max<UINT>(caps.wPeriodMin, 1)) == TIMERR_NOERROR;
  }();
}

}  // namespace

// After a sleep, the reading that ended it is returned at once.
ClockReading clockRead(unsigned idleKind) {
  return idleRead(idleKind, [idleKind](bool& foundNew) { return readClock(idleKind, foundNew); });
}

void idleWait(unsigned kindsRead) {
  windowsPresent();
  // A key already read ends the wait only of a loop that reads keys: one
  // that reads just the clock would never take it, and would spin.
  const bool forKeys = kindsRead & idleKey;
  if ((forKeys && windowsKeysReady()) || windowsSignalPending()) return;
  useFineTimer();

  const std::int64_t microseconds = (kindsRead & (idleTicks | idleSeconds))
                                        ? wallClockSleepMicroseconds(readWallTime(), kindsRead)
                                        : -1;
  // Whole milliseconds, rounded up: waking a little late finds the tick
  // there, waking early would only go round once more.
  const DWORD timeout =
      microseconds < 0 ? INFINITE : static_cast<DWORD>((microseconds + 999) / 1000);
  // The console's input only when the loop reads keys: a key typed during a
  // wait for the clock alone would otherwise wake it again and again.
  HANDLE sources[2];
  DWORD count = 0;
  if (HANDLE wake = windowsWakeEvent()) sources[count++] = wake;
  if (forKeys) sources[count++] = windowsInput();
  // A loop that does not read keys reads the clock: its wait has an end.
  if (count == 0) {
    Sleep(timeout);
  } else {
    WaitForMultipleObjects(count, sources, FALSE, timeout);
  }
}
