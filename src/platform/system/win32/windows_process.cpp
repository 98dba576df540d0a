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
// An end with a message and an exit code other than 0 in a console of the
// program's own keeps the window open until a key, so the message can be
// read.
//
// A crash (an access violation, a stack overflow...) and an uncaught
// exception cannot wait for a read: the program may be stuck or broken. The
// unhandled-exception filter and the terminate handler give the console back
// at once with what was prepared when it was taken (the give-back bytes and
// the modes as found), then let the process end as it would have.
#include <windows.h>
// after windows.h
#include <shellapi.h>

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

// A console opened for this program alone (a double-click, a shortcut)
// closes with it: the last message written there (the usage, a refusal, a
// run-time error report) stays until a key, a break or the window closed.
// Keys typed before the message do not count. A console shared with the
// shell it was started from stays open by itself.
void holdLastMessage() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  consoleStreamToOutput("\r\nPress any key to close this window.");
  FlushConsoleInputBuffer(input);
  HANDLE sources[2] = {input, signals.wake};
  const DWORD count = signals.wake != nullptr ? 2 : 1;
  for (;;) {
    if (signals.breakRequested ||
        WaitForMultipleObjects(count, sources, FALSE, INFINITE) != WAIT_OBJECT_0) {
      return;
    }
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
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
  if (code != 0 && windowsTextOnConsole()) holdLastMessage();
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

// The event stays set once a break came: a wait inside a held step would
// find it set at every turn and spin until the release, which acts on it.
HANDLE windowsWakeEvent() {
  return signals.holds == 0 ? signals.wake : nullptr;
}
