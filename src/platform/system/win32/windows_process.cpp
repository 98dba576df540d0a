// Process service on Win32: the console's control events, the arguments,
// and the screen given back on a crash.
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
// at once (frontGiveBackNow), then let the process end as it would have.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/front/front_end.h"
#include "platform/process.h"
#include "platform/system/system.h"
#include "platform/system/win32.h"

namespace {

struct WindowsSignals {
  volatile LONG breakRequested = 0;  // Ctrl-C, Ctrl-Break, close, log-off, shutdown
  HANDLE wake = nullptr;             // manual reset: set once a break is requested
  int holds = 0;                     // locked file steps under way: the break waits
};
WindowsSignals signals;

// What a stack overflow leaves for the filter to run on.
constexpr ULONG crashStackBytes = 64 * 1024;

LONG WINAPI giveBackOnCrash(EXCEPTION_POINTERS*) {
  frontGiveBackNow();
  return EXCEPTION_CONTINUE_SEARCH;  // the process ends as it would have
}

void endOnUncaughtException() {
  frontGiveBackNow();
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

// An unpaired surrogate, which no typed name holds, becomes U+FFFD.
std::string utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), bytes, nullptr, nullptr);
  return text;
}

}  // namespace

// main's arguments come in the ANSI code page, where "José" is bytes that no
// UTF-8 decoder reads as the letters typed at the name prompt: they are
// split again from the UTF-16 command line.
std::vector<std::string> processArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(wide[i]));
  LocalFree(wide);
  return arguments;
}

void processStart() {
  if (signals.wake == nullptr) signals.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(noteControlEvent, TRUE);
  ULONG stackBytes = crashStackBytes;
  SetThreadStackGuarantee(&stackBytes);
  SetUnhandledExceptionFilter(giveBackOnCrash);
  std::set_terminate(endOnUncaughtException);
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

bool systemSignalPending() {
  return signals.breakRequested != 0 && signals.holds == 0;
}

// The event stays set once a break came: a wait inside a held step would
// find it set at every turn and spin until the release, which acts on it.
HANDLE win32WakeEvent() {
  return signals.holds == 0 ? signals.wake : nullptr;
}
