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

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/capture.h"
#include "audio/start_signal.h"
#include "e2e/game_driver.h"

namespace {

// The game's clock starts at ten in the morning, so that a round never meets
// midnight (the game starts none then). On Linux it runs at a quarter of the
// wall clock's speed (libfaketime; the monotonic clock that the audio path
// keeps time by is left alone), so its notes last four times as many frames
// while the audio still plays in real time. A note lasts as long as the game
// held it, and a game woken late on a busy machine holds a note longer or
// shorter by how late it was: on the wall clock's ticks, 20 ms late already
// failed the test. Under wine the clock keeps the wall clock's speed: wine
// takes the time of day partly from its server, which runs without the faked
// clock.
#ifdef VELOX_UNDER_WINE
constexpr const char* clockSpeed = "x1";
constexpr double clockSlowdown = 1;
#else
constexpr const char* clockSpeed = "x0.25";
constexpr double clockSlowdown = 4;
#endif
// On the slowed clock up to 90 ms of a late wake-up stays well under half a
// tick, so that a note a tick too long or too short still fails.
const start_signal::Timing timing =
    clockSlowdown > 1 ? start_signal::Timing{capture::tickFrames * clockSlowdown,
                                             0.4 * capture::tickFrames* clockSlowdown}
                      : start_signal::Timing{};
using start_signal::expectedSounds;
using start_signal::soundGap;

bool waitForRow(PtyRun& run, int row, std::string_view text, int timeoutMs = 20000) {
  return ptyWaitFor(
      run, [&] { return ptyRowHas(run, row, text); }, timeoutMs);
}

// The name prompt shown, and the terminal taking its keys raw (under wine
// only once the game waits for a key).
bool waitForNamePrompt(PtyRun& run) {
  return waitForRow(run, 9, "Your Name?", ptyDeadlineMs) &&
         ptyWaitFor(run, [&] { return ptyKeysRaw(run); });
}

// Plays the round: after GO a key that is not the one expected, then Esc
// (once the miss beep has played out, when it is heard), N at "Try again?"
// and a key at the ranking. (What sounds after the miss, the round's end, is
// not among the notes checked.)
void playWithAMiss(PtyRun& run, capture::AudioCapture* audio = nullptr) {
  TypingPoint point;
  ASSERT_TRUE(waitForTypingPoint(run, point, 60000)) << ptyScreenText(run);
  ptyType(run, point.expected == 'q' ? "z" : "q");
  ASSERT_EQ(waitForKeyEffect(run, point), KeyEffect::miss) << ptyScreenText(run);
  if (audio != nullptr) {
    ASSERT_TRUE(capture::waitForSounds(*audio, expectedSounds.size(), soundGap, 30000))
        << "the miss beep never played out";
  }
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
  const std::string faketime = findFaketimeLibrary();
  if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
  options.environment.insert(
      options.environment.end(),
      {"LD_PRELOAD=" + faketime, std::string("FAKETIME=@2026-12-08 10:00:00 ") + clockSpeed,
       "FAKETIME_DONT_FAKE_MONOTONIC=1"});
  PtyRun run;
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(waitForNamePrompt(run)) << ptyScreenText(run);
  // The device opens beside the game, which never waits for it: a change
  // made before it plays sounds at once when it does. Under wine on a busy
  // machine the opening can take longer than the way to the start tune, so
  // the round starts once the device plays (its first frames of silence).
  ASSERT_TRUE(capture::waitForFrames(audio, 30000)) << "the device never played";
  ptyType(run, "ann");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(run, 13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  ptyType(run, "y");
  playWithAMiss(run, &audio);
  ptyFinish(run);
  capture::stopCapture(audio);
  if (HasFatalFailure()) return;

  start_signal::expectStartSignalAndMiss(audio.left, timing);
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
    ASSERT_TRUE(waitForNamePrompt(run)) << ptyScreenText(run);
    ptyCtrl(run, 'c');
    ASSERT_TRUE(ptyWaitExit(run, 20000)) << ptyScreenText(run);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(ptyScreenText(run).find("played silently"), std::string::npos) << ptyScreenText(run);
    ptyFinish(run);
  }
  PtyRun run;
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(waitForNamePrompt(run)) << ptyScreenText(run);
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
