// Test support for the member file, export, import and ranking tests: a
// fresh temporary directory per test, the member records (from
// support/member_records.h), and the screen read while the last key is awaited.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/textscreen.h"
#include "core/session.h"
#include "members/memberfile.h"
#include "platform/front/sim/sim.h"
#include "scenario/harness.h"
#include "support/member_records.h"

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

// The names in the current directory, sorted: what a step left behind.
inline std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
using Names = std::vector<std::string>;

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
