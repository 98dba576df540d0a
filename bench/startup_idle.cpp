// The real binary waiting for a key at the name prompt, in a pseudo-terminal:
// its start-up time to the first full screen, its CPU use while it waits
// (from /proc/PID/schedstat, in nanoseconds), what it sends meanwhile, and its
// peak memory (VmHWM), each beside the same figure of the floor program
// (bench/floor.h) in the same run; each goal is a ratio to that floor. The
// round's figures are round_bench's. Prints the table; never fails on a
// figure. An optional argument gives the length of the key wait in seconds
// (10).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"
#include "floor.h"
#include "goal_table.h"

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

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  std::vector<double> startupMs;
  double idlePercent = -1;
  double idleSeconds = 0;
  long long idleTimesRun = 0;
  std::size_t idleBytes = 0;
  double peakMb = -1;
};

// The floor's start-ups come one after each of the game's, so both meet the
// same load.
void measureStartup(Figures& figures, Figures& floor) {
  for (int i = 0; i < startupRuns; ++i) {
    PtyRun run;
    if (!ptyStart(run, PtyOptions{})) break;
    if (ptyWaitFor(run, [&run] { return welcomeScreenShown(run); })) {
      auto elapsed = std::chrono::steady_clock::now() - run.started;
      figures.startupMs.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    }
    ptyFinish(run);
    const double floorMs = floorrun::startupMs();
    if (floorMs >= 0) floor.startupMs.push_back(floorMs);
  }
}

// CPU of a process over `seconds` while `pump` keeps its terminal read.
template <typename Pump>
double cpuPercentOver(pid_t pid, int seconds, long long& timesRun, double& elapsedSeconds,
                      Pump pump) {
  long long cpuBefore = 0, runsBefore = 0, cpuAfter = 0, runsAfter = 0;
  const auto start = std::chrono::steady_clock::now();
  if (!readSchedstat(pid, cpuBefore, runsBefore)) return -1;
  while (ptyMillisecondsSince(start) < seconds * 1000LL) pump();
  if (!readSchedstat(pid, cpuAfter, runsAfter)) return -1;
  const double elapsedNanoseconds =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  timesRun = runsAfter - runsBefore;
  elapsedSeconds = elapsedNanoseconds / 1e9;
  return 100.0 * static_cast<double>(cpuAfter - cpuBefore) / elapsedNanoseconds;
}

void measureIdle(Figures& figures, int seconds) {
  PtyRun run;
  if (!ptyStart(run, PtyOptions{}) ||
      !ptyWaitFor(run, [&run] { return welcomeScreenShown(run); })) {
    std::printf("idle: the welcome screen never came\n");
    ptyFinish(run);
    return;
  }
  ptyPump(run, 200);  // whatever follows the first screen
  const std::size_t outputBefore = run.output.size();
  figures.idlePercent = cpuPercentOver(run.gamePid, seconds, figures.idleTimesRun,
                                       figures.idleSeconds, [&run] { ptyPump(run, 100); });
  figures.idleBytes = run.output.size() - outputBefore;
  const long long peakKb = readPeakMemoryKb(run.gamePid);
  if (peakKb >= 0) figures.peakMb = static_cast<double>(peakKb) / 1024.0;
  ptyCtrl(run, 'c');
  ptyWaitExit(run);
  ptyFinish(run);
}

// The floor: the smallest program that draws a screen and waits for a key
// (bench/floor.h), measured the same way.
void measureFloor(Figures& floor, int seconds) {
  floorrun::Run run;
  if (!floorrun::start(run, "prompt")) {
    floorrun::stop(run);
    return;
  }
  floorrun::drainUntil(run.master, floorrun::Clock::now() + std::chrono::milliseconds(200));
  floor.idlePercent = cpuPercentOver(run.pid, seconds, floor.idleTimesRun, floor.idleSeconds,
                                     [&run] { floorrun::drain(run.master, 100); });
  const long long peakKb = readPeakMemoryKb(run.pid);
  if (peakKb >= 0) floor.peakMb = static_cast<double>(peakKb) / 1024.0;
  floorrun::stop(run);
}

void printTable(const Figures& figures, const Figures& floor) {
  std::printf("name prompt, real binary in an 80x25 pty\n");
  goals::printHeader();
  const goals::Row rows[] = {
      {"start-up to the first full screen, median", median(figures.startupMs),
       median(floor.startupMs), 3, "ms", "%.3f"},
      {"CPU while waiting for a key", figures.idlePercent, floor.idlePercent, 2, "%", "%.4f"},
      {"peak memory (VmHWM)", figures.peakMb, floor.peakMb, 2, "MB", "%.2f"},
  };
  for (const goals::Row& row : rows) goals::printRow(row);
  std::printf(
      "  floors: the smallest program that takes the pty, draws a whole screen and sleeps until\n"
      "  a key, started and measured the same way\n");
  if (!figures.startupMs.empty()) {
    std::printf("  start-up: best %.2f ms, worst %.2f ms over %zu runs\n",
                *std::min_element(figures.startupMs.begin(), figures.startupMs.end()),
                *std::max_element(figures.startupMs.begin(), figures.startupMs.end()),
                figures.startupMs.size());
  }
  std::printf("  waiting for a key: %lld times on a CPU over %.1f s, %zu bytes sent; floor: %lld\n",
              figures.idleTimesRun, figures.idleSeconds, figures.idleBytes, floor.idleTimesRun);
}
}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Figures figures;
  Figures floor;
  measureStartup(figures, floor);
  measureIdle(figures, seconds);
  measureFloor(floor, seconds);
  printTable(figures, floor);
  return 0;
}
