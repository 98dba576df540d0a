// A whole session of the real binary in a pseudo-terminal, with the game's
// clock started and sped up tenfold from outside by libfaketime: a new
// member signs in, plays one round typing what the screen shows (with a few
// misses), answers N and sees the ranking. Checked at the end: the result
// and ranking screens, the member file byte for byte, the ranking report,
// the exit code and the terminal given back as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>

#include "e2e/game_driver.h"
#include "e2e/pty_test.h"

namespace {

// The 8th: with a score below 100 no bonus time can come on any day, and
// the day shows as " 8" in the dates.
constexpr const char* fakeStart = "2026-12-08 10:00:00";
constexpr int clockSpeed = 10;  // the 60-second round takes about 6 s
constexpr int roundTimeoutMs = 20000;

constexpr int plannedHits = 40;
constexpr std::array<int, 3> missAt = {10, 20, 30};  // key numbers (from 0) typed wrong
constexpr char wrongKey = '#';                       // matches no letter, digit or space
constexpr int score = plannedHits - static_cast<int>(missAt.size());  // 37

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string littleEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// The record a new member NEWBIE has after one round scoring 37 with 40
// hits and 3 misses on the faked day.
std::string expectedRecord() {
  std::string record;
  record += '\x08';
  record += "NEWBIE  ";
  record += '\x0A';
  record += "2026-12- 8";
  record += littleEndian(1, 2);                                          // games
  record += littleEndian(plannedHits, 4);                                // totalHits
  record += littleEndian(static_cast<std::uint32_t>(missAt.size()), 4);  // totalMisses
  record += littleEndian(score, 2);                                      // best
  // recent = 37 = 1.15625 x 2^5: exponent 5 + 129, fraction bits 2^-3 + 2^-5.
  record += std::string("\x86\x00\x00\x00\x00\x14", 6);
  record += littleEndian(score, 2);  // lastScore
  record += littleEndian(0, 2);      // previousScore
  return record;
}

class GameEndToEnd : public PtyTest {
 protected:
  bool waitForRow(int row, std::string_view text, int timeoutMs = 5000) {
    return ptyWaitFor(
        run, [&] { return ptyRowHas(run, row, text); }, timeoutMs);
  }

  // Types the planned keys as the mark moves along, at about five keys a
  // second of the game's clock; returns the expected characters of the misses.
  std::string playRound() {
    std::string missed;
    for (int key = 0; key < plannedHits + static_cast<int>(missAt.size()); ++key) {
      TypingPoint point;
      EXPECT_TRUE(waitForTypingPoint(run, point)) << ptyScreenText(run);
      if (::testing::Test::HasFailure()) return missed;
      const bool miss = std::find(missAt.begin(), missAt.end(), key) != missAt.end();
      if (miss) missed.push_back(point.expected);
      ptyType(run, std::string(1, miss ? wrongKey : point.expected));
      EXPECT_EQ(waitForKeyEffect(run, point), miss ? KeyEffect::miss : KeyEffect::hit)
          << "key " << key << "\n"
          << ptyScreenText(run);
      if (::testing::Test::HasFailure()) return missed;
      pace(20);
    }
    return missed;
  }

  // The typist's pace; the screen keeps up meanwhile.
  void pace(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    while (ptyMillisecondsSince(start) < milliseconds) ptyPump(run, 5);
  }
};

TEST_F(GameEndToEnd, NewMemberPlaysOneRoundAndSeesTheRanking) {
  const std::string faketime = findFaketimeLibrary();
  if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed";
  PtyOptions options;
  options.arguments = {"-s"};
  options.environment = fakedClock(faketime, fakeStart, clockSpeed);
  start(options);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(waitForRow(9, "Your Name?")) << ptyScreenText(run);
  ptyType(run, "newbie");
  ptyKey(run, VTERM_KEY_ENTER);
  ASSERT_TRUE(waitForRow(13, "OK? (Yes/No/Quit)")) << ptyScreenText(run);
  EXPECT_EQ(ptyRow(run, 11), "         NEWBIE   : New Entry");
  ptyType(run, "y");

  const std::string missed = playRound();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ptyRow(run, 12), "   MISS: " + missed + std::string(27 - missed.size(), '='));

  ASSERT_TRUE(waitForRow(13, "Try again? (Y/N)", roundTimeoutMs)) << ptyScreenText(run);
  EXPECT_TRUE(countersShow(run, plannedHits, static_cast<int>(missAt.size())));
  EXPECT_TRUE(ptyRowHas(run, 1, " M: 3 NEWBIE")) << ptyRow(run, 1);
  EXPECT_EQ(ptyRow(run, 9), " GAME OVER ! SCORE:  37 MISSRATE:  7.0%");
  EXPECT_EQ(ptyRow(run, 10), "     New record! Your Rank : Cadet");
  EXPECT_TRUE(ptyRowHas(run, 14, "  Lap TM:***.**"));
  ptyType(run, "n");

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
  const std::string report = fileBytes(run.directory + "/velox.rnk");

  ptyType(run, " ");
  expectEndWith(0);
  if (HasFatalFailure()) return;
  expectTerminalAsFound();

  EXPECT_EQ(mem, expectedRecord());
  const std::string memberLine = std::string(" 1") + " " + "  37.00" + "  " + "NEWBIE  " + "  " +
                                 "Cadet           " + "  " + "  37.00" + "     37" + "    6.98" +
                                 "%";
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(
      report, parts,
      std::regex(
          R"(\* VELOX ver1\.07h \* / RANKING: 2026-12- 8 10:[ 0-9]\d:[ 0-9]\d \*Normal mode\*)"
          "\r\n\r\n"
          "    Recent  Name      Rank              Average   Best    Miss%\r\n\r\n"
          "(.*)\r\n")))
      << report;
  EXPECT_EQ(parts[1].str(), memberLine);
}

}  // namespace
