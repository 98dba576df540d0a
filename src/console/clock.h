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
void resetTickTimer();

std::uint16_t tickCount();
void startTickTimer();
bool tickDue(std::uint16_t n);
void delayTicks(std::uint16_t n);
std::int32_t secondsOfDay();
void waitNextSecond();
std::string dateString();  // "1995- 3- 5"
std::string timeString();  // " 9: 5: 3"
std::int16_t dayOfMonth();
// Hours, minutes, seconds and hundredths of the time of day as one number,
// for seeding the random generator.
std::uint32_t timeOfDaySeed();

// Pure forms, for the callers above and for tests.
std::string formatDate(int year, int month, int day);
std::string formatTime(int hour, int minute, int second);
