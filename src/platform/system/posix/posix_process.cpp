// Process service for the terminal: exit codes, and the signals a terminal
// program must survive.
//
// Handlers only set a flag and write a byte to a pipe, which wakes the idle
// wait (idleWait) at once; the next keyboard or clock read acts on the flag, outside the
// handler. SIGINT, SIGTERM and SIGHUP end the program with 255 after the
// terminal is restored. A signal that was ignored when the program started
// (nohup, a background job) stays ignored.
//
// Every other signal whose default ends the process (every number but those
// that are ignored, stop or continue by default), and an uncaught exception, cannot
// wait for a read: the program may be stuck or broken. Its handler
// (endAsTheSignalWould, giveBackNow) gives the terminal back at once with
// what terminalPrepareGiveBack was given before the first change to the
// terminal (the give-back bytes and the modes as found, written with
// async-signal-safe calls only), then ends the process as that signal would
// have. A whole file being written beside the one it replaces is removed
// first, so such an end leaves no temporary file.
//
// A hold (terminalBlockSignals, and processHoldSignals for a locked file
// step) blocks every signal but the faults while it lasts; the audio thread
// blocks them all, so a signal sent to the process waits for the release.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/console_stream.h"
#include "platform/files.h"
#include "platform/front/terminal/terminal.h"
#include "platform/process.h"
#include "platform/speaker_service.h"

