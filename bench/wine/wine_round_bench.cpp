// velox.exe in a round under wine, beside the floor of a Windows console
// program (bench/wine/console_floor.cpp: the game's 55 ms tick, a few cells
// a tick, a key answered with the cells of a hit), each in an 80x25
// pseudo-terminal of the test build's wine prefix, one after the other:
//
// - idle: the CPU and the wake-ups of a round with no keys, counting the
//   program, its conhost.exe and the prefix's wine server (every thread,
//   from /proc/PID/task/*/schedstat), and the bytes sent to the terminal;
// - keys: 100 hits at 10 a second, the time from a key to the first byte
//   the terminal gets after it (p50, p99), and the bytes per key.
//
// Each goal is a ratio to the floor; prints the table (goal_table.h) and
// never fails on a figure. Optional argument: the idle window in seconds (10).
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../goal_table.h"
#include "e2e/game_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int keysTyped = 100;
constexpr int keysPerSecond = 10;
constexpr int startTimeoutMs = 60000;

// CPU time and times run of every thread of the processes counted.
struct CpuReading {
  long long nanoseconds = 0;
  long long timesRun = 0;
  Clock::time_point at;
};

void addTasks(pid_t pid, CpuReading& reading) {
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream file(task.path() / "schedstat");
    long long cpu = 0, waiting = 0, runs = 0;
    if (file >> cpu >> waiting >> runs) {
      reading.nanoseconds += cpu;
      reading.timesRun += runs;
    }
  }
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The console host and the wine server of this prefix (other prefixes may
// run beside it): their environment names it.
std::vector<pid_t> prefixHelpers() {
  const std::string prefix = std::string("WINEPREFIX=") + VELOX_WINEPREFIX + '\0';
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string name = fileText(base + "/comm");
    if (!name.starts_with("conhost.exe") && !name.starts_with("wineserver")) continue;
    if (('\0' + fileText(base + "/environ")).find('\0' + prefix) == std::string::npos) continue;
    found.push_back(pid);
  }
  closedir(proc);
  return found;
}

CpuReading readCpu(pid_t program, const std::vector<pid_t>& helpers) {
  CpuReading reading;
  reading.at = Clock::now();
  addTasks(program, reading);
  for (pid_t pid : helpers) addTasks(pid, reading);
  return reading;
}

struct Figures {
  double idlePercent = -1;
  double idleWakeups = -1;
  double idleBytesPerSecond = -1;
  std::vector<double> firstByteMs;
  std::vector<double> bytesPerKey;
  std::string trouble;
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Starts `command` under wine in an 80x25 pseudo-terminal of its own folder.
bool startProgram(PtyRun& run, const std::vector<std::string>& command) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velox-wine-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  run.directory = pattern;
  const std::vector<std::string> environment = ptyEnvironment({});
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  run.started = Clock::now();
  const pid_t child = forkpty(&run.master, nullptr, nullptr, &size);
  if (child < 0) return false;
  if (child == 0) {
    ptyResetSignals();
    if (chdir(run.directory.c_str()) != 0) _exit(123);
    ptyExecGame(command, environment);
  }
  run.childPid = run.gamePid = child;
  run.vterm = vterm_new(25, 80);
  vterm_set_utf8(run.vterm, 1);
  vterm_output_set_callback(run.vterm, ptyVtermOutput, &run);
  run.screen = vterm_obtain_screen(run.vterm);
  vterm_screen_enable_altscreen(run.screen, 1);
  vterm_screen_reset(run.screen, 1);
  return true;
}

void pumpFor(PtyRun& run, int milliseconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    ptyPump(run, static_cast<int>(std::clamp<long long>(left.count(), 0, 20)));
  }
}

// Takes what has come, then whatever follows within 2 ms: the rest of one
// update.
void settle(PtyRun& run) {
  std::size_t size;
  do {
    size = run.output.size();
    ptyPump(run, 2);
  } while (run.output.size() != size);
}

void measureIdle(PtyRun& run, int seconds, Figures& figures) {
  pumpFor(run, 1000);  // the first screen's echoes over
  const std::vector<pid_t> helpers = prefixHelpers();
  const std::size_t bytesBefore = run.output.size();
  const CpuReading before = readCpu(run.gamePid, helpers);
  pumpFor(run, seconds * 1000);
  const CpuReading after = readCpu(run.gamePid, helpers);
  const double elapsed = std::chrono::duration<double>(after.at - before.at).count();
  figures.idlePercent =
      100.0 * static_cast<double>(after.nanoseconds - before.nanoseconds) / (elapsed * 1e9);
  figures.idleWakeups = static_cast<double>(after.timesRun - before.timesRun) / elapsed;
  figures.idleBytesPerSecond = static_cast<double>(run.output.size() - bytesBefore) / elapsed;
}

