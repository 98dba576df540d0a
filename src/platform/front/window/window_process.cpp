// Process service for the window: exit codes, the signals, and the window's
// close, which ends the game as SIGHUP does.
//
// On a POSIX system SIGINT, SIGTERM and SIGHUP are blocked in every thread from the start and
// taken by a thread of their own (sigwait), which notes a break and wakes
// the event wait with an event of SDL's; the next keyboard or clock read acts
// on it, as it does on the window's close. A hold (a locked step of a file)
// only defers that: the step finishes, then the release acts. A signal that
// was ignored when the program started stays ignored. Every other signal
// that ends a process does so as it would: the window has nothing to give
// back that the system does not take down with it. A Windows program with
// a window and no console gets no console control events: the close is its
// one way out from outside.
//
// The last lines the program writes to the window after its screen is given
// back (the usage text, a run-time error report) stay until a key or the
// window's close, then the program ends with its code.
#include <SDL.h>
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console_stream.h"
#include "platform/front/window/window.h"
#include "platform/process.h"
#include "platform/speaker_service.h"
#include "platform/video.h"

namespace {

struct WindowSignals {
  std::atomic<bool> breakRequested{false};  // a signal, or the window closed
  bool started = false;
  int holdDepth = 0;
#ifndef _WIN32
  sigset_t caught{};
#endif
};
WindowSignals signals;

#ifndef _WIN32
void* takeSignals(void*) {
  for (;;) {
    int number = 0;
    if (sigwait(&signals.caught, &number) != 0) continue;
    signals.breakRequested = true;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);  // thread-safe; does nothing before SDL's events start
  }
  return nullptr;
}

bool isIgnored(int number) {
  struct sigaction current {};
  sigaction(number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void takeSignalsOnAThreadOfTheirOwn() {
  sigemptyset(&signals.caught);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    if (!isIgnored(number)) sigaddset(&signals.caught, number);
  }
  // Blocked before any other thread starts (SDL's, the audio's), so each
  // inherits the mask and only the signal thread takes them.
  pthread_sigmask(SIG_BLOCK, &signals.caught, nullptr);
  pthread_t thread{};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_create(&thread, &attributes, takeSignals, nullptr);
  pthread_attr_destroy(&attributes);
}
#endif

[[noreturn]] void endWith(int code, bool waitForLastLines) {
  if (waitForLastLines && windowHasLastLines()) windowWaitForKeyOrClose();
  speakerClose();
  windowClose();
  std::exit(code);
}

}  // namespace

#ifdef _WIN32
// The arguments as the system keeps them, in UTF-16, turned into UTF-8: the
// ANSI code page of main's own cannot hold every name.
std::vector<std::string> processArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(std::max(bytes, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);
    argument.resize(argument.size() - 1);  // the terminating zero
    arguments.push_back(argument);
  }
  LocalFree(wide);
  return arguments;
}
#else
std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

void processStart() {
  if (signals.started) return;
  signals.started = true;
#ifndef _WIN32
  takeSignalsOnAThreadOfTheirOwn();
#endif
}

void windowNoteClose() {
  signals.breakRequested = true;
}

bool windowBreakPending() {
  return signals.breakRequested;
}

void processExit(int code) {
  endWith(code, true);
}

// The screen is given back first, as the mode the program found: the
// message then stands at the top of a clear screen.
void processExitWithMessage(int code, std::string_view message) {
  if (videoScreenIsSet()) videoSetMode(3);
  consoleStreamToOutput(message);
  endWith(code, true);
}

void processBreak() {
  endWith(processBreakCode, false);
}

void processPollSignals() {
  if (signals.holdDepth > 0) return;  // acted on at the release
  if (signals.breakRequested) processBreak();
}

void processHoldSignals() {
  ++signals.holdDepth;
}

void processReleaseSignals() {
  if (signals.holdDepth > 0) --signals.holdDepth;
  processPollSignals();
}
