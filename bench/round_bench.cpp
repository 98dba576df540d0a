// The real binary in a round, in a pseudo-terminal at real speed: the time
// from a keystroke to the updated screen, the CPU a round takes with no keys
// and with 10 keys a second (from /proc/PID/task/*/schedstat, in
// nanoseconds), and with sound on and keys in bursts (a miss and a hit in
// one write, twice a second), the bytes sent to the terminal per hit, the
// time from a lone Esc to the end of play, whether a cursor or function key
// or Alt-x is ever taken for Esc (on a terminal without an unambiguous
// keyboard mode and on one with the keyboard enhancement protocol), and the
// time from start to the first round screen. The game starts with a name on
// the command line and -s (but for the sound figure), so the round starts
// without any prompt. Beside them, the machine's floor in the same run: the
// smallest program that does the same work (bench/floor/floor_program.cpp:
// a raw pty, a wake-up at every tick with a few bytes out, a key answered
// with an update of the size the game sends, a lone Esc after its 25 ms),
// running beside the game and given each key right after it. Each goal is a
// ratio to its floor; prints them as a table (goal_table.h) and never fails
// on a figure.
//
// Optional argument: the length in seconds of each CPU window (12). A round
// is 60 s, so the two windows and the latency run share one round.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "e2e/game_driver.h"
#include "floor.h"
#include "goal_table.h"