namespace {

struct TerminalSignals {
  volatile std::sig_atomic_t breakRequested = 0;  // SIGINT, SIGTERM, SIGHUP
  volatile std::sig_atomic_t stopRequested = 0;   // SIGTSTP
  volatile std::sig_atomic_t continued = 0;       // SIGCONT
  volatile std::sig_atomic_t resized = 0;         // SIGWINCH
  int wakePipe[2] = {-1, -1};
  bool stopIgnored = false;  // SIGTSTP was ignored at start: Ctrl-Z does nothing
};
TerminalSignals signals;

// The signals whose default is not to end the process: it ignores them, stops
// or goes on. Every other signal number ends it, the real-time ones and
// those of one system alone (SIGSTKFLT, SIGPWR, SIGEMT ...) among them.
// SIGIO ends it where it is SIGPOLL (Linux, System V); the BSDs ignore it.
constexpr int signalsThatDoNotEnd[] = {
    SIGCHLD,  SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH,
#ifdef SIGINFO
    SIGINFO,
#endif
#ifdef SIGTHR
    SIGTHR,
#endif
#ifdef SIGLIBRT
    SIGLIBRT,
#endif
#if defined(SIGIO) && (!defined(SIGPOLL) || SIGIO != SIGPOLL)
    SIGIO,
#endif
};

// Handled otherwise: the breaks only set a flag, SIGXFSZ is ignored so a
// write past the size limit fails, and SIGKILL cannot be caught.
constexpr int signalsHandledOtherwise[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGKILL};

#ifdef NSIG
constexpr int signalLimit = NSIG;
#else
constexpr int signalLimit = 65;
#endif

// A signal whose default ends the process, caught to give the terminal back
// first.
bool endsTheProcess(int number) {
  auto listed = [number](const auto& list) {
    return std::find(std::begin(list), std::end(list), number) != std::end(list);
  };
  return !listed(signalsThatDoNotEnd) && !listed(signalsHandledOtherwise);
}

struct GiveBack {
  char bytes[512];
  std::size_t length = 0;
  termios found{};
  volatile std::sig_atomic_t armed = 0;  // the game owns the terminal
  char logPath[4096] = {};               // standard error's log, "" for none
};
GiveBack giveBack;

// The signals held back (terminalBlockSignals), and the mask found.
struct SignalHold {
  int depth = 0;
  sigset_t found{};
};
SignalHold hold;

// The faults of the program's own: blocked, they would end it without the
// give-back.
constexpr int faultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char handlerStack[64 * 1024];

// terminalWriteAll calls write alone, which a handler may.
void giveBackNow() {
  if (!giveBack.armed) return;
  giveBack.armed = 0;
  terminalWriteAll(std::string_view(giveBack.bytes, giveBack.length));
  tcsetattr(STDOUT_FILENO, TCSANOW, &giveBack.found);
  terminalRemoveEmptyLog();
}

void setHandler(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

// The signal is blocked while its handler runs: raised again with its
// default action, it ends the process as soon as the handler returns (a
// fault, by coming again).
void endAsTheSignalWould(int number) {
  int savedErrno = errno;
  fileRemoveUnfinished();
  giveBackNow();
  setHandler(number, SIG_DFL, 0);
  raise(number);
  errno = savedErrno;
}

void endOnUncaughtException() {
  fileRemoveUnfinished();
  giveBackNow();
  std::abort();
}

void noteSignal(int number) {
  int savedErrno = errno;
  switch (number) {
    case SIGTSTP:
      signals.stopRequested = 1;
      break;
    case SIGCONT:
      signals.continued = 1;
      break;
    case SIGWINCH:
      signals.resized = 1;
      break;
    default:
      signals.breakRequested = 1;
      break;
  }
  if (signals.wakePipe[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t written = write(signals.wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

bool isIgnored(int number) {
  struct sigaction current {};
  sigaction(number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// SA_RESTART keeps file and terminal writes from failing with EINTR; poll is
// interrupted all the same, and the pipe wakes it anyway.
void catchSignal(int number) {
  setHandler(number, noteSignal, SA_RESTART);
}

// Both ends never block and are not passed on to programs started later.
bool openWakePipe(int (&ends)[2]) {
#if VELOX_HAVE_PIPE2
  return pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0;
#else
  if (pipe(ends) != 0) return false;
  for (int end : ends) {
    if (fcntl(end, F_SETFL, O_NONBLOCK) != 0 || fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
      close(ends[0]);
      close(ends[1]);
      return false;
    }
  }
  return true;
#endif
}

}  // namespace

// main's own arguments: the terminal's locale gives them as typed.
std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void processStart() {
  if (signals.wakePipe[0] < 0 && !openWakePipe(signals.wakePipe)) {
    signals.wakePipe[0] = signals.wakePipe[1] = -1;
  }
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    if (!isIgnored(number)) catchSignal(number);
  }
  signals.stopIgnored = isIgnored(SIGTSTP);

  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  sigaltstack(&stack, nullptr);
  setHandler(SIGXFSZ, SIG_IGN, 0);  // a write past the file size limit fails (EFBIG) instead
  // A number the system keeps for itself (glibc's first real-time signals)
  // refuses the handler, and one it does not have is not sent.
  for (int number = 1; number < signalLimit; ++number) {
    if (endsTheProcess(number) && !isIgnored(number)) {
      setHandler(number, endAsTheSignalWould, SA_ONSTACK);
    }
  }
  std::set_terminate(endOnUncaughtException);
}

void terminalNoteLog(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= sizeof giveBack.logPath) return;  // kept: too long to remove safely
  std::memcpy(giveBack.logPath, path, length + 1);
}

void terminalRemoveEmptyLog() {
  if (giveBack.logPath[0] == 0) return;
  struct stat log {
  }, named{};
  if (fstat(STDERR_FILENO, &log) == 0 && S_ISREG(log.st_mode) && log.st_size == 0 &&
      lstat(giveBack.logPath, &named) == 0 && named.st_dev == log.st_dev &&
      named.st_ino == log.st_ino) {
    unlink(giveBack.logPath);
  }
  giveBack.logPath[0] = 0;
}

void terminalPrepareGiveBack(std::string_view bytes, const termios& found) {
  giveBack.armed = 0;
  giveBack.length = std::min(bytes.size(), sizeof giveBack.bytes);
  std::memcpy(giveBack.bytes, bytes.data(), giveBack.length);
  giveBack.found = found;
  giveBack.armed = 1;
}

void terminalDisarmGiveBack() {
  giveBack.armed = 0;
}

void terminalBlockSignals() {
  if (hold.depth++ > 0) return;
  sigset_t held;
  sigfillset(&held);
  for (int number : faultSignals) sigdelset(&held, number);
  pthread_sigmask(SIG_BLOCK, &held, &hold.found);
}

void terminalUnblockSignals() {
  if (hold.depth == 0 || --hold.depth > 0) return;
  pthread_sigmask(SIG_SETMASK, &hold.found, nullptr);
}

void processHoldSignals() {
  terminalBlockSignals();
}

void processReleaseSignals() {
  terminalUnblockSignals();
  processPollSignals();
}

void processExit(int code) {
  processExitWithMessage(code, {});
}

void processExitWithMessage(int code, std::string_view message) {
  terminalRestore();
  speakerClose();
  consoleStreamToOutput(message);
  std::exit(code);
}

void processBreak() {
  processExit(processBreakCode);
}

void processPollSignals() {
  if (hold.depth > 0) return;  // acted on at the release
  if (signals.breakRequested) processBreak();
  if (signals.continued) {
    signals.continued = 0;
    terminalResume();
  }
  if (signals.stopRequested) {
    signals.stopRequested = 0;
    terminalSuspend();
  }
}

// A hold keeps a break, a stop or a continue for the release, even one that
// came just before it: until then it must not end the idle wait, which would
// find it again at every turn. A resize is taken by the next present.
bool terminalSignalPending() {
  if (hold.depth > 0) return signals.resized;
  return signals.breakRequested || signals.stopRequested || signals.continued || signals.resized;
}

bool terminalTakeResize() {
  if (!signals.resized) return false;
  signals.resized = 0;
  return true;
}

int terminalWakeFd() {
  return signals.wakePipe[0];
}

void terminalDrainWake() {
  if (signals.wakePipe[0] < 0) return;
  char bytes[64];
  while (read(signals.wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void terminalCatchScreenSignals(bool catching) {
  for (int number : {SIGWINCH, SIGCONT, SIGTSTP}) {
    if (number == SIGTSTP && signals.stopIgnored) continue;
    setHandler(number, catching ? noteSignal : SIG_DFL, catching ? SA_RESTART : 0);
  }
}

bool terminalStopAllowed() {
  return !signals.stopIgnored;
}

void terminalStopProcess() {
  // The whole process group stops, as it would for the terminal's own Ctrl-Z,
  // so a shell that started the game through make or a script sees the stop.
  setHandler(SIGTSTP, SIG_DFL, 0);
  kill(0, SIGTSTP);
  catchSignal(SIGTSTP);
  signals.stopRequested = 0;
  signals.continued = 0;  // the caller redraws anyway
}
