// The window build heard: velox-window in an X server of its own plays a
// round's start signal and a miss beep through SDL's ALSA driver into the
// paced capture of ALSA's file plugin (audio/capture.h), each note with its
// pitch and its length in ticks, as the terminal build plays them.
#include <gtest/gtest.h>

#include "audio/capture.h"
#include "audio/start_signal.h"
#include "window/window_driver.h"

namespace {

using window_driver::WindowRun;

// The mark's column on row 10, and the character above it on row 9.
bool typingPoint(WindowRun& run, char& expected, int& misses) {
  if (!run.read()) return false;
  const std::size_t mark = run.cells.row(10).find('\xDC');
  const std::string line = run.cells.row(9);
  const std::string status = run.cells.row(1);
  if (mark == std::string::npos || mark >= line.size() || status.size() < 31) return false;
  expected = line[mark];
  misses = std::atoi(status.substr(29, 2).c_str());
  return true;
}

TEST(WindowAudio, TheStartSignalAndAMissHaveTheirPitchesAndLengths) {
  window_driver::XServer server;
  if (!server.start()) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", server.display.c_str(), 1);
  capture::AudioCapture audio;
  ASSERT_TRUE(capture::startCapture(audio));  // ALSA_CONFIG_PATH, which the game inherits
  WindowRun run;
  run.display = server.display;
  ASSERT_TRUE(run.start("", VELOX_WINDOW_BINARY, {}, {"SDL_AUDIODRIVER=alsa"}));
  ASSERT_TRUE(run.findWindow()) << run.file("stderr.txt");
  ASSERT_TRUE(run.waitForRow(9, "Your Name?")) << run.screenText();
  ASSERT_TRUE(capture::waitForFrames(audio, 30000)) << "the device never played";
  run.type("ann");
  run.key({"Return"});
  ASSERT_TRUE(run.waitForRow(13, "OK? (Yes/No/Quit)")) << run.screenText();
  run.type("y");

  char expected = 0;
  int misses = -1;
  ASSERT_TRUE(window_driver::waitFor([&] { return typingPoint(run, expected, misses); }, 30000))
      << run.screenText();
  run.type(expected == 'q' ? "z" : "q");
  // The miss's beep is the last sound checked: once it has played out, the round ends.
  const std::size_t sounds = start_signal::expectedSounds.size();
  EXPECT_TRUE(window_driver::waitFor(
      [&] {
        std::lock_guard lock(audio.mutex);
        const auto heard = capture::findSounds(audio.left, 0, start_signal::soundGap);
        return heard.size() >= sounds && static_cast<std::int64_t>(audio.left.size()) >
                                             heard[sounds - 1].end + capture::frameRate / 10;
      },
      30000))
      << "the miss was never heard whole";
  run.key({"Escape"});
  ASSERT_TRUE(run.waitForRow(13, "Try again? (Y/N)")) << run.screenText();
  run.type("n");
  ASSERT_TRUE(run.leaveRanking()) << run.screenText();
  EXPECT_EQ(run.exitCode, 0);
  capture::stopCapture(audio);
  start_signal::expectStartSignalAndMiss(audio.left);
}

}  // namespace
