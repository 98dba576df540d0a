// What the real speaker says once the terminal is given back: one line on
// standard error when the game had a sound to play but no device could be
// opened, naming why; nothing when a device played, and nothing when the
// game ended before its first sound (Ctrl-C at the name prompt). A build
// without ALSA says in one line that it has no sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/front/terminal/terminal.h"
#include "platform/speaker_service.h"
#if VELOX_HAVE_ALSA
#include "audio/capture.h"
#endif

namespace {

// What terminalSpeakerReport writes to standard error after the speaker
// was opened, its opening came to an end and, when `beeped`, a beep was
// asked for.
std::string reportAfterOpening(const std::filesystem::path& dir, bool beeped) {
  speakerOpen();
  terminalSpeakerSettled();
  if (beeped) {
    speakerSetDivisor(1024);
    speakerSetGate(true);
    speakerSetGate(false);
  }
  const std::filesystem::path errors = dir / "stderr.txt";
  const int savedStderr = dup(STDERR_FILENO);
  const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(errorFile, STDERR_FILENO);
  close(errorFile);
  terminalSpeakerReport();
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);
  speakerClose();
  std::stringstream text;
  text << std::ifstream(errors).rdbuf();
  return text.str();
}

std::filesystem::path makeTemporaryDirectory() {
  std::string dir = (std::filesystem::temp_directory_path() / "velox-report-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return {};
  return dir;
}

#if VELOX_HAVE_ALSA
TEST(RealSpeakerReport, WithoutADeviceOneLineSaysTheGamePlayedSilentlyAndWhy) {
  const std::filesystem::path dir = makeTemporaryDirectory();
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path config = dir / "asound.conf";
  std::ofstream(config) << "# no devices at all\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

  EXPECT_EQ(reportAfterOpening(dir, true),
            "velox: played silently: no audio device opened "
            "(No such file or directory).\n");
  // A game that ends before its first sound played nothing silently.
  EXPECT_EQ(reportAfterOpening(dir, false), "");
  std::filesystem::remove_all(dir);
}

TEST(RealSpeakerReport, ADeviceThatPlaysIsNotReported) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  const std::filesystem::path dir = makeTemporaryDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(reportAfterOpening(dir, true), "");
  capture::stopCapture(audio);
  std::filesystem::remove_all(dir);
}
#else
TEST(RealSpeakerReport, WithoutAnAudioBackendOneLineSaysSo) {
  const std::filesystem::path dir = makeTemporaryDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(reportAfterOpening(dir, true),
            "velox: played silently: this build has no audio backend.\n");
  EXPECT_EQ(reportAfterOpening(dir, false), "");
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
