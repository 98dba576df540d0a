// The text screen: ColourCode ranges, both routes to the cells, the cursor.
#include "console/textscreen.h"

#include <gtest/gtest.h>

#include "platform/front/sim/sim.h"

namespace {
struct TextScreenTest : ::testing::Test {
  void SetUp() override {
    simReset();
    resetTextScreen();
    clearScreen();
  }
};

// A cleared cell: no character, the normal attribute.
void expectCleared(int x, int y) {
  EXPECT_EQ(simChar(x, y), 0x00) << x << ", " << y;
  EXPECT_EQ(simAttribute(x, y), 0x07) << x << ", " << y;
}

// Where the next putText writes, and with which attribute.
void expectWriteState(int x, int y, std::uint8_t attribute) {
  EXPECT_EQ(textScreen.writeX, x);
  EXPECT_EQ(textScreen.writeY, y);
  EXPECT_EQ(textScreen.attribute, attribute);
}

TEST(ColourCode, RangesMapToTheFiveAttributes) {
  struct Case {
    int code;
    int attribute;
  };
  for (const Case c : {Case{0, 0x00},
                       {1, 0x07},
                       {7, 0x07},
                       {8, 0x70},
                       {15, 0x70},
                       {16, 0x87},
                       {23, 0x87},
                       {24, 0xF0},
                       {255, 0xF0}}) {
    EXPECT_EQ(colourAttribute(static_cast<std::uint8_t>(c.code)), c.attribute) << c.code;
  }
}

TEST_F(TextScreenTest, PutTextFillsCellsAndMovesTheWritePosition) {
  gotoXY(78, 5);
  setColour(9);
  putText("abc");
  EXPECT_EQ(simChar(78, 5), 'a');
  EXPECT_EQ(simChar(80, 5), 'c');
  EXPECT_EQ(simAttribute(79, 5), 0x70);
  expectWriteState(81, 5, 0x70);
  putText("");
  EXPECT_EQ(textScreen.writeX, 81);
  // The cells are one array: text past column 80 runs on into the next row.
  putText("d");
  EXPECT_EQ(simChar(1, 6), 'd');
}

TEST_F(TextScreenTest, TwoPutTextsContinueAndClearScreenResets) {
  putText("ab");
  putText("cd");
  EXPECT_EQ(simRowText(1).substr(0, 4), "abcd");
  EXPECT_EQ(simAttribute(1, 1), 0x07);
  setColour(20);
  clearScreen();
  expectCleared(1, 1);
  expectCleared(80, 25);
  expectWriteState(1, 1, 0x07);
}

TEST_F(TextScreenTest, ConsoleWriteKeepsTheCellsAttributes) {
  setVideoMode(7);
  gotoXY(5, 3);
  setColour(10);
  putText("xxxxxx");
  gotoXY(2, 3);
  setColour(20);  // no effect on console text
  consoleWrite("TIME:");
  EXPECT_EQ(simRowText(3).substr(0, 10), " TIME:xxxx");
  EXPECT_EQ(simAttribute(2, 3), 0x07);
  EXPECT_EQ(simAttribute(5, 3), 0x70);  // reverse cells stay reverse
  EXPECT_EQ(simAttribute(6, 3), 0x70);
  expectWriteState(2, 3, 0x87);  // the write position does not follow
  consoleWriteLine("!");
  consoleWrite("y");
  EXPECT_EQ(simChar(1, 4), 'y');
}

TEST_F(TextScreenTest, ClearRowMovesNothing) {
  gotoXY(7, 8);
  setColour(15);
  putText("row");
  clearRow(8);
  expectCleared(7, 8);
  expectCleared(9, 8);
  expectWriteState(10, 8, 0x70);
}

TEST_F(TextScreenTest, ShowCursorKeepsTheShape) {
  const bool visibleAtStart = simCursorVisible();
  showCursor(false);
  EXPECT_FALSE(simCursorVisible());
  showCursor(true);
  EXPECT_TRUE(simCursorVisible());
  EXPECT_TRUE(visibleAtStart);
}
}  // namespace
