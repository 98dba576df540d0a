// The window build end to end, as a player runs it: in a real X server
// (Xvfb), keys sent as X key events, the picture read back from the X
// server and read as cells through the font. A planned session leaves the
// same files as the terminal build; a blinking cell is seen on and off; the
// usage text stays in the window until a key; Esc in a round acts at once;
// closing the window mid-round ends the game with 255 and leaves the files
// whole. Built twice: for velox-window, and for veloxw.exe under wine, which
// plays the same session to the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "e2e/planned_round.h"
#include "window/window_driver.h"

namespace {

using window_driver::WindowRun;
using window_driver::XServer;

constexpr int windowClockSpeed = 4;  // the 60-second round takes 15 s

class WindowEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) GTEST_SKIP() << "no Xvfb";
    run.display = server.display;
    setenv("DISPLAY", server.display.c_str(), 1);  // for xdotool and xwd
#ifdef VELOX_WINE_PREFIX
    // Wine's desktop draws on the display its prefix was started with: a
    // prefix of the window tests' own, started anew on this test's server.
    stopWine();
    int status = 0;
    window_driver::output({"/bin/sh", VELOX_WINE_RUN, VELOX_WINE_PREFIX, "--start"}, &status);
    ASSERT_EQ(status, 0) << "wine's prefix did not start";
#endif
  }

#ifdef VELOX_WINE_PREFIX
  void TearDown() override {
    stopWine();
  }

  // The prefix's server stopped, and gone before the next test starts it
  // (--stop waits for it). No wineserver is asked anything after that: even
  // a wait makes the server's folder in the temporary folder anew.
  static void stopWine() {
    window_driver::output({"/bin/sh", VELOX_WINE_RUN, VELOX_WINE_PREFIX, "--stop"});
  }
#endif

  void start(const std::vector<std::string>& arguments, std::vector<std::string> environment = {}) {
    // No sound card is needed: SDL's dummy driver plays into nothing.
    environment.push_back("SDL_AUDIODRIVER=dummy");
    ASSERT_TRUE(run.start(VELOX_WINDOW_LAUNCHER, VELOX_WINDOW_BINARY, arguments, environment));
    ASSERT_TRUE(run.findWindow()) << "no window; exit " << run.exitCode << "\n"
                                  << run.file("stderr.txt");
  }

  // Signs in a new member and starts the round.
  void signInAndStart(const std::string& name) {
    ASSERT_TRUE(run.waitForRow(9, "Your Name?")) << run.screenText();
    run.type(name);
    run.key({"Return"});
    ASSERT_TRUE(run.waitForRow(13, "OK? (Yes/No/Quit)")) << run.screenText();
    run.type("y");
  }

  XServer server;
  WindowRun run;
};

// Where the next key goes: the mark's column on row 10, the character above
// it on row 9, and the status line's counters.
struct Point {
  int column = 0;
  char expected = 0;
  int hits = -1, misses = -1;
};

bool readPoint(WindowRun& run, Point& point) {
  if (!run.read()) return false;
  const std::string echo = run.cells.row(10);
  const std::size_t mark = echo.find('\xDC');
  const std::string line = run.cells.row(9);
  const std::string status = run.cells.row(1);
  if (mark == std::string::npos || mark >= line.size() || status.size() < 31 ||
      status.compare(26, 3, " M:") != 0) {
    return false;
  }
  point.column = static_cast<int>(mark) + 1;
  point.expected = line[mark];
  point.hits = std::atoi(status.substr(22, 4).c_str());
  point.misses = std::atoi(status.substr(29, 2).c_str());
  return true;
}

bool waitForPoint(WindowRun& run, Point& point) {
  return window_driver::waitFor([&] { return readPoint(run, point); }, 20000);
}

// Types the planned keys, three of them wrong, each once the one before has
// shown its effect; returns the characters missed.
std::string playPlannedRound(WindowRun& run) {
  std::string missed;
  for (int key = 0; key < plannedHits + static_cast<int>(plannedMissAt.size()); ++key) {
    Point before;
    EXPECT_TRUE(waitForPoint(run, before)) << run.screenText();
    if (testing::Test::HasFailure()) return missed;
    const bool miss =
        std::find(plannedMissAt.begin(), plannedMissAt.end(), key) != plannedMissAt.end();
    if (miss) missed.push_back(before.expected);
    run.type(std::string(1, miss ? plannedWrongKey : before.expected));
    Point after;
    EXPECT_TRUE(window_driver::waitFor(
        [&] {
          return readPoint(run, after) &&
                 after.hits + after.misses == before.hits + before.misses + 1;
        },
        20000))
        << "key " << key << "\n"
        << run.screenText();
    EXPECT_EQ(after.misses, before.misses + (miss ? 1 : 0)) << "key " << key;
    if (testing::Test::HasFailure()) return missed;
  }
  return missed;
}

