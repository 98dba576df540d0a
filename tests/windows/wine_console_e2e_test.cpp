// velox.exe under wine in a pseudo-terminal, read back through libvterm as
// the Linux end-to-end tests read the Linux build: the planned session with
// the member file and the ranking report byte for byte as the Linux build
// writes them, Try again and Esc during play, Ctrl-C at the name prompt, and
// the console given back.
//
// What wine does differently from a Windows console, and what these tests
// therefore see: its console keeps virtual terminal sequences as text, so
// the game draws with the console's cell calls there, on a screen buffer of
// its own, and wine draws that on the terminal itself (no alternate screen;
// the buffer found is not drawn again when it is active again). Esc comes
// as a key record with the character 0. Wine does not see the terminal's
// window change size. It sets the terminal's modes for its keys only once
// something waits on its input, which may come well after the first screen
// on a loaded machine: a key typed before that goes through the terminal's
// line discipline and comes changed (Enter as Ctrl-Enter). So the tests type
// only once the terminal has left its line mode.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "e2e/planned_round.h"
#include "e2e/pty_test.h"

namespace {

// Wine starts a program in about a second once its prefix is made; the
// first screen may take longer on a loaded machine.
constexpr int startTimeoutMs = 60000;
constexpr int screenTimeoutMs = ptyDeadlineMs;

class WineConsole : public PtyTest {
 protected:
  // Starts the game and waits for its first screen.
  void start(std::vector<std::string> arguments, bool fakedTime = false, PtyOptions options = {}) {
    options.arguments = std::move(arguments);
    if (fakedTime) {
      const std::string faketime = findFaketimeLibrary();
      if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
      options.environment = fakedClock(faketime, plannedStart, plannedClockSpeed);
    }
    ASSERT_TRUE(ptyStart(run, options));
    const bool small = options.rows < 16 || options.columns < 41;
    ASSERT_TRUE(small ? waitForRow(5, "Please make it larger.", startTimeoutMs)
                      : waitForRow(9, "Your Name?", startTimeoutMs))
        << ptyScreenText(run);
    ASSERT_TRUE(ptyWaitFor(
        run, [&] { return ptyKeysRaw(run); }, startTimeoutMs))
        << "the terminal stayed in line mode: " << ptyModes(run);
  }

  bool waitForRow(int row, std::string_view text, int timeoutMs = screenTimeoutMs) {
    return PtyTest::waitForRow(row, text, timeoutMs);
  }

  void signIn(std::string_view name) {
    ptyType(run, name);
    ptyKey(run, VTERM_KEY_ENTER);
    ASSERT_TRUE(waitForRow(13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
    ptyType(run, "y");
  }

  void expectEndWith(int code) { PtyTest::expectEndWith(code, screenTimeoutMs); }

  // The terminal's modes as at the start and the cursor shown; not one
  // virtual terminal sequence of the game's shown as text (as wine shows
  // any that reach its console).
  void expectConsoleAsFound() {
    EXPECT_EQ(ptyModes(run), run.modesAtStart);
    EXPECT_TRUE(run.cursorVisible);
    const std::string screen = ptyScreenText(run);
    EXPECT_EQ(screen.find("[?"), std::string::npos) << screen;
    EXPECT_FALSE(std::regex_search(screen, std::regex(R"(\[\d+;\d+H)"))) << screen;
  }
};

TEST_F(WineConsole, PlannedSessionWritesTheBytesTheLinuxBuildWrites) {
  start({"-s"}, true);
  if (HasFatalFailure() || IsSkipped()) return;
  ptyType(run, "newbie");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  EXPECT_EQ(ptyRow(run, 11), "         NEWBIE   : New Entry");
  ptyType(run, "y");

  const std::string missed = playPlannedRound(run, screenTimeoutMs);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ptyRow(run, 12), "   MISS: " + missed + std::string(27 - missed.size(), '='));
  ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)", plannedRoundTimeoutMs)) << ptyScreenText(run);
  EXPECT_EQ(ptyRow(run, 9), " GAME OVER ! SCORE:  37 MISSRATE:  7.0%");
  EXPECT_EQ(ptyRow(run, 10), "     New record! Your Rank : Cadet");
  ptyType(run, "n");

