// The simulated platform: a virtual clock, scripted keys, the recorded
// console stream and the mode switches, for tests that run the whole program.
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>

#include "platform/clock_service.h"
#include "platform/console_stream.h"
#include "platform/front/sim/sim.h"
#include "platform/front/sim/sim_speaker.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"
#include "platform/tick_clock.h"
#include "platform/video.h"

namespace {
constexpr std::int64_t nanosPerDay = 86400 * simSecond;
constexpr std::int64_t runawayLimit = 3 * nanosPerDay;
constexpr std::uint8_t modeFound = 3;
// What one read of the clock or the keyboard advances the virtual clock by,
// so a busy loop makes progress.
constexpr std::int64_t readCost = 1000;

struct Simulation {
  SimDateTime start;
  std::int64_t now = 0;
  std::deque<std::uint8_t> keys;
  std::multimap<std::int64_t, std::uint8_t> scheduledKeys;
  std::int64_t typistInterval = 0;
  std::int64_t typistNext = 0;
  std::function<int()> typist;
  std::function<void()> presentWatcher;
  std::string output;
  std::uint8_t mode = modeFound;
  TickClockMarks clockMarks;
  bool breakCaught = false;    // SIGTERM, SIGINT or SIGHUP, as the terminal catches them
  int signalHolds = 0;         // a locked file step is under way: the break waits
  std::int64_t wakeDelay = 0;  // how late every idle sleep ends
};
Simulation sim;

std::int64_t nanosOfDay() {
  return sim.now % nanosPerDay;
}

void advance(std::int64_t nanos) {
  sim.now += nanos;
  if (sim.now > runawayLimit)
    throw std::runtime_error("simulated program ran for more than 3 virtual days");
}

// Scheduled keys whose time has come join the waiting keys; the typist, when
// asked, may type one more.
void pumpKeys(bool askTypist) {
  while (!sim.scheduledKeys.empty() && sim.scheduledKeys.begin()->first <= sim.now) {
    sim.keys.push_back(sim.scheduledKeys.begin()->second);
    sim.scheduledKeys.erase(sim.scheduledKeys.begin());
  }
  if (askTypist && sim.typist && sim.now >= sim.typistNext) {
    const int key = sim.typist();
    if (key >= 0) sim.keys.push_back(static_cast<std::uint8_t>(key));
    sim.typistNext = sim.now + sim.typistInterval;
  }
}

std::int64_t nextKeyTime() {
  std::int64_t next = INT64_MAX;
  if (!sim.scheduledKeys.empty()) next = sim.scheduledKeys.begin()->first;
  if (sim.typist) next = std::min(next, std::max(sim.typistNext, sim.now));
  return next;
}

// The virtual wall clock's date and time, to the nanosecond.
SimDateTime wallTime() {
  using namespace std::chrono;
  const auto startDay =
      sys_days{year{sim.start.year} / month{static_cast<unsigned>(sim.start.month)} /
               day{static_cast<unsigned>(sim.start.day)}};
  const year_month_day date{startDay + days{sim.now / nanosPerDay}};
  const std::int64_t seconds = nanosOfDay() / simSecond;
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60),
          static_cast<int>(nanosOfDay() % simSecond)};
}

// The clock as the program reads it, as on the terminal: the time of day
// changes at tick boundaries.
ClockReading reading() {
  const SimDateTime wall = wallTime();
  return readingAt(nanosOfDay(), simSecond, wall.year, wall.month, wall.day);
}

// The clock now, and whether the part of it the caller looks at changed
// since that part was last read.
ClockReading readClock(unsigned kind, bool& foundNew) {
  const ClockReading r = reading();
  foundNew = tickClockNoteRead(sim.clockMarks, r, kind);
  return r;
}

int takeKey() {
  pumpKeys(true);
  if (sim.keys.empty()) return -1;
  const int key = sim.keys.front();
  sim.keys.pop_front();
  return key;
}

// A read presents the cells first, as a real front end does.
void present() {
  if (sim.presentWatcher) sim.presentWatcher();
}
}  // namespace

// --- platform services ---------------------------------------------------

std::uint8_t videoGetMode() {
  return sim.mode;
}
void videoSetMode(std::uint8_t mode) {
  sim.mode = mode;
  videoResetCells();
}
bool videoScreenIsSet() {
  return sim.mode == videoTextMode;
}

void consoleStreamToOutput(std::string_view text) {
  sim.output.append(text);
}

