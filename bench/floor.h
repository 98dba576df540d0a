// Running the floor program (bench/floor/floor_program.cpp) in an 80x25
// pseudo-terminal beside the game: its start-up to a whole screen, and the
// time it takes to answer a key.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>

namespace floorrun {

using Clock = std::chrono::steady_clock;

// The bytes of the floor's first screen: the switch to the alternate screen,
// a clear, and 25 rows of 80 characters joined by CR LF.
constexpr std::size_t screenBytes = 8 + 3 + 4 + 25 * 80 + 24 * 2;
constexpr std::size_t updateBytes = 100;

struct Run {
  pid_t pid = -1;
  int master = -1;
  double startupMs = -1;  // from the fork to the whole first screen read
};

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads what came within timeoutMs; the number of bytes, 0 when none came.
inline std::size_t drain(int master, int timeoutMs) {
  pollfd output{master, POLLIN, 0};
  if (poll(&output, 1, timeoutMs) <= 0) return 0;
  char bytes[4096];
  const ssize_t got = read(master, bytes, sizeof bytes);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

inline void drainUntil(int master, Clock::time_point until) {
  while (Clock::now() < until) drain(master, 5);
}

inline void stop(Run& run) {
  if (run.pid > 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
  }
  if (run.master >= 0) close(run.master);
  run = Run{};
}

// Starts the floor program in mode "round" or "prompt" and waits for its
// first screen. False when it did not come within a second.
inline bool start(Run& run, const char* mode) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const auto started = Clock::now();
  run.pid = forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid < 0) return false;
  if (run.pid == 0) {
    execl(VELOX_FLOOR_PROGRAM, VELOX_FLOOR_PROGRAM, mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::size_t got = 0;
  while (got < screenBytes && millisecondsSince(started) < 1000) got += drain(run.master, 100);
  if (got < screenBytes) return false;
  run.startupMs = millisecondsSince(started);
  return true;
}

// The time from writing `bytes` to the first update read after them (the
// only read as large as an update: a tick's bytes are four, and what came
// before is read first); -1 when none came within a second.
inline double answerMs(Run& run, const char* bytes, std::size_t length) {
  while (drain(run.master, 0) > 0) {
  }  // the ticks' bytes sent since the last look
  const auto sent = Clock::now();
  if (write(run.master, bytes, length) != static_cast<ssize_t>(length)) return -1;
  while (millisecondsSince(sent) < 1000) {
    if (drain(run.master, 100) >= updateBytes) return millisecondsSince(sent);
  }
  return -1;
}

// One start-up to the first screen, in ms; -1 when it failed. The benchmarks
// take one after each start of the game, so both meet the same load.
inline double startupMs() {
  Run run;
  const double ms = start(run, "prompt") ? run.startupMs : -1;
  stop(run);
  return ms;
}

}  // namespace floorrun
