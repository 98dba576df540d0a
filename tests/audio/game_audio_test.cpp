// The game heard: the real binary in a pseudo-terminal plays a round's start
// signal (the start tune, the two READY beeps, GO) and a miss beep into the
// paced capture of ALSA's file plugin
// (audio/capture.h), each note with its pitch and its length in ticks.
//
// With no audio device at all the game plays silently and, once it had a
// sound to play, says so, and why, once the screen is given back.
//
// Built twice: for the Linux game (its ALSA speaker), and for velox.exe
// under wine, whose audio driver plays waveOut through the same ALSA
// capture, so the Windows speaker is held to the same notes and notice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture.h"
#include "audio/start_signal.h"
#include "e2e/game_driver.h"

namespace {

using start_signal::expectStartSignalAndMiss;

bool waitForRow(PtyRun& run, int row, std::string_view text, int timeoutMs = 20000) {
  return ptyWaitFor(
      run, [&] { return ptyRowHas(run, row, text); }, timeoutMs);
}

// Plays the round: after GO a key that is not the one expected, then Esc,
// N at "Try again?" and a key at the ranking. (What sounds after the miss,
// the round's end, is not among the notes checked.)
void playWithAMiss(PtyRun& run) {
  TypingPoint point;
  ASSERT_TRUE(waitForTypingPoint(run, point, 30000)) << ptyScreenText(run);
  ptyType(run, point.expected == 'q' ? "z" : "q");
  ASSERT_EQ(waitForKeyEffect(run, point), KeyEffect::miss) << ptyScreenText(run);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the beep plays out
  ptyKey(run, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitForRow(run, 13, "Try again? (Y/N)")) << ptyScreenText(run);
  ptyType(run, "n");
  ASSERT_TRUE(waitForRow(run, 1, "VELOX RANKING")) << ptyScreenText(run);
  // The ranking throws away keys typed before it is whole: a key again
  // until the game has ended.
  bool ended = false;
  for (int tries = 0; tries < 40 && !ended; ++tries) {
    ptyType(run, " ");
    ended = ptyWaitExit(run, 500);
  }
  ASSERT_TRUE(ended) << ptyScreenText(run);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(GameAudio, TheStartSignalAndAMissHaveTheirPitchesAndLengths) {
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));
  PtyOptions options;
  options.environment = {"ALSA_CONFIG_PATH=" + (audio.dir / "asound.conf").string()};
  PtyRun run;
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(waitForRow(run, 9, "Your Name?")) << ptyScreenText(run);
  // The device opens beside the game, which never waits for it: a change
  // made before it plays sounds at once when it does. Under wine on a busy
  // machine the opening can take longer than the way to the start tune, so
  // the round starts once the device plays (its first frames of silence).
  ASSERT_TRUE(capture::waitForFrames(audio, 30000)) << "the device never played";
  ptyType(run, "ann");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(run, 13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  ptyType(run, "y");
  playWithAMiss(run);
  ptyFinish(run);
  capture::stopCapture(audio);
  if (HasFatalFailure()) return;

  expectStartSignalAndMiss(audio.left);
}

// A game that ends before its first sound says nothing of it; one that had
// sounds to play says it played them silently, and why.
TEST(GameAudio, WithoutADeviceTheGameSaysItPlayedSilentlyOnceItHadASound) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velox-noaudio-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "asound.conf") << "# no devices at all\n";
  PtyOptions options;
  options.environment = {"ALSA_CONFIG_PATH=" + (dir / "asound.conf").string()};
  {
    PtyRun run;
    ASSERT_TRUE(ptyStart(run, options));
    ASSERT_TRUE(waitForRow(run, 9, "Your Name?")) << ptyScreenText(run);
    ptyCtrl(run, 'c');
    ASSERT_TRUE(ptyWaitExit(run, 20000)) << ptyScreenText(run);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(ptyScreenText(run).find("played silently"), std::string::npos) << ptyScreenText(run);
    ptyFinish(run);
  }
  PtyRun run;
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(waitForRow(run, 9, "Your Name?")) << ptyScreenText(run);
  ptyType(run, "ann");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(run, 13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  ptyType(run, "y");
  playWithAMiss(run);
  // The system's reason in brackets: ALSA's on Linux, winmm's on Windows.
  EXPECT_NE(ptyScreenText(run).find("velox: played silently: no audio device opened ("),
            std::string::npos)
      << ptyScreenText(run);
  ptyFinish(run);
  std::filesystem::remove_all(dir);
}

}  // namespace