namespace {

constexpr int startupRuns = 20;
constexpr int burstKeys = 300;  // typed at 20 a second, for the latency figures
constexpr int escSamples = 3;   // one per round: the later rounds start with Y
constexpr const char* playerName = "BENCH";

using floorrun::Clock;
using floorrun::millisecondsSince;

// CPU time of every thread of the process, and how often they were run.
struct CpuReading {
  long long nanoseconds = 0;
  long long timesRun = 0;
  Clock::time_point at;
};

CpuReading readCpu(pid_t pid) {
  CpuReading reading;
  reading.at = Clock::now();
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
  return reading;
}

struct CpuFigure {
  double percent = -1;
  double seconds = 0;
  double wakeupsPerSecond = 0;
  double bytesPerSecond = 0;
};

CpuFigure cpuBetween(const CpuReading& before, const CpuReading& after, std::size_t bytes) {
  CpuFigure figure;
  figure.seconds = std::chrono::duration<double>(after.at - before.at).count();
  if (figure.seconds <= 0) return figure;
  figure.percent =
      100.0 * static_cast<double>(after.nanoseconds - before.nanoseconds) / (figure.seconds * 1e9);
  figure.wakeupsPerSecond = static_cast<double>(after.timesRun - before.timesRun) / figure.seconds;
  figure.bytesPerSecond = static_cast<double>(bytes) / figure.seconds;
  return figure;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double mean(const std::vector<double>& values) {
  if (values.empty()) return -1;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Takes what has come, and then whatever follows within a millisecond: the
// rest of one screen update.
void settle(PtyRun& run) {
  std::size_t size;
  do {
    size = run.output.size();
    ptyPump(run, 1);
  } while (run.output.size() != size);
}

// Like ptyWaitFor, and arrived is when the bytes that made the predicate
// hold were read from the terminal, before the screen took them in: the
// time the game's update took to reach the terminal; firstArrived is when
// the first bytes after the call came.
bool waitTimed(PtyRun& run, const std::function<bool()>& predicate, int timeoutMs,
               Clock::time_point& arrived, Clock::time_point& firstArrived) {
  bool first = true;
  const auto start = Clock::now();
  char bytes[8192];
  while (!predicate()) {
    if (run.outputEnded || millisecondsSince(start) > timeoutMs) return false;
    pollfd master{run.master, POLLIN, 0};
    if (poll(&master, 1, 20) <= 0) continue;
    const ssize_t got = read(run.master, bytes, sizeof bytes);
    arrived = Clock::now();
    if (first) firstArrived = arrived;
    first = false;
    if (got <= 0) {
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      run.outputEnded = true;
      return false;
    }
    run.output.append(bytes, static_cast<std::size_t>(got));
    ptyWatchKeyboard(run);
    vterm_input_write(run.vterm, bytes, static_cast<std::size_t>(got));
  }
  return true;
}

// The floor: the same work done by the smallest program (bench/floor.h). It
// runs beside the game through the round's measurements and takes each key,
// burst and Esc right after the game has answered its own, so both meet the
// same load; its CPU is read over the same windows.
struct Floor {
  floorrun::Run run;
  bool running = false;
  CpuFigure idle;
  CpuFigure typing;
  CpuFigure bursts;
  std::vector<double> keyLatencyMs;
  std::vector<double> escMs;
  std::vector<double> keyOnceMs;  // keys one at a time, as many as the Esc samples
};
Floor besideFloor;

// The floor answers the same keys; its time goes into `samples`.
void floorAnswers(const char* keys, std::size_t length, std::vector<double>& samples) {
  if (!besideFloor.running) return;
  const double ms = floorrun::answerMs(besideFloor.run, keys, length);
  if (ms >= 0) samples.push_back(ms);
}

CpuReading readFloorCpu() {
  return besideFloor.running ? readCpu(besideFloor.run.pid) : CpuReading{};
}

// The floor's CPU over a window, when it ran through it.
void noteFloorCpu(CpuFigure& figure, const CpuReading& before) {
  if (besideFloor.running) figure = cpuBetween(before, readFloorCpu(), 0);
}

// Keeps the screen current until the given moment, and takes what the floor
// sends meanwhile.
void pumpUntil(PtyRun& run, Clock::time_point until) {
  while (Clock::now() < until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    ptyPump(run, static_cast<int>(std::clamp<long long>(left.count(), 0, 20)));
    while (besideFloor.running && floorrun::drain(besideFloor.run.master, 0) > 0) {
    }
  }
}

struct Figures {
  std::vector<double> startupMs;
  std::vector<double> floorStartupMs;  // the floor's, one after each of the game's
  CpuFigure idle;
  CpuFigure typing;
  CpuFigure soundBursts;
  std::vector<double> keyLatencyMs;
  std::vector<double> firstByteMs;  // to the first bytes of the update
  std::vector<double> bytesPerHit;
  std::vector<double> escMs;
  std::string notEsc;  // what Up, F1 and Alt-x did
  bool notEscHeld = true;
  std::string trouble;  // why a figure is missing
};

bool roundScreenShown(const PtyRun& run) {
  return ptyRowHas(run, 15, "/sec") && ptyRowHas(run, 9, "\u263A");
}

void measureStartup(Figures& figures) {
  for (int i = 0; i < startupRuns; ++i) {
    PtyRun run;
    PtyOptions options;
    options.arguments = {playerName, "-s"};
    if (!ptyStart(run, options)) break;
    if (ptyWaitFor(run, [&run] { return roundScreenShown(run); })) {
      figures.startupMs.push_back(millisecondsSince(run.started));
    }
    ptyFinish(run);
    const double floorMs = floorrun::startupMs();
    if (floorMs >= 0) figures.floorStartupMs.push_back(floorMs);
  }
}

// One expected key typed at the mark, straight to the terminal as a typist's
// byte; the latency and the bytes of its update are noted. False when the
// round no longer takes keys.
bool typeOneHit(PtyRun& run, Figures& figures) {
  TypingPoint point;
  if (!waitForTypingPoint(run, point, 2000)) return false;
  ptyPump(run, 0);  // nothing older left in the way
  const std::size_t before = run.output.size();
  const auto sent = Clock::now();
  ptyWriteAll(run.master, &point.expected, 1);
  Clock::time_point arrived, firstArrived;
  if (!waitTimed(
          run, [&] { return hitShown(run, point); }, 2000, arrived, firstArrived)) {
    return false;
  }
  auto ms = [sent](Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at - sent).count();
  };
  figures.keyLatencyMs.push_back(ms(arrived));
  figures.firstByteMs.push_back(ms(firstArrived));
  settle(run);
  figures.bytesPerHit.push_back(static_cast<double>(run.output.size() - before));
  floorAnswers("a", 1, besideFloor.keyLatencyMs);
  return true;
}

bool typeAtRate(PtyRun& run, Figures& figures, int keys, int perSecond) {
  const auto start = Clock::now();
  for (int i = 0; i < keys; ++i) {
    pumpUntil(run, start + std::chrono::microseconds(1'000'000LL * i / perSecond));
    if (!typeOneHit(run, figures)) return false;
  }
  return true;
}

// Up, F1 and Alt-x each come as 0 and a scan code: a hit or a miss, and the
// round goes on.
void tryKeysThatAreNotEsc(PtyRun& run, Figures& figures) {
  struct Key {
    const char* name;
    VTermKey key;
    std::uint32_t character;
  };
  const Key keys[] = {{"Up", VTERM_KEY_UP, 0},
                      {"F1", static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)), 0},
                      {"Alt-x", VTERM_KEY_NONE, 'x'}};
  for (const Key& key : keys) {
    TypingPoint point;
    if (!waitForTypingPoint(run, point, 2000)) {
      figures.notEscHeld = false;
      figures.notEsc += std::string(key.name) + ": no line to type ";
      return;
    }
    const auto sent = Clock::now();
    if (key.character != 0) {
      ptyAlt(run, static_cast<char>(key.character));
    } else {
      ptyKey(run, key.key);
    }
    const KeyEffect effect = waitForKeyEffect(run, point, 1000);
    char text[80];
    if (effect == KeyEffect::none) {
      figures.notEscHeld = false;
      std::snprintf(text, sizeof text, "%s: %s ", key.name,
                    ptyRowHas(run, 14, "***.**") ? "ended the round" : "no effect");
      figures.notEsc += text;
      return;
    }
    std::snprintf(text, sizeof text, "%s %s %.2f ms, ", key.name,
                  effect == KeyEffect::hit ? "hit" : "miss", millisecondsSince(sent));
    figures.notEsc += text;
  }
  // The round still takes keys.
  const std::size_t hitsBefore = figures.keyLatencyMs.size();
  if (!typeOneHit(run, figures) || figures.keyLatencyMs.size() != hitsBefore + 1) {
    figures.notEscHeld = false;
  }
  figures.notEsc += figures.notEscHeld ? "round goes on" : "round stopped";
}

int dayOfMonthNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}

// A lone Esc, timed to "***.**" over the lap time: the first thing the end
// of play draws. The score is kept off the day's bonus rule first, so no
// bonus pass comes between.
// The floor then answers `floorKey`, its time going into `floorSamples`.
bool measureEsc(PtyRun& run, Figures& figures, const char* floorKey,
                std::vector<double>& floorSamples) {
  TypingPoint point;
  if (!waitForTypingPoint(run, point, 8000)) return false;
  const int score = point.counters.hits - point.counters.misses;
  if (score >= 100 && score % 10 == dayOfMonthNow() % 10 && !typeOneHit(run, figures)) {
    return false;
  }
  ptyPump(run, 0);
  const auto sent = Clock::now();
  ptyKey(run, VTERM_KEY_ESCAPE);
  if (!ptyWaitFor(
          run, [&run] { return ptyRowHas(run, 14, "***.**"); }, 2000))
    return false;
  figures.escMs.push_back(millisecondsSince(sent));
  floorAnswers(floorKey, 1, floorSamples);
  return ptyWaitFor(
      run, [&run] { return ptyRowHas(run, 13, "Try again? (Y/N)"); }, 8000);
}

// Sound on, and each burst a miss and the expected key in one write: the
// miss beep's wait runs while the next key is ready.
void measureSoundBursts(Figures& figures, int windowSeconds) {
  PtyRun run;
  PtyOptions options;
  options.arguments = {playerName};
  TypingPoint point;
  if (!ptyStart(run, options) || !waitForTypingPoint(run, point, 10000)) {
    figures.trouble += " the sound round never showed a line;";
    ptyFinish(run);
    return;
  }
  settle(run);
  const CpuReading floorBefore = readFloorCpu();
  const CpuReading before = readCpu(run.gamePid);
  const std::size_t bytesBefore = run.output.size();
  std::vector<double> floorBursts;
  for (int burst = 0; burst < windowSeconds * 2; ++burst) {
    pumpUntil(run, before.at + std::chrono::milliseconds(500 * burst));
    if (!waitForTypingPoint(run, point, 2000)) break;
    const char keys[2] = {'#', point.expected};
    ptyWriteAll(run.master, keys, 2);
    floorAnswers("#a", 2, floorBursts);
  }
  pumpUntil(run, before.at + std::chrono::seconds(windowSeconds));
  figures.soundBursts = cpuBetween(before, readCpu(run.gamePid), run.output.size() - bytesBefore);
  noteFloorCpu(besideFloor.bursts, floorBefore);
  ptyFinish(run);
}