  ASSERT_TRUE(ptyWaitFor(
      run,
      [&] { return ptyRowHas(run, 1, "** VELOX RANKING ** /") && ptyRowHas(run, 3, "NEWBIE"); },
      screenTimeoutMs))
      << ptyScreenText(run);
  EXPECT_EQ(ptyRow(run, 2), "    Recent  Name    Average Best   Miss%");
  EXPECT_EQ(ptyRow(run, 3), std::string(" 1") + " " + "  37.00" + "  " + "NEWBIE  " + "  37.00" +
                                "   37" + "   6.98" + "%");
  // Blinking is bright in the console's colours: the player's own row
  // stands out from the heading above it.
  VTermScreenCell own = ptyCell(run, 13, 3), heading = ptyCell(run, 13, 2);
  EXPECT_TRUE(!vterm_color_is_equal(&own.fg, &heading.fg) || own.attrs.bold != heading.attrs.bold);
  ptyType(run, " ");
  expectEndWith(0);
  if (HasFatalFailure()) return;
  expectConsoleAsFound();

  EXPECT_EQ(fileBytes(run.directory + "/velox.mem"), plannedRecord());
  const std::string report = fileBytes(run.directory + "/velox.rnk");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(report, parts, std::regex(plannedReportPattern))) << report;
  EXPECT_EQ(parts[1].str(), plannedReportLine());
}

// Esc ends a round at once (wine gives it with the character 0), Try again
// starts the next, and N after it shows the ranking.
TEST_F(WineConsole, EscEndsTheRoundAndTryAgainPlaysAnother) {
  start({"-s"}, true);
  if (HasFatalFailure() || IsSkipped()) return;
  signIn("ann");
  if (HasFatalFailure()) return;
  for (int round = 1; round <= 2; ++round) {
    TypingPoint point;
    ASSERT_TRUE(waitForTypingPoint(run, point, screenTimeoutMs)) << ptyScreenText(run);
    ptyType(run, std::string(1, point.expected));
    ASSERT_EQ(waitForKeyEffect(run, point, screenTimeoutMs), KeyEffect::hit) << ptyScreenText(run);
    ptyKey(run, VTERM_KEY_ESCAPE);
    ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)")) << "round " << round << "\n"
                                                    << ptyScreenText(run);
    EXPECT_EQ(ptyRow(run, 9), " GAME OVER ! SCORE:   1 MISSRATE:  0.0%");
    ptyType(run, round == 1 ? "y" : "n");
  }
  ASSERT_TRUE(ptyWaitFor(
      run, [&] { return ptyRowHas(run, 1, "** VELOX RANKING **") && ptyRowHas(run, 3, "ANN"); },
      screenTimeoutMs))
      << ptyScreenText(run);
  ptyType(run, " ");
  expectEndWith(0);
  if (HasFatalFailure()) return;
  expectConsoleAsFound();
  // Both rounds counted: the name, then the games after the date.
  const std::string record = fileBytes(run.directory + "/velox.mem");
  EXPECT_EQ(record.substr(0, 9),
            "\x08"
            "ANN     ");
  EXPECT_EQ(record.substr(20, 2), littleEndian(2, 2));
}

