// Process service for the Windows console: exit codes, the console's control
// events, and the console given back on every way out.
//
// Ctrl-C is a key while the game owns the console (its input mode leaves it
// unprocessed); before and after, and Ctrl-Break always, come to the control
// handler, as do closing the window, logging off and shutting down. The
// handler runs on a thread of its own: it only sets a flag and the event
// that wakes the idle wait, and the next keyboard or clock read ends the
// program with 255 after the console is restored, as SIGINT, SIGTERM and
// SIGHUP do on a terminal. For a closing window, a log-off or a shutdown the
// system ends the process once the handler returns, so the handler waits for
// the game to end itself first (the system allows it 5 seconds). While a
// locked step of a shared file is under way (processHoldSignals) the break
// waits for the step's end, which comes well within those seconds.
//
// A crash (an access violation, a stack overflow...) and an uncaught
// exception cannot wait for a read: the program may be stuck or broken. The
// unhandled-exception filter and the terminate handler give the console back
// at once with what was prepared when it was taken (the give-back bytes and
// the modes as found), then let the process end as it would have.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/console_stream.h"
#include "platform/front/wincon/windows_console.h"
#include "platform/process.h"
#include "platform/speaker_service.h"

namespace {

struct WindowsSignals {
  volatile LONG breakRequested = 0;  // Ctrl-C, Ctrl-Break, close, log-off, shutdown
  HANDLE wake = nullptr;             // manual reset: set once a break is requested
  int holds = 0;                     // locked file steps under way: the break waits
};
WindowsSignals signals;

struct GiveBack {
  char bytes[512];
  std::size_t length = 0;
  ConsoleModes found;
  volatile LONG armed = 0;  // the game owns the console
};
GiveBack giveBack;

// What a stack overflow leaves for the filter to run on.
constexpr ULONG crashStackBytes = 64 * 1024;

void giveBackNow() {
  if (InterlockedExchange(&giveBack.armed, 0) == 0) return;
  windowsWriteAll(std::string_view(giveBack.bytes, giveBack.length));
  windowsSetModes(giveBack.found);
}

LONG WINAPI giveBackOnCrash(EXCEPTION_POINTERS*) {
  giveBackNow();
  return EXCEPTION_CONTINUE_SEARCH;  // the process ends as it would have
}

void endOnUncaughtException() {
  giveBackNow();
  std::abort();
}

BOOL WINAPI noteControlEvent(DWORD event) {
  InterlockedExchange(&signals.breakRequested, 1);
  if (signals.wake != nullptr) SetEvent(signals.wake);
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning ends the process at once: the game ends it first, and
      // the process's end ends this thread.
      Sleep(INFINITE);
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

void processStart() {
  if (signals.wake == nullptr) signals.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(noteControlEvent, TRUE);
  ULONG stackBytes = crashStackBytes;
  SetThreadStackGuarantee(&stackBytes);
  SetUnhandledExceptionFilter(giveBackOnCrash);
  std::set_terminate(endOnUncaughtException);
}

void windowsPrepareGiveBack(std::string_view bytes, const ConsoleModes& found) {
  InterlockedExchange(&giveBack.armed, 0);
  giveBack.length = std::min(bytes.size(), sizeof giveBack.bytes);
  std::memcpy(giveBack.bytes, bytes.data(), giveBack.length);
  giveBack.found = found;
  InterlockedExchange(&giveBack.armed, 1);
}

void windowsDisarmGiveBack() {
  InterlockedExchange(&giveBack.armed, 0);
}

void processExit(int code) {
  processExitWithMessage(code, {});
}

void processExitWithMessage(int code, std::string_view message) {
  windowsRestore();
  speakerClose();
  consoleStreamToOutput(message);
  std::exit(code);
}

void processBreak() {
  processExit(processBreakCode);
}

void processPollSignals() {
  if (signals.breakRequested && signals.holds == 0) processBreak();
}

void processHoldSignals() {
  ++signals.holds;
}

void processReleaseSignals() {
  if (signals.holds > 0) --signals.holds;
  processPollSignals();
}

bool windowsSignalPending() {
  return signals.breakRequested != 0 && signals.holds == 0;
}

HANDLE windowsWakeEvent() {
  return signals.wake;
}