TEST_F(WindowEndToEnd, UsageStaysInTheWindowUntilAKey) {
  start({"-x"});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(run.waitForRow(3, "Usage: velox [yourname] [options]")) << run.screenText();
  EXPECT_FALSE(run.exited()) << "the window waits for a key";
  run.key({"a"});
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.file("stderr.txt").find("Usage: velox [yourname] [options]"), std::string::npos);
}

TEST_F(WindowEndToEnd, PlannedSessionLeavesTheFilesOfTheTerminalBuild) {
  const std::string faketime = findFaketimeLibrary();
  if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
  // Each key is an X event and each look a picture of the window, slower
  // than a terminal's bytes (under wine most of all): the clock runs four
  // times as fast, not ten, so the round is not over before the keys are.
  start({"-s"}, fakedClock(faketime, plannedStart, windowClockSpeed));
  if (HasFatalFailure()) return;
  signInAndStart("newbie");
  if (HasFatalFailure()) return;
  const std::string missed = playPlannedRound(run);
  ASSERT_FALSE(HasFailure());

  ASSERT_TRUE(run.waitForRow(13, "Try again? (Y/N)", 60000)) << run.screenText();
  EXPECT_EQ(run.cells.row(9), " GAME OVER ! SCORE:  37 MISSRATE:  7.0%");
  EXPECT_EQ(run.cells.row(10), "     New record! Your Rank : Cadet");
  EXPECT_EQ(run.cells.row(12), "   MISS: " + missed + std::string(27 - missed.size(), '='));
  // What the window shows is the rasteriser's picture of those cells, pixel
  // for pixel: no smoothing, no other shades, nothing out of place.
  std::vector<std::uint32_t> expected(rasterPixels);
  RasterFrame frame;
  frame.cells = run.cells.bytes.data();
  frame.cursorShown = false;
  rasterDraw(frame, std::span<std::uint32_t, rasterPixels>(expected.data(), rasterPixels));
  EXPECT_TRUE(expected == run.picture) << run.screenText();
  run.type("n");

  // The player's row blinks: seen with its text, and without.
  ASSERT_TRUE(run.waitForRow(3, "NEWBIE")) << run.screenText();
  EXPECT_EQ(run.cells.row(3), std::string(" 1") + " " + "  37.00" + "  " + "NEWBIE  " + "  37.00" +
                                  "   37" + "   6.98" + "%");
  EXPECT_TRUE(window_driver::waitFor([&] { return run.read() && run.cells.row(3).empty(); }, 5000))
      << "the player's row never blinked off";
  EXPECT_TRUE(run.waitForRow(3, "NEWBIE", 5000)) << "and on again";
  const std::string mem = run.file("velox.mem");
  const std::string report = run.file("velox.rnk");
  ASSERT_TRUE(run.leaveRanking()) << run.screenText();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(mem, plannedRecord());
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(report, parts, std::regex(plannedReportPattern))) << report;
  EXPECT_EQ(parts[1].str(), plannedReportLine());
}

TEST_F(WindowEndToEnd, EscInARoundActsAtOnce) {
  start({"-s"});
  if (HasFatalFailure()) return;
  signInAndStart("ann");
  if (HasFatalFailure()) return;
  Point point;
  ASSERT_TRUE(waitForPoint(run, point)) << run.screenText();
  run.key({"Escape"});
  EXPECT_TRUE(run.waitForRow(13, "Try again? (Y/N)")) << run.screenText();
}

TEST_F(WindowEndToEnd, ClosingTheWindowMidRoundEndsWith255AndLeavesTheFilesWhole) {
  // A member of the planned session plays again and closes the window mid-round.
  ASSERT_TRUE(run.makeDirectory());
  std::ofstream(run.directory + "/velox.mem", std::ios::binary) << plannedRecord();
  start({"-s"});
  if (HasFatalFailure()) return;
  signInAndStart("newbie");
  if (HasFatalFailure()) return;
  Point point;
  ASSERT_TRUE(waitForPoint(run, point)) << run.screenText();
  int status = 0;
  window_driver::output({X_CLOSE_BINARY, run.window}, &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode, 255);
  // The round had begun: the record is the member's, whole, as the round's
  // start left it (its last scores moved on), never a torn one.
  const std::string mem = run.file("velox.mem");
  EXPECT_EQ(mem.size(), plannedRecord().size());
  EXPECT_EQ(mem.substr(0, 20), plannedRecord().substr(0, 20)) << "the name and the date";
}

}  // namespace
