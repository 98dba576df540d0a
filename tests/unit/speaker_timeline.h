// Reading the simulated speaker's log in ticks, for the tune and effect tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/front/sim/sim.h"

namespace timeline {

// A tick well inside the default simulated day, and a start 20 ms into it,
// so that the first tick of a sound is a partial one.
constexpr std::int64_t firstTick = 655500;
constexpr std::int64_t startOffset = 20'000'000;
constexpr std::int64_t boundarySlack = 1'000'000;  // a change "at" a boundary: within 1 ms after

inline void startMidTick() {
  simReset();
  simSetNow(simTickStart(firstTick) + startOffset);
}

// The tick, counted from firstTick, in which a time falls.
inline int tickOf(std::int64_t time) {
  int tick = 0;
  while (simTickStart(firstTick + tick + 1) <= time) ++tick;
  return tick;
}

// True when the time lies just after the start of its tick: the speaker
// changed on a tick boundary.
inline bool onBoundary(std::int64_t time) {
  return time - simTickStart(firstTick + tickOf(time)) < boundarySlack;
}

// What sounds at a time: the divisor with the gate open, 0 with it closed.
inline int soundAt(std::int64_t time) {
  bool gate = false;
  int divisor = 0;
  for (const SimSpeakerEvent& event : simSpeakerLog()) {
    if (event.time > time) break;
    if (event.isGate) {
      gate = event.gate;
    } else {
      divisor = event.divisor;
    }
  }
  return gate ? divisor : 0;
}

// What sounds in the middle of each tick from firstTick on, for `ticks` ticks.
inline std::vector<int> soundPerTick(int ticks) {
  std::vector<int> sounds;
  for (int tick = 0; tick < ticks; ++tick) {
    const std::int64_t begin = simTickStart(firstTick + tick);
    sounds.push_back(soundAt((begin + simTickStart(firstTick + tick + 1)) / 2));
  }
  return sounds;
}

}  // namespace timeline