int keyboardRead() {
  processPollSignals();
  present();
  advance(readCost);
  return idleReadKey(takeKey);
}

// A flush throws away what was typed up to now; the typist's next key comes
// after it.
void keyboardFlush() {
  pumpKeys(false);
  sim.keys.clear();
}

ClockReading clockRead(unsigned idleKind) {
  processPollSignals();
  present();
  advance(readCost);
  return idleRead(idleKind, [idleKind](bool& foundNew) { return readClock(idleKind, foundNew); });
}

void idleWait(unsigned kindsRead) {
  // A key ends the sleep only of a loop that reads the keyboard: a loop that
  // reads just the clock would find nothing new in it.
  std::int64_t next = (kindsRead & idleKey) ? nextKeyTime() : INT64_MAX;
  if (std::int64_t sleep = tickClockSleep(nanosOfDay(), simSecond, kindsRead); sleep >= 0) {
    next = std::min(next, sim.now + sleep);
  }
  if (next == INT64_MAX)
    throw std::runtime_error("simulated program waits for a key that never comes");
  if (next > sim.now) advance(next - sim.now + sim.wakeDelay);
}

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void processStart() {}
void processPollSignals() {
  if (sim.breakCaught && sim.signalHolds == 0) throw SimExit{processBreakCode};
}
void processHoldSignals() {
  ++sim.signalHolds;
}
void processReleaseSignals() {
  if (sim.signalHolds > 0) --sim.signalHolds;
  processPollSignals();
}
void processExit(int code) {
  throw SimExit{code};
}
void processExitWithMessage(int code, std::string_view message) {
  sim.mode = modeFound;
  sim.output.append(message);
  throw SimExit{code};
}
void processBreak() {
  throw SimExit{processBreakCode};
}

// --- test controls --------------------------------------------------------

void simReset(const SimDateTime& start) {
  sim = Simulation{};
  sim.start = start;
  const std::int64_t second = (start.hour * 60LL + start.minute) * 60 + start.second;
  sim.now = std::max(second * simSecond + start.nanosecond, secondStart(second, simSecond));
  videoResetCells();
  idleBeginWait();  // no loop has gone round in vain yet
  simResetSpeaker();
}

void simSetWakeDelay(std::int64_t nanoseconds) {
  sim.wakeDelay = nanoseconds;
}

void simCatchBreak() {
  sim.breakCaught = true;
}

std::int64_t simNow() {
  return sim.now;
}
void simSetNow(std::int64_t nanoseconds) {
  sim.now = nanoseconds;
}
SimDateTime simDateTime() {
  return wallTime();
}

std::uint16_t simTickValue() {
  return reading().ticks;
}

std::int64_t simTickStart(std::int64_t tick) {
  return tickStart(tick, simSecond);
}

void simTypeKeys(std::string_view bytes) {
  for (const char c : bytes) sim.keys.push_back(static_cast<std::uint8_t>(c));
}
void simTypeKeyAt(std::int64_t nanoseconds, std::uint8_t key) {
  sim.scheduledKeys.emplace(nanoseconds, key);
}
void simSetTypist(std::int64_t interval, std::function<int()> nextKey) {
  sim.typistInterval = interval;
  sim.typistNext = sim.now;
  sim.typist = std::move(nextKey);
}
void simWatchPresents(std::function<void()> watcher) {
  sim.presentWatcher = std::move(watcher);
}
std::size_t simPendingKeys() {
  return sim.keys.size() + sim.scheduledKeys.size();
}

std::uint8_t simChar(int x, int y) {
  return videoMemory()[videoCell(y - 1, x - 1) * 2];
}
std::uint8_t simAttribute(int x, int y) {
  return videoMemory()[videoCell(y - 1, x - 1) * 2 + 1];
}
std::string simRowText(int y) {
  std::string row;
  for (int x = 1; x <= videoColumns; ++x) {
    const std::uint8_t c = simChar(x, y);
    row.push_back(c == 0 ? ' ' : static_cast<char>(c));
  }
  return row;
}
std::string simScreenText() {
  std::string text;
  for (int y = 1; y <= videoRows; ++y) {
    if (y > 1) text.push_back('\n');
    text += simRowText(y);
  }
  return text;
}
std::uint8_t simVideoMode() {
  return sim.mode;
}
bool simCursorVisible() {
  return (videoCursorShape() & videoCursorHidden) == 0;
}
const std::string& simOutput() {
  return sim.output;
}
