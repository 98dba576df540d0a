// Test controls of the simulated platform. Game code never includes this.
//
// The simulated platform implements the same platform headers with a virtual
// clock, scripted keys, the recorded cells and console stream, and a log of
// every speaker change. Busy loops make progress because every read advances
// the clock a little, and a loop that finds nothing new jumps straight to the
// next event (tick boundary, change of the second, next key), just as the
// terminal platform sleeps there: a 600-second round runs in milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The end of a simulated run: processExit throws it to the test's runner.
struct SimExit {
  int code;
};

struct SimDateTime {
  int year = 2026, month = 12, day = 22;
  int hour = 10, minute = 0, second = 0;
  int nanosecond = 0;
};

// Everything back to the start: cells, cursor, mode, keys, typist, output,
// speaker log, idle rule; the clock set to `start`. The time of day changes
// at the first tick boundary of each second, so a start before it is moved
// on to it: the clock then reads the second given.
void simReset(const SimDateTime& start = {});

// Every idle sleep from now on ends this much after the moment it slept
// for, as a loaded machine wakes a process late; none after simReset.
void simSetWakeDelay(std::int64_t nanoseconds);

// A break signal caught from outside (SIGTERM, SIGINT, SIGHUP): the next
// keyboard, clock or file read ends the run with 255.
void simCatchBreak();

// Virtual time in nanoseconds since midnight of the start day.
std::int64_t simNow();
void simSetNow(std::int64_t nanoseconds);
SimDateTime simDateTime();

constexpr std::int64_t simSecond = 1'000'000'000;
// The tick counter's value now, read without going through the platform (so
// it does not count as a read of the program's).
std::uint16_t simTickValue();
// Nanoseconds at which tick n (counted from midnight) begins.
std::int64_t simTickStart(std::int64_t tick);

// Keys waiting now, in order (bytes as the keyboard service gives them).
void simTypeKeys(std::string_view bytes);
// A key that arrives at a given virtual time.
void simTypeKeyAt(std::int64_t nanoseconds, std::uint8_t key);
// A typist: asked for a key every `interval` of virtual time; returns the key
// byte, or -1 for none this time. It may look at the screen (simRowText).
void simSetTypist(std::int64_t interval, std::function<int()> nextKey);
// A watcher called at every keyboard and clock read, before it: where a real
// front end presents the cells, so what the screen shows then (simRowText) is
// what the player sees from then on. It may type keys (simTypeKeys).
void simWatchPresents(std::function<void()> watcher);
// Keys typed but not read yet.
std::size_t simPendingKeys();

// The screen as the program left it.
std::uint8_t simChar(int x, int y);       // 1-based
std::uint8_t simAttribute(int x, int y);  // 1-based
// Row y as text: code page 437 bytes, 00h shown as a blank.
std::string simRowText(int y);
std::string simScreenText();  // 25 rows joined by '\n'
std::uint8_t simVideoMode();
bool simCursorVisible();

// Everything written to the standard output while no screen was set.
const std::string& simOutput();

struct SimSpeakerEvent {
  std::int64_t time;  // virtual nanoseconds
  bool isGate;        // true: gate change; false: divisor change
  bool gate;
  std::uint16_t divisor;
};
const std::vector<SimSpeakerEvent>& simSpeakerLog();
bool simSpeakerOpened();
