// The Windows console's idle wait: on the console's input handle and the
// control handler's event until the time the shared wait asked for
// (front/clock.cpp), a key, or a break. The system's timer runs at one
// millisecond while the game runs (timeBeginPeriod), so a wait ends on its
// tick and not up to a timer interval (15.6 ms) late.
#include <windows.h>
// after windows.h
#include <timeapi.h>

#include <algorithm>
#include <cstdint>

#include "platform/front/front_end.h"
#include "platform/front/wincon/windows_console.h"
#include "platform/system/win32.h"

namespace {

// The first wait raises the timer's resolution for the rest of the run.
void useFineTimer() {
  [[maybe_unused]] static const bool fine = [] {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return false;
    return timeBeginPeriod(std::max<UINT>(caps.wPeriodMin, 1)) == TIMERR_NOERROR;
  }();
}

}  // namespace

void frontSleep(bool forKeys, std::int64_t microseconds) {
  useFineTimer();
  // Whole milliseconds, rounded up: waking a little late finds the tick
  // there, waking early would only go round once more.
  const DWORD timeout =
      microseconds < 0 ? INFINITE : static_cast<DWORD>((microseconds + 999) / 1000);
  // The console's input only when the loop reads keys: a key typed during a
  // wait for the clock alone would otherwise wake it again and again.
  HANDLE sources[2];
  DWORD count = 0;
  if (HANDLE wake = win32WakeEvent()) sources[count++] = wake;
  if (forKeys) sources[count++] = windowsInput();
  // A loop that does not read keys reads the clock: its wait has an end.
  if (count == 0) {
    Sleep(timeout);
  } else {
    WaitForMultipleObjects(count, sources, FALSE, timeout);
  }
}
