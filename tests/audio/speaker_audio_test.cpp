// The real speaker service, heard through ALSA: tones played into a paced
// capture must have the right pitch and length, and a beep shorter than the
// audio period must still come out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "audio/capture.h"
#include "platform/speaker_service.h"

namespace {

constexpr double tickSeconds = 65536.0 / 1193182.0;
constexpr auto tick = std::chrono::nanoseconds(static_cast<std::int64_t>(tickSeconds * 1e9));

void holdFor(std::chrono::steady_clock::time_point& at, std::chrono::nanoseconds length) {
  at += length;
  std::this_thread::sleep_until(at);
}

TEST(RealSpeaker, TonesHaveTheirPitchAndLengthAndAShortBeepSounds) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  speakerOpen();
  auto at = std::chrono::steady_clock::now();
  holdFor(at, 3 * tick);
  speakerSetDivisor(1024);
  speakerSetGate(true);
  holdFor(at, 4 * tick);
  speakerSetGate(false);
  speakerSetDivisor(4561);
  holdFor(at, 3 * tick);
  speakerSetGate(true);
  holdFor(at, 6 * tick);
  speakerSetGate(false);
  speakerSetDivisor(2048);
  holdFor(at, 3 * tick);
  speakerSetGate(true);
  holdFor(at, std::chrono::milliseconds(1));
  speakerSetGate(false);
  holdFor(at, 3 * tick);
  speakerClose();
  capture::stopCapture(audio);

  const auto sounds = capture::findSounds(audio.left, 0, capture::frameRate / 100);
  ASSERT_EQ(sounds.size(), 3u) << "frames captured: " << audio.left.size();
  using capture::tickFrames;
  struct Expected {
    double hz;
    double ticks;
  };
  const Expected expected[] = {{1193182.0 / 1024, 4}, {1193182.0 / 4561, 6}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& sound = sounds[i];
    const double length = static_cast<double>(sound.end - sound.begin);
    EXPECT_NEAR(length, expected[i].ticks * tickFrames, tickFrames) << "tone " << i;
    // The pitch away from the gate's ramps.
    const auto margin = capture::frameRate / 100;
    const double hz = capture::risingEdgeHz(audio.left, sound.begin + margin, sound.end - margin);
    EXPECT_NEAR(hz, expected[i].hz, expected[i].hz / 100) << "tone " << i;
  }
  const double gap = static_cast<double>(sounds[1].begin - sounds[0].end);
  EXPECT_NEAR(gap, 3 * tickFrames, tickFrames);
  // 1 ms of tone plus the gate's ramp down: well under a tick.
  EXPECT_LT(sounds[2].end - sounds[2].begin, capture::frameRate / 100);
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