// Only the keys that are not Esc and the lone Esc, on a terminal with the
// given keyboard mode.
void measureEscOn(Figures& figures, PtyKeyboard keyboard) {
  PtyRun run;
  PtyOptions options;
  options.arguments = {playerName, "-s"};
  options.keyboard = keyboard;
  TypingPoint point;
  if (!ptyStart(run, options) || !waitForTypingPoint(run, point, 10000)) {
    figures.trouble = "the round never showed a line";
    ptyFinish(run);
    return;
  }
  tryKeysThatAreNotEsc(run, figures);
  for (int sample = 0; sample < escSamples; ++sample) {
    if (sample > 0) ptyType(run, "y");
    if (!measureEsc(run, figures, "a", besideFloor.keyOnceMs)) {
      figures.trouble = "Esc did not end the round";
      break;
    }
  }
  ptyFinish(run);
}

void measureRound(Figures& figures, int windowSeconds) {
  PtyRun run;
  PtyOptions options;
  options.arguments = {playerName, "-s"};
  TypingPoint point;
  if (!ptyStart(run, options) || !waitForTypingPoint(run, point, 10000)) {
    figures.trouble = "the round never showed a line";
    ptyFinish(run);
    return;
  }
  settle(run);

  CpuReading floorBefore = readFloorCpu();
  CpuReading before = readCpu(run.gamePid);
  std::size_t bytesBefore = run.output.size();
  pumpUntil(run, Clock::now() + std::chrono::seconds(windowSeconds));
  CpuReading after = readCpu(run.gamePid);
  figures.idle = cpuBetween(before, after, run.output.size() - bytesBefore);
  noteFloorCpu(besideFloor.idle, floorBefore);

  floorBefore = readFloorCpu();
  before = readCpu(run.gamePid);
  bytesBefore = run.output.size();
  bool typing = typeAtRate(run, figures, windowSeconds * 10, 10);
  pumpUntil(run, before.at + std::chrono::seconds(windowSeconds));
  after = readCpu(run.gamePid);
  figures.typing = cpuBetween(before, after, run.output.size() - bytesBefore);
  noteFloorCpu(besideFloor.typing, floorBefore);

  if (typing) typing = typeAtRate(run, figures, burstKeys, 20);
  if (!typing) figures.trouble = "a key was not answered";
  if (typing) tryKeysThatAreNotEsc(run, figures);

  for (int sample = 0; typing && sample < escSamples; ++sample) {
    if (sample > 0) ptyType(run, "y");
    if (!measureEsc(run, figures, "\x1b", besideFloor.escMs)) {
      figures.trouble = "Esc did not end the round";
      break;
    }
  }
  if (ptyRowHas(run, 13, "Try again? (Y/N)")) {
    ptyType(run, "n");
    if (ptyWaitFor(run, [&run] { return ptyRowHas(run, 1, "VELOX RANKING"); })) {
      ptyType(run, " ");
      ptyWaitExit(run);
    }
  }
  ptyFinish(run);
}

double worst(const std::vector<double>& values) {
  return values.empty() ? -1 : percentile(values, 1.0);
}

