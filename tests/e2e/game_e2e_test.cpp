// A whole session of the real binary in a pseudo-terminal, with the game's
// clock started and sped up tenfold from outside by libfaketime: a new
// member signs in, plays one round typing what the screen shows (with a few
// misses), answers N and sees the ranking. Checked at the end: the result
// and ranking screens, the member file byte for byte, the ranking report,
// the exit code and the terminal given back as found.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/planned_round.h"
#include "e2e/pty_test.h"

namespace {

class GameEndToEnd : public PtyTest {};

TEST_F(GameEndToEnd, NewMemberPlaysOneRoundAndSeesTheRanking) {
  const std::string faketime = findFaketimeLibrary();
  if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
  PtyOptions options;
  options.arguments = {"-s"};
  options.environment = fakedClock(faketime, plannedStart, plannedClockSpeed);
  start(options);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(waitForRow(9, "Your Name?")) << ptyScreenText(run);
  ptyType(run, "newbie");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  EXPECT_EQ(ptyRow(run, 11), "         NEWBIE   : New Entry");
  ptyType(run, "y");

  const std::string missed = playPlannedRound(run);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ptyRow(run, 12), "   MISS: " + missed + std::string(27 - missed.size(), '='));

  ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)", plannedRoundTimeoutMs)) << ptyScreenText(run);
  EXPECT_TRUE(countersShow(run, plannedHits, static_cast<int>(plannedMissAt.size())));
  EXPECT_TRUE(ptyRowHas(run, 1, " M: 3 NEWBIE")) << ptyRow(run, 1);
  EXPECT_EQ(ptyRow(run, 9), " GAME OVER ! SCORE:  37 MISSRATE:  7.0%");
  EXPECT_EQ(ptyRow(run, 10), "     New record! Your Rank : Cadet");
  EXPECT_TRUE(ptyRowHas(run, 14, "  Lap TM:***.**"));
  ptyType(run, "n");

  // The report is written before the ranking shows, so that the key typed
  // as soon as it shows is read: it is whole from the first sight of it.
  ASSERT_TRUE(ptyWaitFor(run, [&] { return ptyRowHas(run, 1, "** VELOX RANKING ** /"); }))
      << ptyScreenText(run);
  const std::string report = fileBytes(run.directory + "/velox.rnk");
  // The player's row is the last the ranking draws.
  ASSERT_TRUE(ptyWaitFor(run, [&] {
    return ptyRowHas(run, 1, "** VELOX RANKING ** /") && ptyRowHas(run, 3, "NEWBIE");
  })) << ptyScreenText(run);
  EXPECT_TRUE(std::regex_match(
      ptyRow(run, 1), std::regex(R"(\*\* VELOX RANKING \*\* /2026-12- 8 10:[ 0-9]\d:[ 0-9]\d)")))
      << ptyRow(run, 1);
  EXPECT_EQ(ptyRow(run, 2), "    Recent  Name    Average Best   Miss%");
  EXPECT_EQ(ptyRow(run, 3), std::string(" 1") + " " + "  37.00" + "  " + "NEWBIE  " + "  37.00" +
                                "   37" + "   6.98" + "%");
  EXPECT_TRUE(ptyCell(run, 13, 3).attrs.blink) << "the player's own row stands out";
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(ptyRow(run, row), "") << "row " << row;
  const std::string mem = fileBytes(run.directory + "/velox.mem");

  ptyType(run, " ");
  expectEndWith(0);
  if (HasFatalFailure()) return;
  expectTerminalAsFound();

  EXPECT_EQ(mem, plannedRecord());
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(report, parts, std::regex(plannedReportPattern))) << report;
  EXPECT_EQ(parts[1].str(), plannedReportLine());
}

}  // namespace