// Wine's console sends its terminal every cell written to it: a hit, which
// changes a few cells of three rows, is written as those cells, not as the
// screen's 2000 (about 800 bytes a hit then, about 90 now).
TEST_F(WineConsole, AHitSendsOnlyTheCellsItChanged) {
  start({"-s"});
  if (HasFatalFailure()) return;
  signIn("cells");
  if (HasFatalFailure()) return;
  constexpr int hits = 5;
  std::size_t bytes = 0;
  for (int hit = 0; hit < hits; ++hit) {
    TypingPoint point;
    ASSERT_TRUE(waitForTypingPoint(run, point, screenTimeoutMs)) << ptyScreenText(run);
    ptyPump(run, 0);
    const std::size_t before = run.output.size();
    ptyType(run, std::string(1, point.expected));
    ASSERT_TRUE(ptyWaitFor(
        run, [&] { return hitShown(run, point); }, screenTimeoutMs))
        << ptyScreenText(run);
    bytes += run.output.size() - before;
  }
  EXPECT_LT(bytes / hits, 400U) << bytes << " bytes for " << hits << " hits";
  ptyKey(run, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)")) << ptyScreenText(run);
  ptyType(run, "n");
  ASSERT_TRUE(ptyWaitFor(
      run, [&] { return ptyRowHas(run, 1, "** VELOX RANKING **") && ptyRowHas(run, 3, "CELLS"); },
      screenTimeoutMs))
      << ptyScreenText(run);
  ptyType(run, " ");
  expectEndWith(0);
}

// A name given on the command line signs in the member its letters typed at
// the prompt would: "josé" is JOS and é (82h in the member file), not the
// byte of another code page or a "?".
TEST_F(WineConsole, ANameArgumentOutsideAsciiIsTheNameTyped) {
  PtyOptions options;
  options.arguments = {"jos\u00e9", "-s"};
  ASSERT_TRUE(ptyStart(run, options));
  TypingPoint point;
  ASSERT_TRUE(waitForTypingPoint(run, point, startTimeoutMs)) << ptyScreenText(run);
  ptyKey(run, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)")) << ptyScreenText(run);
  ptyType(run, "n");
  EXPECT_TRUE(ptyWaitFor(
      run,
      [&] { return ptyRowHas(run, 1, "** VELOX RANKING **") && ptyRowHas(run, 3, "JOS\u00e9 "); },
      screenTimeoutMs))
      << ptyScreenText(run);
  ptyType(run, " ");
  expectEndWith(0);
  EXPECT_EQ(fileBytes(run.directory + "/velox.mem").substr(0, 9),
            "\x08"
            "JOS\x82    ");
}

// Started in a console of its own, as a double-click starts it (so wine
// starts every program), the usage stays until a key: the window would
// close with the program.
TEST_F(WineConsole, TheLastMessageStaysUntilAKeyInAConsoleOfItsOwn) {
  PtyOptions options;
  options.arguments = {"-x"};
  ASSERT_TRUE(ptyStart(run, options));
  auto shown = [&](std::string_view text) {
    return ptyScreenText(run).find(text) != std::string::npos;
  };
  ASSERT_TRUE(ptyWaitFor(
      run, [&] { return shown("Press any key to close this window."); }, startTimeoutMs))
      << ptyScreenText(run);
  EXPECT_TRUE(shown("VELOX ver1.07h for HP95/100/200LX")) << ptyScreenText(run);
  EXPECT_FALSE(run.outputEnded);
  ptyType(run, "x");
  expectEndWith(1);
}

// Ctrl-C at the name prompt is a key the game reads, and it ends the game
// with 255, the console given back, no member file made.
TEST_F(WineConsole, CtrlCAtTheNamePromptEndsWith255) {
  start({"-s"});
  if (HasFatalFailure()) return;
  ptyType(run, "bo");
  ptyCtrl(run, 'c');
  expectEndWith(255);
  if (HasFatalFailure()) return;
  expectConsoleAsFound();
  EXPECT_FALSE(std::filesystem::exists(run.directory + "/velox.mem"));
}

// A console window smaller than the game shows the notice in its place, as
// a terminal does; the game runs on behind it.
TEST_F(WineConsole, ASmallWindowShowsTheNotice) {
  PtyOptions options;
  options.rows = 12;
  options.columns = 30;
  start({"-s"}, false, options);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ptyScreenText(run),
            "Terminal too small:\nVELOX needs at least\n41 columns, 16 rows\n"
            "(now 30x12).\nPlease make it larger.\n" +
                std::string(7, '\n'));
  ptyCtrl(run, 'c');
  expectEndWith(255);
}

}  // namespace