// Sends a key and notes the time to the first byte after it and the bytes
// of the whole answer.
void timeKey(PtyRun& run, char key, Figures& figures) {
  settle(run);
  const std::size_t before = run.output.size();
  const auto sent = Clock::now();
  ptyWriteAll(run.master, &key, 1);
  while (run.output.size() == before && millisecondsSince(sent) < 2000 && !run.outputEnded) {
    ptyPump(run, 1);
  }
  if (run.output.size() == before) return;
  figures.firstByteMs.push_back(millisecondsSince(sent));
  settle(run);
  figures.bytesPerKey.push_back(static_cast<double>(run.output.size() - before));
}

bool roundScreenShown(const PtyRun& run) {
  return ptyRowHas(run, 15, "/sec") && ptyRowHas(run, 9, "\u263A");
}

Figures measureGame(int seconds) {
  Figures figures;
  PtyRun run;
  if (!startProgram(run, ptyGameCommand({"BENCH", "-s"})) ||
      !ptyWaitFor(
          run, [&run] { return roundScreenShown(run); }, startTimeoutMs)) {
    figures.trouble = "velox.exe showed no round: " + ptyScreenText(run);
    ptyFinish(run);
    return figures;
  }
  measureIdle(run, seconds, figures);
  const auto start = Clock::now();
  for (int i = 0; i < keysTyped; ++i) {
    TypingPoint point;
    if (!waitForTypingPoint(run, point, 2000)) break;
    const auto due = start + std::chrono::milliseconds(1000 * i / keysPerSecond);
    pumpFor(run, static_cast<int>(std::max(0.0, -millisecondsSince(due))));
    timeKey(run, point.expected, figures);
    // The hit drawn whole before the next key.
    ptyWaitFor(
        run, [&] { return hitShown(run, point); }, 2000);
  }
  ptyCtrl(run, 'c');
  ptyWaitExit(run, 10000);
  ptyFinish(run);
  return figures;
}

Figures measureFloor(int seconds) {
  Figures figures;
  PtyRun run;
  std::vector<std::string> command = ptyGameCommand({});
  command.back() = VELOX_CONSOLE_FLOOR;
  if (!startProgram(run, command) ||
      !ptyWaitFor(
          run, [&run] { return ptyRowHas(run, 25, std::string(80, 'x')); }, startTimeoutMs)) {
    figures.trouble = "the floor showed no screen: " + ptyScreenText(run);
    ptyFinish(run);
    return figures;
  }
  measureIdle(run, seconds, figures);
  const auto start = Clock::now();
  for (int i = 0; i < keysTyped; ++i) {
    const auto due = start + std::chrono::milliseconds(1000 * i / keysPerSecond);
    pumpFor(run, static_cast<int>(std::max(0.0, -millisecondsSince(due))));
    timeKey(run, 'a', figures);
  }
  ptyType(run, "q");
  ptyWaitExit(run, 10000);
  ptyFinish(run);
  return figures;
}

double average(const std::vector<double>& values) {
  if (values.empty()) return -1;
  double sum = 0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 10;
  const std::string start = std::string("/bin/sh ") + VELOX_SOURCE_DIR + "/tools/wine-run.sh " +
                            VELOX_WINEPREFIX + " --start";
  if (std::system(start.c_str()) != 0) {
    std::printf("wine did not start in %s\n", VELOX_WINEPREFIX);
    return 1;
  }
  const Figures game = measureGame(seconds);
  const Figures floor = measureFloor(seconds);
  for (const Figures* figures : {&game, &floor}) {
    if (!figures->trouble.empty()) std::printf("%s\n", figures->trouble.c_str());
  }
  std::printf("velox.exe under wine in a round, %d s idle and %zu keys, beside the floor\n",
              seconds, game.firstByteMs.size());
  std::printf("idle bytes to the terminal: %.0f B/s (floor %.0f B/s)\n", game.idleBytesPerSecond,
              floor.idleBytesPerSecond);
  std::printf("key to first byte p50: %.2f ms (floor %.2f ms)\n", percentile(game.firstByteMs, 0.5),
              percentile(floor.firstByteMs, 0.5));
  goals::printHeader();
  goals::printRow({"wine: idle CPU in a round (program, conhost, server)", game.idlePercent,
                   floor.idlePercent, 1.5, "%", "%.2f"});
  goals::printRow(
      {"wine: idle wake-ups in a round", game.idleWakeups, floor.idleWakeups, 1.5, "/s", "%.0f"});
  goals::printRow({"wine: key to first byte p99", percentile(game.firstByteMs, 0.99),
                   percentile(floor.firstByteMs, 0.99), 1.5, "ms", "%.2f"});
  goals::printRow({"wine: bytes per key", average(game.bytesPerKey), average(floor.bytesPerKey), 2,
                   "B", "%.0f"});
  const std::string stop = std::string("/bin/sh ") + VELOX_SOURCE_DIR + "/tools/wine-run.sh " +
                           VELOX_WINEPREFIX + " --stop";
  return std::system(stop.c_str()) == 0 ? 0 : 1;
}
