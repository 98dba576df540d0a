// The real binary waiting for a key at the name prompt, in a pseudo-terminal:
// its start-up time to the first full screen, its CPU use while it waits
// (from /proc/PID/schedstat, in nanoseconds), what it sends meanwhile, and its
// peak memory (VmHWM). The round's figures are round_bench's. Prints the
// figures beside their goals; never fails on them. An optional argument gives the length of
// the key wait in seconds (10).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace {

constexpr int startupRuns = 20;

bool welcomeScreenShown(const PtyRun& run) {
  return ptyRowHas(run, 9, "Your Name?") && ptyRowHas(run, 15, "VELOX ver1.07h");
}

// Time on a CPU in nanoseconds, and how many times the process was put on
// one: at least once for every wake-up, more when a write to the terminal
// hands the CPU to its reader for a moment.
bool readSchedstat(pid_t pid, long long& cpuNanoseconds, long long& timesRun) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  long long waiting = 0;
  return static_cast<bool>(file >> cpuNanoseconds >> waiting >> timesRun);
}

long long readPeakMemoryKb(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

void measureStartup() {
  std::vector<double> milliseconds;
  for (int i = 0; i < startupRuns; ++i) {
    PtyRun run;
    if (!ptyStart(run, PtyOptions{})) break;
    if (ptyWaitFor(run, [&run] { return welcomeScreenShown(run); })) {
      auto elapsed = std::chrono::steady_clock::now() - run.started;
      milliseconds.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    }
    ptyFinish(run);
  }
  if (milliseconds.empty()) {
    std::printf("start-up: the welcome screen never came\n");
    return;
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf(
      "start-up to the first full screen: median %.2f ms, best %.2f ms, worst %.2f ms "
      "over %zu runs (goal: at most 5 ms)\n",
      milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back(),
      milliseconds.size());
}

void measureIdle(int seconds) {
  PtyRun run;
  if (!ptyStart(run, PtyOptions{}) ||
      !ptyWaitFor(run, [&run] { return welcomeScreenShown(run); })) {
    std::printf("idle: the welcome screen never came\n");
    ptyFinish(run);
    return;
  }
  ptyPump(run, 200);  // whatever follows the first screen
  long long cpuBefore = 0, runsBefore = 0, cpuAfter = 0, runsAfter = 0;
  std::size_t outputBefore = run.output.size();
  auto start = std::chrono::steady_clock::now();
  readSchedstat(run.gamePid, cpuBefore, runsBefore);
  while (ptyMillisecondsSince(start) < seconds * 1000LL) ptyPump(run, 100);
  readSchedstat(run.gamePid, cpuAfter, runsAfter);
  double elapsedNanoseconds =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "CPU while waiting for a key: %.4f %% of one core over %.1f s, %lld times on a CPU, "
      "%zu bytes sent (goal: at most 0.01 %%)\n",
      100.0 * static_cast<double>(cpuAfter - cpuBefore) / elapsedNanoseconds,
      elapsedNanoseconds / 1e9, runsAfter - runsBefore, run.output.size() - outputBefore);
  long long peakKb = readPeakMemoryKb(run.gamePid);
  std::printf("peak memory (VmHWM): %.2f MB (goal: at most 4 MB)\n",
              static_cast<double>(peakKb) / 1024.0);
  ptyCtrl(run, 'c');
  ptyWaitExit(run);
  ptyFinish(run);
}
}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  measureStartup();
  measureIdle(seconds);
  return 0;
}
