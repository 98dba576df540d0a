// The real binary in a pseudo-terminal: the usage text without the screen
// ever being switched, the terminal given back exactly as found on every way
// out, the notice on a small terminal and the redraw after a resize, and
// Ctrl-Z that stops the game and brings its screen back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/pty_harness.h"
#include "e2e/pty_test.h"

namespace {

// Overlapping matches count too, because each search resumes one character after the last match
// began: "aa" is found twice in "aaa".
std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TerminalEndToEnd : public PtyTest {
 protected:
  // A failed ASSERT_TRUE returns only from this helper; the calling test records the failure and
  // carries on with its next line.
  void waitForNamePrompt() {
    ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 9, "Your Name?"); }))
        << ptyScreenText(run);
  }

  // Needs the name prompt on the screen already. It stops with the confirmation unanswered, so the
  // caller picks the way on: Esc ends the game, a cursor key goes back to the prompt.
  void signInAs(const std::string& name) {
    ptyType(run, name);
    ptyKey(run, VTERM_KEY_ENTER);
    ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 13, "OK? (Yes/No/Quit)"); }))
        << ptyScreenText(run);
  }
};

TEST_F(TerminalEndToEnd, UsageLeavesTheScreenAlone) {
  const std::vector<std::vector<std::string>> cases = {{"-?"}, {"bob", "-q"}};
  for (const auto& arguments : cases) {
    PtyOptions options;
    options.arguments = arguments;
    start(options);
    expectEndWith(1);
    EXPECT_NE(run.output.find("Usage: velox [yourname] [options]"), std::string::npos)
        << run.output;
    // Searching for the bare Esc byte catches any control sequence, the switch to the alternate
    // screen included.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequence at all";
    EXPECT_EQ(ptyModes(run), run.modesAtStart);
    ptyFinish(run);
    // A fresh PtyRun keeps the output, screen and modes of this case out of the checks of the
    // next.
    run = PtyRun{};
  }
}

TEST_F(TerminalEndToEnd, WithoutATerminalOnlyTheUsageWorks) {
  PlainRun usage = ptyRunWithoutTerminal({"-?"});
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_NE(usage.output.find("Usage: velox [yourname] [options]"), std::string::npos);

  PlainRun game = ptyRunWithoutTerminal({});
  EXPECT_EQ(game.exitCode, 1);
  EXPECT_EQ(game.errors, "velox: standard input and output must be a terminal\n");
  EXPECT_EQ(game.output, "");
}

TEST_F(TerminalEndToEnd, OrderlyEndGivesTheTerminalBack) {
  start();
  waitForNamePrompt();
  EXPECT_TRUE(run.altScreen);
  EXPECT_NE(ptyModes(run), run.modesAtStart) << "raw keys, no echo while the game runs";
  EXPECT_TRUE(ptyRowHas(run, 1, "Hey! Welcome to the VELOX-OLYMPIC !!"));
  EXPECT_TRUE(ptyCell(run, 2, 1).attrs.reverse);
  EXPECT_TRUE(ptyRowHas(run, 3, "\u2588  \u2588")) << "full blocks drawn as their glyph";

  signInAs("bob");
  EXPECT_TRUE(ptyCell(run, 12, 13).attrs.blink);
  EXPECT_FALSE(ptyCell(run, 12, 13).attrs.reverse);
  // Esc at the confirmation is an orderly end, hence exit code 0 and not the 255 of a break.
  ptyKey(run, VTERM_KEY_ESCAPE);
  expectEndWith(0);
  expectTerminalAsFound();
}

TEST_F(TerminalEndToEnd, RunTimeErrorIsReportedOnTheTerminalGivenBack) {
  PtyOptions options;
  // With the name on the command line there is no prompt to wait for; the run goes straight to its
  // end.
  options.arguments = {"bob"};
  options.prepare = [](const std::string& directory) {
    std::filesystem::create_directory(directory + "/velox.mem");  // cannot be opened as a file
  };
  start(options);
  // The exit code is the number of the run-time error, the 005 of the message checked below.
  expectEndWith(5);
  expectTerminalAsFound();
  EXPECT_TRUE(ptyRowHas(run, 1, "Runtime error 005 at")) << ptyScreenText(run);
}

TEST_F(TerminalEndToEnd, CursorKeyIsNoEsc) {
  start();
  waitForNamePrompt();
  signInAs("bob");
  // Up arrives as 0 and 72, which the confirmation takes as No: the welcome
  // screen and the prompt come back, and the program does not end.
  ptyKey(run, VTERM_KEY_UP);
  // Row 9 already reads "Your Name? bob" when Up is pressed, so waiting for the prompt alone would
  // succeed on the old screen. The empty row 13 and the missing "bob" show that the screen was
  // really redrawn.
  ASSERT_TRUE(ptyWaitFor(run, [this] {
    return ptyRow(run, 13).empty() && ptyRow(run, 9).find("Your Name?") != std::string::npos &&
           ptyRow(run, 9).find("bob") == std::string::npos;
  })) << ptyScreenText(run);
  signInAs("bob");
  ptyKey(run, VTERM_KEY_ESCAPE);
  expectEndWith(0);
}

