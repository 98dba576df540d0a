// The real speaker service, heard through ALSA: tones played into a paced
// capture must have the right pitch, and each lasts exactly as long as the
// gate was held, by the frames its changes were stamped with (however late
// this process or the audio thread woke); a beep shorter than the audio
// period must still come out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/capture.h"
#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"
#include "platform/squarewave.h"

namespace {

constexpr double tickSeconds = 65536.0 / 1193182.0;
constexpr auto tick = std::chrono::nanoseconds(static_cast<std::int64_t>(tickSeconds * 1e9));

// At least `length`: on a busy machine longer, which the stamps measure.
void holdFor(std::chrono::nanoseconds length) {
  std::this_thread::sleep_for(length);
}

// The gate opened or closed, and the frame that change sounds at.
std::int64_t setGate(bool on) {
  speakerSetGate(on);
  return stampsLastFrame();
}

TEST(RealSpeaker, TonesHaveTheirPitchAndLastAsLongAsTheGateWasHeld) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  speakerOpen();
  std::vector<std::pair<std::int64_t, std::int64_t>> held;  // stamped opening and closing
  holdFor(3 * tick);
  speakerSetDivisor(1024);
  held.emplace_back(setGate(true), 0);
  holdFor(4 * tick);
  held.back().second = setGate(false);
  speakerSetDivisor(4561);
  holdFor(3 * tick);
  held.emplace_back(setGate(true), 0);
  holdFor(6 * tick);
  held.back().second = setGate(false);
  speakerSetDivisor(2048);
  holdFor(3 * tick);
  held.emplace_back(setGate(true), 0);
  holdFor(std::chrono::milliseconds(1));
  held.back().second = setGate(false);
  // The capture reads at the device's pace: on a busy machine it is still
  // behind when the last tone has been stamped, and closing the speaker then
  // would cut off what it has not read.
  const std::int64_t gap = capture::frameRate / 100;
  EXPECT_TRUE(capture::waitForSounds(audio, held.size(), gap, 30000)) << "the tones never played";
  speakerClose();
  capture::stopCapture(audio);

  const auto sounds = capture::findSounds(audio.left, 0, gap);
  ASSERT_EQ(sounds.size(), held.size()) << "frames captured: " << audio.left.size();
  // A tone sounds from its opening on and fades out after its closing, for
  // as long as the ramp or, cut short before it was whole, as long as it
  // rose; the ramp's first and last steps may round to silence.
  SquareWave wave;
  resetSquareWave(wave, capture::frameRate);
  constexpr double rounding = 2;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "tone " << i);
    const auto& sound = sounds[i];
    const std::int64_t heldFrames = held[i].second - held[i].first;
    EXPECT_NEAR(
        static_cast<double>(sound.end - sound.begin),
        static_cast<double>(heldFrames + std::min<std::int64_t>(heldFrames, wave.rampSamples)),
        rounding);
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(sound.begin - sounds[i - 1].begin),
                  static_cast<double>(held[i].first - held[i - 1].first), rounding);
    }
  }
  const double expectedHz[] = {1193182.0 / 1024, 1193182.0 / 4561};
  for (std::size_t i = 0; i < 2; ++i) {
    // The pitch away from the gate's ramps.
    const auto margin = capture::frameRate / 100;
    const double hz =
        capture::risingEdgeHz(audio.left, sounds[i].begin + margin, sounds[i].end - margin);
    EXPECT_NEAR(hz, expectedHz[i], expectedHz[i] / 100) << "tone " << i;
  }
}

// The device goes away in the middle of a tone (the capture stops reading and
// closes its pipe): the speaker goes silent, the program's calls still return
// at once, and the broken pipe neither stops nor blocks the process.
TEST(RealSpeaker, ADeviceFailingWhilePlayingLeavesTheProgramRunning) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  speakerOpen();
  speakerSetDivisor(1024);
  speakerSetGate(true);
  std::this_thread::sleep_for(2 * tick);
  capture::stopCapture(audio);
  EXPECT_FALSE(audio.left.empty());
  for (int i = 0; i < 200; ++i) {
    speakerSetDivisor(static_cast<std::uint16_t>(1000 + i));
    speakerSetGate(i % 2 == 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  speakerClose();
}

// With no device to open, the speaker is silent, every call still returns,
// and nothing ALSA has to say reaches the standard error (the terminal).
TEST(RealSpeaker, WithoutADeviceStaysSilentAndPrintsNothing) {
  std::string dir = (std::filesystem::temp_directory_path() / "velox-noaudio-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path config = std::filesystem::path(dir) / "asound.conf";
  std::ofstream(config) << "# no devices at all\n";
  const std::filesystem::path errors = std::filesystem::path(dir) / "stderr.txt";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

  const int savedStderr = dup(STDERR_FILENO);
  const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(errorFile, STDERR_FILENO);
  speakerOpen();
  speakerSetDivisor(1024);
  speakerSetGate(true);
  speakerSetGate(false);
  speakerClose();
  speakerClose();
  dup2(savedStderr, STDERR_FILENO);
  close(errorFile);
  close(savedStderr);

  EXPECT_EQ(std::filesystem::file_size(errors), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
