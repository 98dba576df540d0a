// The square-wave renderer of the speaker (see squarewave.h).
#include "platform/squarewave.h"

#include <algorithm>
#include <cmath>

namespace {

// Clocks of one half-cycle as the timer counts them in its square-wave mode.
std::int64_t halfClocks(std::uint16_t divisor, bool high) {
  const std::int64_t count = divisor == 0 ? 65536 : divisor;
  return high ? (count + 1) / 2 : count / 2;
}

void startNextHalf(SquareWave& wave) {
  wave.high = !wave.high;
  wave.divisor = wave.nextDivisor;
  wave.unitsLeft = halfClocks(wave.divisor, wave.high) * wave.sampleRate;
}

// At the start of a half-cycle with no re-pitch waiting, whole cycles repeat
// exactly: step over as many as fit in what is left of the sample at once, so
// even the fastest divisor costs a few steps per sample.
void skipWholeCycles(SquareWave& wave, std::int64_t& unitsToGo, std::int64_t& highMinusLow) {
  const std::int64_t thisHalf = wave.unitsLeft;
  const std::int64_t otherHalf = halfClocks(wave.divisor, !wave.high) * wave.sampleRate;
  const std::int64_t cycles = unitsToGo / (thisHalf + otherHalf);
  const std::int64_t surplus = wave.high ? thisHalf - otherHalf : otherHalf - thisHalf;
  highMinusLow += cycles * surplus;
  unitsToGo -= cycles * (thisHalf + otherHalf);
}

// The ideal wave (+1 high, -1 low) averaged over the next sample's interval.
double nextSampleLevel(SquareWave& wave) {
  std::int64_t unitsToGo = timerClockHz;
  std::int64_t highMinusLow = 0;
  while (unitsToGo > 0) {
    if (wave.unitsLeft == 0) {
      startNextHalf(wave);
      if (wave.divisor == wave.nextDivisor) skipWholeCycles(wave, unitsToGo, highMinusLow);
      continue;
    }
    const std::int64_t step = std::min(wave.unitsLeft, unitsToGo);
    highMinusLow += wave.high ? step : -step;
    wave.unitsLeft -= step;
    unitsToGo -= step;
  }
  return static_cast<double>(highMinusLow) / static_cast<double>(timerClockHz);
}

}  // namespace

bool divisorAudible(std::uint16_t divisor, int sampleRate) {
  const std::int64_t count = divisor == 0 ? 65536 : divisor;
  return 2 * timerClockHz <= static_cast<std::int64_t>(sampleRate) * count;
}

void resetSquareWave(SquareWave& wave, int sampleRate) {
  wave = {};
  wave.sampleRate = sampleRate;
  wave.rampSamples = std::max(1, sampleRate / 500);
  wave.divisor = 1;
  wave.nextDivisor = 1;
}

void squareWaveSetDivisor(SquareWave& wave, std::uint16_t divisor) {
  wave.nextDivisor = divisor;
}

void squareWaveSetGate(SquareWave& wave, bool on) {
  wave.gate = on;
}

void renderSquareWave(SquareWave& wave, std::span<std::int16_t> samples) {
  for (std::int16_t& sample : samples) {
    double level = nextSampleLevel(wave);
    // A tone too high to render fades out on the level it last had, so that
    // switching to it mid-tone does not click either.
    const bool audible = divisorAudible(wave.divisor, wave.sampleRate);
    if (audible) {
      wave.heldLevel = level;
    } else {
      level = wave.heldLevel;
    }
    if (wave.gate && audible) {
      wave.gain = std::min(wave.gain + 1, wave.rampSamples);
    } else {
      wave.gain = std::max(wave.gain - 1, 0);
    }
    sample = static_cast<std::int16_t>(
        std::lround(squareWaveAmplitude * level * wave.gain / wave.rampSamples));
  }
}