TEST_F(TerminalEndToEnd, BreakEndsWith255AndGivesTheTerminalBack) {
  struct Way {
    const char* name;
    int signal;  // 0: Ctrl-C typed
  };
  const std::vector<Way> ways = {
      {"Ctrl-C", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    start();
    waitForNamePrompt();
    // Ctrl-C goes in through the terminal as a key, while the signals are sent straight to the
    // game's process; both ways must end alike.
    if (way.signal == 0) {
      ptyCtrl(run, 'c');
    } else {
      kill(run.gamePid, way.signal);
    }
    expectEndWith(255);
    expectTerminalAsFound();
    ptyFinish(run);
    run = PtyRun{};
  }
}

TEST_F(TerminalEndToEnd, SmallTerminalShowsANoticeAndARegrowRedrawsWhole) {
  start();
  waitForNamePrompt();
  // Half a name is left in the field so that the redraw has typed text to restore; the "b" typed
  // after the regrow must complete it to "bob".
  ptyType(run, "bo");
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 9, "Your Name? bo"); }));
  // Taken only after the echo of "bo" has arrived, since a picture taken earlier could never equal
  // the redrawn screen.
  std::string whole = ptyScreenText(run);

  ptyResize(run, 10, 30);
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 1, "Terminal too small"); }))
      << ptyScreenText(run);

  ptyResize(run, 25, 80);
  ASSERT_TRUE(ptyWaitFor(run, [&] { return ptyScreenText(run) == whole; })) << ptyScreenText(run);

  ptyType(run, "b");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 13, "OK? (Yes/No/Quit)"); }));
  EXPECT_TRUE(ptyRowHas(run, 9, "Your Name? bob"));
  ptyKey(run, VTERM_KEY_ESCAPE);
  expectEndWith(0);
  expectTerminalAsFound();
}

TEST_F(TerminalEndToEnd, CtrlZStopsTheGameAndFgBringsItBackWhole) {
  PtyOptions options;
  options.jobControl = true;
  start(options);
  waitForNamePrompt();
  ptyType(run, "bo");
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 9, "Your Name? bo"); }));
  std::string whole = ptyScreenText(run);

  ptyCtrl(run, 'z');
  ASSERT_TRUE(ptyWaitStopped(run));
  // These checks belong between the stop and ptyContinue: once the game runs again it takes back
  // its own modes and the alternate screen.
  EXPECT_EQ(ptyModes(run), run.modesAtStart) << "the shell gets its terminal back";
  EXPECT_FALSE(run.altScreen);
  EXPECT_TRUE(run.cursorVisible);

  ptyContinue(run);
  // Both conditions are awaited together, because the text has to match on the game's own screen,
  // not on the one it was started from.
  ASSERT_TRUE(ptyWaitFor(run, [&] { return run.altScreen && ptyScreenText(run) == whole; }))
      << ptyScreenText(run);
  EXPECT_NE(ptyModes(run), run.modesAtStart);

  ptyType(run, "b");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(ptyWaitFor(run, [this] { return ptyRowHas(run, 13, "OK? (Yes/No/Quit)"); }));
  EXPECT_TRUE(ptyRowHas(run, 9, "Your Name? bob")) << "Ctrl-Z is no key of the game's";
  ptyKey(run, VTERM_KEY_ESCAPE);
  expectEndWith(0);
  expectTerminalAsFound();
}

TEST_F(TerminalEndToEnd, HangUpWhileStoppedEndsWithoutTakingTheTerminalAgain) {
  PtyOptions options;
  options.jobControl = true;
  start(options);
  waitForNamePrompt();
  ptyCtrl(run, 'z');
  ASSERT_TRUE(ptyWaitStopped(run));
  // Sent while the game is stopped, SIGHUP stays pending and is delivered when ptyContinue lets
  // the process run again.
  kill(run.gamePid, SIGHUP);
  ptyContinue(run);
  expectEndWith(255);
  expectTerminalAsFound();
  // The one switch is that of the start; a second would mean that the game took the screen again
  // after being continued.
  EXPECT_EQ(countOf(run.output, alternateScreenOn), 1u);
}

// With no audio device, a game that ends before its first sound has played
// nothing silently, and says nothing of sound.
TEST_F(TerminalEndToEnd, CtrlCBeforeAnySoundSaysNothingOfTheMissingDevice) {
  // mkdtemp writes the final name over the X's in place, so the path has to be a modifiable
  // string.
  std::string dir = (std::filesystem::temp_directory_path() / "velox-noaudio-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path config = std::filesystem::path(dir) / "asound.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // game starts.
  std::ofstream(config) << "# no devices at all\n";
  PtyOptions options;
  options.environment = {"ALSA_CONFIG_PATH=" + config.string()};
  start(options);
  waitForNamePrompt();
  ptyCtrl(run, 'c');
  expectEndWith(255);
  EXPECT_EQ(run.output.find("played silently"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
