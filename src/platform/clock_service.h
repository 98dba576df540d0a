// Clock service: the BIOS tick count and the DOS time and date, all three from
// one reading of the local wall clock (the system's, or the simulation's
// virtual one): the ticks count from local midnight, 1193182 / 65536 of them
// a second, and the time of day is the one at the last tick boundary, so the
// second changes only with a tick (platform/tick_clock.h does the reckoning).
#pragma once

#include <cstdint>

// One tick in seconds as the game has always written it: 65536 / 1193182 cut
// to ten decimals. The lap time is this times the ticks, so its two decimals
// come out as they always did (the exact quotient rounds some differently).
constexpr double secondsPerTick = 0.0549254932;

struct ClockReading {
  int year, month, day;      // 1980.., 1..12, 1..31
  int hour, minute, second;  // 0..23, 0..59, 0..59
  int hundredths;            // 0..99
  std::uint16_t ticks;       // low 16 bits of the ticks since midnight
};

// Reads the clock. Acts on a break first (processPollSignals) and shows the
// cells (video.h). Each read counts for the idle rule (idleRead, idle.h): kind
// idleTicks when the caller looks at the ticks, idleSeconds for the time of
// day in seconds, idleDate for anything else (date, seed). A loop of reads
// of the ticks alone (or the seconds alone) sleeps to the next tick boundary
// (or change of the second) and no further, whatever keys wait meanwhile.
ClockReading clockRead(unsigned idleKind);
