// Test support for the member file, export, import and ranking tests: a
// fresh temporary directory per test, records and their file bytes, and
// running an operation that ends the program to get its exit code.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/textscreen.h"
#include "members/memberfile.h"
#include "members/record.h"
#include "platform/sim/sim.h"
#include "scenario/harness.h"
#include "shell/session.h"

// Each test runs in its own temporary directory, removed afterwards.
class MemberFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace();
    startAt({});
  }
  // A clean simulation at the given date and time, the screen as start-up
  // leaves it.
  void startAt(const SimDateTime& start) {
    simStartClean(start);
    session.savedVideoMode = getVideoMode();
    setVideoMode(7);
  }
  void TearDown() override {
    resetMemberFile();
    scratch.reset();
  }
  std::optional<ScratchDirectory> scratch;
};

inline std::string memberBytes(const std::vector<MemberRecord>& records) {
  std::string bytes;
  for (const MemberRecord& record : records) {
    MemberBytes one = encodeMember(record);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}

inline MemberRecord member(std::string name, std::int16_t games = 0, std::int32_t hits = 0,
                           std::int32_t misses = 0, std::int16_t best = 0, double recent = 0,
                           std::int16_t last = 0, std::int16_t previous = 0,
                           std::string createdOn = "2001-11-15") {
  return {std::move(name), std::move(createdOn), games, hits, misses, best, recent, last, previous};
}

inline bool sameRecord(const MemberRecord& a, const MemberRecord& b) {
  return a.name == b.name && a.createdOn == b.createdOn && a.games == b.games &&
         a.totalHits == b.totalHits && a.totalMisses == b.totalMisses && a.best == b.best &&
         a.recent == b.recent && a.lastScore == b.lastScore && a.previousScore == b.previousScore;
}

// The screen while the program waits for its last key (the orderly end
// clears it), and Enter as that key.
struct ScreenAtKey {
  std::string rows[26];
  std::uint8_t attributes[26][81] = {};

  // Row y without its trailing blanks.
  std::string row(int y) const {
    const std::string& text = rows[y];
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attribute(int x, int y) const { return attributes[y][x]; }
};

inline void answerLastKey(ScreenAtKey& screen) {
  simSetTypist(10'000'000, [&screen] {
    for (int y = 1; y <= 25; ++y) {
      screen.rows[y] = simRowText(y);
      for (int x = 1; x <= 80; ++x) screen.attributes[y][x] = simAttribute(x, y);
    }
    return 13;
  });
}
