// The square-wave renderer, offline and exact: pitch, re-pitch at the
// half-cycle, click-free gate, silence above half the sample rate.
#include "platform/squarewave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int rate = 48000;
constexpr double amplitude = squareWaveAmplitude;

// Renders `count` samples with the divisor set and the gate open from the start.
std::vector<std::int16_t> renderTone(SquareWave& wave, std::uint16_t divisor, std::size_t count) {
  resetSquareWave(wave, rate);
  squareWaveSetDivisor(wave, divisor);
  squareWaveSetGate(wave, true);
  std::vector<std::int16_t> samples(count);
  renderSquareWave(wave, samples);
  return samples;
}

struct Edge {
  double clock;  // timer clocks since the first sample began
  bool rising;
};

bool atFullLevel(double level) {
  return std::abs(std::abs(level) - 1) < 1e-4;
}

// Every edge of a wave at full level, placed exactly: a sample that holds an
// edge is the average of the two levels, weighted by the time spent in each.
std::vector<Edge> edgesOf(const std::vector<std::int16_t>& samples, std::size_t from) {
  const double clocksPerSample = static_cast<double>(timerClockHz) / rate;
  std::vector<Edge> edges;
  for (std::size_t i = from + 1; i < samples.size(); ++i) {
    const double before = samples[i - 1] / amplitude;
    const double now = samples[i] / amplitude;
    if (!atFullLevel(before) || (atFullLevel(now) && now * before > 0)) continue;
    // From level `before` to its opposite, a fraction of the way into sample i.
    const double fractionBefore = (now + before) / (2 * before);
    edges.push_back({(static_cast<double>(i) + fractionBefore) * clocksPerSample, before < 0});
  }
  return edges;
}

TEST(SquareWave, Divisor2712Sounds439_96HzOverTenSeconds) {
  SquareWave wave;
  const auto samples = renderTone(wave, 2712, 10 * rate);
  std::vector<double> rising;
  for (const Edge& edge : edgesOf(samples, 200)) {
    if (edge.rising) rising.push_back(edge.clock);
  }
  ASSERT_GT(rising.size(), 4390u);
  const double hz = static_cast<double>(rising.size() - 1) * static_cast<double>(timerClockHz) /
                    (rising.back() - rising.front());
  EXPECT_NEAR(hz, 439.96, 0.005);
  EXPECT_NEAR(hz, 1193182.0 / 2712, 1e-6);
}

TEST(SquareWave, NewDivisorTakesOverAtTheNextHalfCycle) {
  // 2712 runs 1356 clocks high, 1356 low; from sample 1000 (clock 24858.2,
  // inside the high half-cycle 18 that ends at clock 25764) 1357 is loaded,
  // which counts 678 clocks low and 679 high.
  SquareWave wave;
  auto samples = renderTone(wave, 2712, 1000);
  squareWaveSetDivisor(wave, 1357);
  std::vector<std::int16_t> rest(600);
  renderSquareWave(wave, rest);
  samples.insert(samples.end(), rest.begin(), rest.end());

  std::vector<double> expected;
  double clock = 0;
  for (int half = 0; half < 19; ++half) expected.push_back(clock += 1356);
  for (int half = 19; clock < static_cast<double>(samples.size()) * 1193182.0 / rate; ++half) {
    expected.push_back(clock += half % 2 == 1 ? 678 : 679);
  }
  expected.pop_back();

  const auto edges = edgesOf(samples, 200);
  std::vector<double> found;
  for (const Edge& edge : edges) found.push_back(edge.clock);
  while (!expected.empty() && expected.front() < found.front() - 1)
    expected.erase(expected.begin());
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(found[i], expected[i], 0.01) << "edge " << i;
  }
}

// The largest step from one sample to the next over [from, to).
int largestStep(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int largest = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  }
  return largest;
}

TEST(SquareWave, GateTogglesRampTheLevelWithoutAStep) {
  // Divisor 0 counts 65536: its first half-cycle is high for 27 ms, so
  // within it every change of level is the gate's alone.
  SquareWave wave;
  resetSquareWave(wave, rate);
  squareWaveSetDivisor(wave, 0);
  const int ramp = wave.rampSamples;
  EXPECT_NEAR(ramp, rate / 500, 1);  // about 2 ms
  std::vector<std::int16_t> samples;
  const auto renderFor = [&](std::size_t count) {
    std::vector<std::int16_t> part(count);
    renderSquareWave(wave, part);
    samples.insert(samples.end(), part.begin(), part.end());
  };
  // On and off in full, then toggled while half-way up and half-way down.
  const std::size_t toggles[] = {10, 200, 400, 420, 450, 470, 480, 490, 491};
  bool gate = false;
  std::size_t at = 0;
  for (const std::size_t toggle : toggles) {
    renderFor(toggle - at);
    at = toggle;
    squareWaveSetGate(wave, gate = !gate);
  }
  renderFor(1200 - at);

  EXPECT_LE(largestStep(samples, 0, samples.size()), amplitude / ramp + 1);
  EXPECT_EQ(samples[9], 0);
  const auto rampEnd = static_cast<std::size_t>(ramp);
  EXPECT_NEAR(samples[10 + rampEnd], amplitude, 1);   // full level after the ramp
  EXPECT_EQ(samples[200 + rampEnd], 0);               // silent after the ramp down
  EXPECT_NEAR(samples[491 + rampEnd], amplitude, 1);  // open since the last toggle
}

TEST(SquareWave, ToneFadesOutWithinTheRampWhenGateClosesOrARestFollows) {
  // The tune player closes the gate and loads the rest divisor 1 together.
  for (const bool restFollows : {false, true}) {
    SquareWave wave;
    auto samples = renderTone(wave, 2712, 1030);
    squareWaveSetGate(wave, false);
    if (restFollows) squareWaveSetDivisor(wave, 1);
    std::vector<std::int16_t> tail(400);
    renderSquareWave(wave, tail);
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const double envelope = amplitude *
                              std::max(0.0, wave.rampSamples - 1.0 - static_cast<double>(i)) /
                              wave.rampSamples;
      EXPECT_LE(std::abs(tail[i]), envelope + 1) << "sample " << i << ", rest " << restFollows;
    }
  }
}

TEST(SquareWave, TonesAboveHalfTheSampleRateAreSilent) {
  struct Case {
    int sampleRate;
    std::uint16_t divisor;
    bool audible;
  };
  // 1193182 / 49 = 24351 Hz, above 24000; 1193182 / 50 = 23864 Hz.
  const Case cases[] = {{48000, 1, false},  {48000, 2, false},  {48000, 49, false},
                        {48000, 50, true},  {44100, 54, false}, {44100, 55, true},
                        {48000, 2712, true}};
  for (const Case& c : cases) {
    SquareWave wave;
    resetSquareWave(wave, c.sampleRate);
    squareWaveSetDivisor(wave, c.divisor);
    squareWaveSetGate(wave, true);
    std::vector<std::int16_t> samples(2000);
    renderSquareWave(wave, samples);
    int loudest = 0;
    for (const std::int16_t s : samples) loudest = std::max(loudest, std::abs(s));
    EXPECT_EQ(loudest > 0, c.audible) << c.divisor << " at " << c.sampleRate;
    EXPECT_EQ(divisorAudible(c.divisor, c.sampleRate), c.audible);
  }
}

}  // namespace
