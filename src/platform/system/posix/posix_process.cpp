// Process service on POSIX: the signals a program must survive.
//
// Handlers only set a flag and write a byte to a pipe, which wakes the front
// end's wait at once; the next keyboard or clock read acts on the flag,
// outside the handler. SIGINT, SIGTERM and SIGHUP end the program with 255
// after the screen is given back. A signal that was ignored when the program
// started (nohup, a background job) stays ignored.
//
// Every other signal whose default ends the process (every number but those
// that are ignored, stop or continue by default), and an uncaught exception, cannot
// wait for a read: the program may be stuck or broken. Its handler
// (endAsTheSignalWould) has the front end give the screen back at once
// (frontGiveBackNow, async-signal-safe calls only), then ends the process as
// that signal would have. A whole file being written beside the one it
// replaces is removed first, so such an end leaves no temporary file.
//
// A hold (posixBlockSignals, and processHoldSignals for a locked file step)
// blocks every signal but the faults while it lasts; the audio thread blocks
// them all, so a signal sent to the process waits for the release.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "platform/files.h"
#include "platform/front/front_end.h"
#include "platform/process.h"
#include "platform/system/posix.h"
#include "platform/system/system.h"

namespace {

struct PosixSignals {
  volatile std::sig_atomic_t breakRequested = 0;  // SIGINT, SIGTERM, SIGHUP
  volatile std::sig_atomic_t stopRequested = 0;   // SIGTSTP
  volatile std::sig_atomic_t continued = 0;       // SIGCONT
  volatile std::sig_atomic_t resized = 0;         // SIGWINCH
  int wakePipe[2] = {-1, -1};
  bool stopIgnored = false;  // SIGTSTP was ignored at start: Ctrl-Z does nothing
};
PosixSignals signals;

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

// A signal whose default ends the process, caught to give the screen back
// first.
bool endsTheProcess(int number) {
  auto listed = [number](const auto& list) {
    return std::find(std::begin(list), std::end(list), number) != std::end(list);
  };
  return !listed(signalsThatDoNotEnd) && !listed(signalsHandledOtherwise);
}

// The signals held back (posixBlockSignals), and the mask found.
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
  frontGiveBackNow();
  setHandler(number, SIG_DFL, 0);
  raise(number);
  errno = savedErrno;
}

void endOnUncaughtException() {
  fileRemoveUnfinished();
  frontGiveBackNow();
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

void posixBlockSignals() {
  if (hold.depth++ > 0) return;
  sigset_t held;
  sigfillset(&held);
  for (int number : faultSignals) sigdelset(&held, number);
  pthread_sigmask(SIG_BLOCK, &held, &hold.found);
}

void posixUnblockSignals() {
  if (hold.depth == 0 || --hold.depth > 0) return;
  pthread_sigmask(SIG_SETMASK, &hold.found, nullptr);
}

void processHoldSignals() {
  posixBlockSignals();
}

void processReleaseSignals() {
  posixUnblockSignals();
  processPollSignals();
}

void processPollSignals() {
  if (hold.depth > 0) return;  // acted on at the release
  if (signals.breakRequested) processBreak();
  if (signals.continued) {
    signals.continued = 0;
    frontResume();
  }
  if (signals.stopRequested) {
    signals.stopRequested = 0;
    frontSuspend();
  }
}

// A hold keeps a break, a stop or a continue for the release, even one that
// came just before it: until then it must not end the idle wait, which would
// find it again at every turn. A resize is taken by the next present.
bool systemSignalPending() {
  if (hold.depth > 0) return signals.resized;
  return signals.breakRequested || signals.stopRequested || signals.continued || signals.resized;
}

bool posixTakeResize() {
  if (!signals.resized) return false;
  signals.resized = 0;
  return true;
}

int posixWakeFd() {
  return signals.wakePipe[0];
}

void posixDrainWake() {
  if (signals.wakePipe[0] < 0) return;
  char bytes[64];
  while (read(signals.wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void posixCatchScreenSignals(bool catching) {
  for (int number : {SIGWINCH, SIGCONT, SIGTSTP}) {
    if (number == SIGTSTP && signals.stopIgnored) continue;
    setHandler(number, catching ? noteSignal : SIG_DFL, catching ? SA_RESTART : 0);
  }
}

bool posixStopAllowed() {
  return !signals.stopIgnored;
}

void posixStopProcess() {
  // The whole process group stops, as it would for the terminal's own Ctrl-Z,
  // so a shell that started the game through make or a script sees the stop.
  setHandler(SIGTSTP, SIG_DFL, 0);
  kill(0, SIGTSTP);
  catchSignal(SIGTSTP);
  signals.stopRequested = 0;
  signals.continued = 0;  // the caller redraws anyway
}
