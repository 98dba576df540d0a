// The round set-up: the status screen of each mode, the start signal and the
// keys typed during it, the midnight guard.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "scenario/round_support.h"
#include "scenario/typist.h"

namespace {

// Rows 1 to 15, right blanks trimmed; full blocks as '#', the faces 01h and
// 02h as 'o' and '@'.
std::vector<std::string> picture() {
  std::vector<std::string> rows;
  for (int y = 1; y <= 15; ++y) {
    std::string row = simRowText(y);
    for (char& c : row) {
      if (c == '\xDB') c = '#';
      if (c == '\x01') c = 'o';
      if (c == '\x02') c = '@';
    }
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

TEST(RoundStart, StatusScreenOfEachMode) {
  using Attributes = std::vector<std::tuple<int, int, int>>;
  // Rows 9 to 15 are the same in both modes.
  const std::vector<std::string> lowerRows{
      "            @ @ @   GO !!!!",
      "",
      "",
      "   MISS: ===========================",
      "",
      "  Lap TM:        |----|----|----|-",
      "                 0    5    10   15 /sec",
  };
  // putText in its colours, console text on the cleared cells.
  const Attributes normalAttributes{
      {1, 1, 0x70},   {15, 1, 0x70},  {33, 1, 0x70},  {41, 1, 0x70}, {42, 1, 0x07},  {2, 3, 0x07},
      {15, 3, 0x07},  {20, 3, 0x07},  {34, 3, 0x07},  {4, 12, 0x07}, {10, 12, 0x07}, {3, 14, 0x07},
      {18, 14, 0x07}, {18, 15, 0x07}, {36, 15, 0x87}, {13, 9, 0x07}, {21, 9, 0x07},
  };
  struct Case {
    const char* name;
    std::vector<std::string> upperRows;  // rows 1 to 8
    Attributes attributes;
    int roundLength;
  };
  const std::vector<Case> cases{
      {"BOB     ",
       {
           "VELOX ver1.07h S: 1 H:   0 M: 0 BOB",
           "",
           " TIME:### ### ###  SCORE:### ### ###",
           "      # # #   # #        # # # # # #",
           "      # # ### # #        # # # # # #",
           "      # # # # # #        # # # # # #",
           "      ### ### ###        ### ### ###",
           "",
       },
       normalAttributes,
       60},
      {".BOB    ",
       {
           "VELOX ver1.07h S: 1 H:   0 M: 0 .BOB",
           "                                 GP mode",
           " TIME:### ### ###  SCR:### ### ### ###",
           "      #   # # # #      # # # # # # # #",
           "      ### # # # #      # # # # # # # #",
           "      # # # # # #      # # # # # # # #",
           "      ### ### ###      ### ### ### ###",
           "                                  @",
       },
       {{34, 2, 0x87}},
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoundWorld world;
    signInAs(c.name, {});
    prepareRound();
    std::vector<std::string> expected = c.upperRows;
    expected.insert(expected.end(), lowerRows.begin(), lowerRows.end());
    EXPECT_EQ(picture(), expected);
    for (const auto& [x, y, attribute] : c.attributes)
      EXPECT_EQ(simAttribute(x, y), attribute) << x << "," << y;
    EXPECT_EQ(roundState.roundLength, c.roundLength);
    EXPECT_EQ(roundState.shownSeconds, c.roundLength);
    EXPECT_EQ(roundState.banner, std::string(40, ' '));
  }
}

// With sound off every step after the lights comes at a change of the
// second: the clock starts five seconds after the first one.
TEST(RoundStart, MidnightGuard) {
  struct Case {
    const char* name;
    int hour, minute, second;
    bool guarded;
  };
  const std::vector<Case> cases{
      {"BOB     ", 23, 57, 59, false},
      {"BOB     ", 23, 58, 0, true},
      {".BOB    ", 23, 48, 59, false},
      {".BOB    ", 23, 49, 0, true},
  };
  for (const Case& c : cases) {
    const int clockStart = (c.hour * 60 + c.minute) * 60 + c.second;
    const int begin = clockStart - 5;
    SCOPED_TRACE(testing::Message() << c.name << " " << clockStart);
    RoundWorld world({.hour = begin / 3600,
                      .minute = begin / 60 % 60,
                      .second = begin % 60,
                      .nanosecond = 500'000'000});
    signInAs(c.name, {});
    startTypist({.keyLimit = 0});
    const int code = simExitCodeOf([] { prepareRound(); });
    EXPECT_EQ(roundState.startSecond, clockStart);
    // The record was appended before the start signal either way.
    ASSERT_EQ(readMemberFile().size(), 1u);
    EXPECT_EQ(readMemberFile()[0].games, 0);
    if (!c.guarded) {
      EXPECT_EQ(code, -1);
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(simVideoMode(), modeBeforeTheGame);
    EXPECT_TRUE(simCursorVisible());
  }
}

TEST(RoundStart, MidnightGuardMessage) {
  RoundWorld world({.hour = 23, .minute = 59, .second = 0});
  signInAs("BOB     ", {});
  // Holds the message on screen: the key is the one waitKey is waiting for.
  std::string rows;
  simSetTypist(simSecond / 10, [&rows]() -> int {
    if (simRowText(1).starts_with("Today")) {
      rows = simRowText(1) + "|" + simRowText(2);
      return ' ';
    }
    return -1;
  });
  EXPECT_EQ(simExitCodeOf([] { prepareRound(); }), 1);
  const std::string expected = "Today meets tomorrow...|    by the VELOX team";
  EXPECT_EQ(rows.substr(0, 23), expected.substr(0, 23));
  EXPECT_EQ(rows.substr(81, 21), expected.substr(24));
}

}  // namespace
