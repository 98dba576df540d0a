// One planned session of the real game, the same on every build that runs
// it: the clock faked to start on the 8th at 10:00 and run tenfold, a new
// member NEWBIE who types forty keys as the mark moves along with three
// misses among them, and what that leaves in the member file and the
// ranking report, byte for byte. The Linux end-to-end test and the Windows
// one under wine both play it, so both builds are held to the same bytes.
//
// Header-only, on top of game_driver.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "e2e/game_driver.h"

// The 8th: with a score below 100 no bonus time can come on any day, and
// the day shows as " 8" in the dates.
constexpr const char* plannedStart = "2026-12-08 10:00:00";
constexpr int plannedClockSpeed = 10;  // the 60-second round takes about 6 s
constexpr int plannedRoundTimeoutMs = 20000;

constexpr int plannedHits = 40;
constexpr std::array<int, 3> plannedMissAt = {10, 20, 30};  // key numbers (from 0) typed wrong
constexpr char plannedWrongKey = '#';                       // matches no letter, digit or space
constexpr int plannedScore = plannedHits - static_cast<int>(plannedMissAt.size());  // 37

inline std::string littleEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// The record NEWBIE has after the planned round: 37 with 40 hits and 3
// misses on the faked day.
inline std::string plannedRecord() {
  std::string record;
  record += '\x08';
  record += "NEWBIE  ";
  record += '\x0A';
  record += "2026-12- 8";
  record += littleEndian(1, 2);                                                 // games
  record += littleEndian(plannedHits, 4);                                       // totalHits
  record += littleEndian(static_cast<std::uint32_t>(plannedMissAt.size()), 4);  // totalMisses
  record += littleEndian(plannedScore, 2);                                      // best
  // recent = 37 = 1.15625 x 2^5: exponent 5 + 129, fraction bits 2^-3 + 2^-5.
  record += std::string("\x86\x00\x00\x00\x00\x14", 6);
  record += littleEndian(plannedScore, 2);  // lastScore
  record += littleEndian(0, 2);             // previousScore
  return record;
}

// The ranking report after the planned round: its header (the time of day
// as any), and NEWBIE's line, the one line of the match.
constexpr const char* plannedReportPattern =
    R"(\* VELOX ver1\.07h \* / RANKING: 2026-12- 8 10:[ 0-9]\d:[ 0-9]\d \*Normal mode\*)"
    "\r\n\r\n"
    "    Recent  Name      Rank              Average   Best    Miss%\r\n\r\n"
    "(.*)\r\n";

inline std::string plannedReportLine() {
  return std::string(" 1") + " " + "  37.00" + "  " + "NEWBIE  " + "  " + "Cadet           " +
         "  " + "  37.00" + "     37" + "    6.98" + "%";
}

// The typist's pace; the screen keeps up meanwhile.
inline void pacePlayer(PtyRun& run, int milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  while (ptyMillisecondsSince(start) < milliseconds) ptyPump(run, 5);
}

// Types the planned keys as the mark moves along, at about five keys a
// second of the game's clock; returns the expected characters of the
// misses. A key whose effect does not show fails the test and ends the round.
inline std::string playPlannedRound(PtyRun& run, int timeoutMs = ptyDeadlineMs) {
  std::string missed;
  for (int key = 0; key < plannedHits + static_cast<int>(plannedMissAt.size()); ++key) {
    TypingPoint point;
    EXPECT_TRUE(waitForTypingPoint(run, point, timeoutMs)) << ptyScreenText(run);
    if (::testing::Test::HasFailure()) return missed;
    const bool miss =
        std::find(plannedMissAt.begin(), plannedMissAt.end(), key) != plannedMissAt.end();
    if (miss) missed.push_back(point.expected);
    ptyType(run, std::string(1, miss ? plannedWrongKey : point.expected));
    EXPECT_EQ(waitForKeyEffect(run, point, timeoutMs), miss ? KeyEffect::miss : KeyEffect::hit)
        << "key " << key << "\n"
        << ptyScreenText(run);
    if (::testing::Test::HasFailure()) return missed;
    pacePlayer(run, 20);
  }
  return missed;
}
