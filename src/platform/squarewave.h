// The square-wave renderer: a model of timer channel 2 and the speaker gate
// that turns a divisor and a gate into audio samples.
//
// Pure and deterministic, so the real speaker's audio thread and the offline
// tests run the same code. Time is counted in integers: one clock of the
// timer is sampleRate units and one sample is 1193182 units, so a tone has
// exactly the right number of cycles whatever the sample rate. The wave runs
// the way the timer chip counts: a high half-cycle of ceil(d/2) clocks, a
// low one of floor(d/2), a new divisor taken up at the next half-cycle and
// the phase never reset. Each sample is the average of the ideal wave over
// its interval; the gate ramps the level over about 2 ms so no edge clicks;
// a divisor whose tone lies above half the sample rate is silent.
#pragma once

#include <cstdint>
#include <span>

constexpr std::int64_t timerClockHz = 1193182;

// Peak sample value of the full tone: about a fifth of full scale.
constexpr int squareWaveAmplitude = 6000;

struct SquareWave {
  int sampleRate;
  int rampSamples;            // samples the gate takes to open or close fully
  std::uint16_t divisor;      // in force for the current half-cycle
  std::uint16_t nextDivisor;  // taken up at the start of the next half-cycle
  bool high;                  // level of the current half-cycle
  std::int64_t unitsLeft;     // of the current half-cycle
  bool gate;
  int gain;          // 0 (silent) .. rampSamples (full level)
  double heldLevel;  // last audible wave level, -1 .. 1
};

// A wave at rest: gate closed, no half-cycle running, so the first divisor
// set is taken up by the first sample rendered.
void resetSquareWave(SquareWave& wave, int sampleRate);

void squareWaveSetDivisor(SquareWave& wave, std::uint16_t divisor);
void squareWaveSetGate(SquareWave& wave, bool on);

// Renders the next samples in order.
void renderSquareWave(SquareWave& wave, std::span<std::int16_t> samples);

// True when the divisor's tone (divisor 0 counts as 65536, as the chip counts)
// is at most half the sample rate.
bool divisorAudible(std::uint16_t divisor, int sampleRate);
