// Beeps that begin at a change of the second, heard through ALSA: the start
// signal's beeps and the countdown's, played by the game's own sound effects
// right after waitNextSecond on the terminal's clock, as the start signal and
// the round do. The second changes at a tick boundary, so each beep lasts its
// whole ticks: two for READY, eight for GO, one for each countdown second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/capture.h"
#include "console/clock.h"
#include "console/effects.h"
#include "platform/speaker_service.h"

namespace {

constexpr double tickMs = capture::tickFrames * 1000 / capture::frameRate;
// The capture places a sound to within a few milliseconds, and the gate's
// ramps add a little at each end; a beep cut at the boundary inside the
// second's first tick misses by up to a whole tick.
constexpr double toleranceMs = 6;

TEST(BeepsAtAChangeOfTheSecond, LastTheirWholeTicks) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  speakerOpen();
  std::vector<int> expectedTicks;
  waitNextSecond();
  for (int light = 0; light < 2; ++light) {
    waitNextSecond();
    readyBeep(true);
    expectedTicks.push_back(2);
  }
  waitNextSecond();
  goBeep(true);
  expectedTicks.push_back(8);
  for (int secondsLeft = 10; secondsLeft >= 0; --secondsLeft) {
    waitNextSecond();
    countdownBeep(static_cast<std::int16_t>(secondsLeft), true);
    expectedTicks.push_back(1);
  }
  waitNextSecond();
  speakerClose();
  capture::stopCapture(audio);

  const auto sounds = capture::findSounds(audio.left, 0, capture::frameRate / 100);
  ASSERT_EQ(sounds.size(), expectedTicks.size()) << "frames captured: " << audio.left.size();
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const double lengthMs =
        static_cast<double>(sounds[i].end - sounds[i].begin) * 1000 / capture::frameRate;
    EXPECT_NEAR(lengthMs, expectedTicks[i] * tickMs, toleranceMs)
        << "beep " << i << " of " << expectedTicks[i] << " ticks";
  }
}

}  // namespace