void printTable(const Figures& figures, const Figures& enhanced, int windowSeconds) {
  const Floor& floor = besideFloor;
  const std::string window = " (" + std::to_string(windowSeconds) + " s)";
  std::printf(
      "round, real binary in an 80x25 pty at real speed (name and -s on the command line)\n");
  goals::printHeader();
  const goals::Row rows[] = {
      {"keystroke to updated screen, median", percentile(figures.keyLatencyMs, 0.5),
       percentile(floor.keyLatencyMs, 0.5), 2, "ms", "%.3f"},
      {"keystroke to updated screen, p99", percentile(figures.keyLatencyMs, 0.99),
       percentile(floor.keyLatencyMs, 0.99), 3, "ms", "%.3f"},
      {"CPU in a round, no keys" + window, figures.idle.percent, floor.idle.percent, 3, "%",
       "%.4f"},
      {"CPU in a round, 10 keys a second" + window, figures.typing.percent, floor.typing.percent, 4,
       "%", "%.4f"},
      {"CPU, sound on, a miss and a hit in one write 2/s", figures.soundBursts.percent,
       floor.bursts.percent, 3, "%", "%.4f"},
      {"lone Esc to the end of play, worst of " + std::to_string(figures.escMs.size()),
       worst(figures.escMs), worst(floor.escMs), 1.2, "ms", "%.3f"},
      {"enhancement protocol: lone Esc to the end, worst", worst(enhanced.escMs),
       worst(floor.keyOnceMs), 4, "ms", "%.3f"},
      {"start to the first round screen, median", percentile(figures.startupMs, 0.5),
       percentile(figures.floorStartupMs, 0.5), 3, "ms", "%.3f"},
  };
  for (const goals::Row& row : rows) goals::printRow(row);
  std::printf(
      "  floors: the smallest program doing the same work in the same pty: a key answered with\n"
      "  an update of %zu bytes, a wake-up and 4 bytes each tick, a lone Esc answered after the\n"
      "  25 ms any key may still follow it in, a whole screen drawn at start; the enhancement\n"
      "  protocol's Esc, which needs no wait, against as many keys answered one at a time\n",
      floorrun::updateBytes);
  std::printf("  Up, F1, Alt-x taken for Esc: %s; with the enhancement protocol: %s\n",
              figures.notEscHeld ? "never" : "YES", enhanced.notEscHeld ? "never" : "YES");
  std::printf(
      "  bytes to the terminal per hit: median %.0f, mean %.1f, p99 %.0f (a hit that ends a "
      "line brings the next one)\n",
      percentile(figures.bytesPerHit, 0.5), mean(figures.bytesPerHit),
      percentile(figures.bytesPerHit, 0.99));
  std::printf(
      "  keys timed: %zu (10 and 20 a second); keystroke latency mean %.3f ms, max %.3f ms\n",
      figures.keyLatencyMs.size(), mean(figures.keyLatencyMs),
      percentile(figures.keyLatencyMs, 1.0));
  std::printf("  keystroke to the first bytes of its update: median %.3f ms, p99 %.3f ms\n",
              percentile(figures.firstByteMs, 0.5), percentile(figures.firstByteMs, 0.99));
  std::printf(
      "  no keys: %.1f wake-ups/s, %.0f bytes/s sent; typing: %.1f wake-ups/s, %.0f bytes/s\n",
      figures.idle.wakeupsPerSecond, figures.idle.bytesPerSecond, figures.typing.wakeupsPerSecond,
      figures.typing.bytesPerSecond);
  std::printf("  floor: %.1f wake-ups/s with no keys, %.1f typing\n", floor.idle.wakeupsPerSecond,
              floor.typing.wakeupsPerSecond);
  std::printf("  Esc to the end of play:");
  for (double value : figures.escMs) std::printf(" %.2f ms", value);
  std::printf("; floor:");
  for (double value : floor.escMs) std::printf(" %.2f ms", value);
  std::printf("\n  not Esc: %s\n", figures.notEsc.c_str());
  std::printf("  enhancement protocol: Esc");
  for (double value : enhanced.escMs) std::printf(" %.2f ms", value);
  std::printf("; not Esc: %s\n", enhanced.notEsc.c_str());
  std::printf("  sound on, bursts: %.1f wake-ups/s over %.1f s\n",
              figures.soundBursts.wakeupsPerSecond, figures.soundBursts.seconds);
  std::printf("  start-up: best %.3f ms, worst %.3f ms over %zu runs\n",
              percentile(figures.startupMs, 0.0), percentile(figures.startupMs, 1.0),
              figures.startupMs.size());
  if (!figures.trouble.empty()) std::printf("  incomplete: %s\n", figures.trouble.c_str());
  if (!enhanced.trouble.empty()) {
    std::printf("  incomplete (enhancement protocol): %s\n", enhanced.trouble.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int windowSeconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 15) : 12;
  Figures figures;
  measureStartup(figures);
  besideFloor.running = floorrun::start(besideFloor.run, "round");
  measureRound(figures, windowSeconds);
  measureSoundBursts(figures, windowSeconds);
  Figures enhanced;
  measureEscOn(enhanced, PtyKeyboard::enhanced);
  floorrun::stop(besideFloor.run);
  besideFloor.running = false;
  printTable(figures, enhanced, windowSeconds);
  return 0;
}
