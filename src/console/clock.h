// Clock and timers: the tick counter, the tick timer of the tune player, the
// time of day and the date.
#pragma once

#include <cstdint>
#include <string>

struct TickTimer {
  std::uint16_t mark;
  std::uint16_t lastTick;
  std::uint16_t wraps;
};
extern TickTimer tickTimer;
// Called by the reset of all game state.
void resetTickTimer();

// The BIOS tick count now. Called by the round set-up and the round engine.
std::uint16_t tickCount();
// The tune player's timer: started at a note, due after n ticks.
void startTickTimer();
bool tickDue(std::uint16_t n);
// Waits n ticks, counted from now. Called by the sound effects.
void delayTicks(std::uint16_t n);
// Seconds since midnight. Called by the round set-up and the round engine.
std::int32_t secondsOfDay();
// Waits for the second to change. Called by the start signal and the result.
void waitNextSecond();
// Today's date and the time of day as the reports show them. Called by the
// new member's record (date) and the ranking (both).
std::string dateString();  // "1995- 3- 5"
std::string timeString();  // " 9: 5: 3"
// Called by the bonus-time rule of the round engine.
std::int16_t dayOfMonth();
// Hours, minutes, seconds and hundredths of the time of day as one number,
// for seeding the random generator. Called once by start-up.
std::uint32_t timeOfDaySeed();

// Pure forms of dateString and timeString, for them and for tests.
std::string formatDate(int year, int month, int day);
std::string formatTime(int hour, int minute, int second);
