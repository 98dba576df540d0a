// Big digits: glyphs, the blank cells written too, the decimal mark, the
// write position after each call.
#include "console/bigdigits.h"

#include <gtest/gtest.h>

#include "console/textscreen.h"
#include "platform/front/sim/sim.h"

namespace {
// The 3x5 box with its top-left at (x, y), blocks as '#', spaces as '.',
// anything else (a cell never written) as 'x'.
std::string box(int x, int y) {
  std::string text;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 3; ++column) {
      const std::uint8_t c = simChar(x + column, y + row);
      text += c == 0xDB ? '#' : c == ' ' ? '.' : 'x';
    }
    if (row < 4) text += '/';
  }
  return text;
}

struct BigDigitsTest : ::testing::Test {
  void SetUp() override {
    simReset();
    resetTextScreen();
    clearScreen();
  }
};

TEST_F(BigDigitsTest, ThreeDigitsWithLeadingZerosAndOnlyTheLowest) {
  struct Case {
    int n;
    const char* hundreds;
    const char* tens;
    const char* units;
  };
  const char* zero = "###/#.#/#.#/#.#/###";
  const char* six = "###/#../###/#.#/###";
  for (const Case c :
       {Case{0, zero, zero, zero}, {60, zero, six, zero}, {1000, zero, zero, zero}}) {
    gotoXY(15, 3);
    bigNumber3(static_cast<std::int16_t>(c.n));
    EXPECT_EQ(box(15, 3), c.units) << c.n;
    EXPECT_EQ(box(11, 3), c.tens) << c.n;
    EXPECT_EQ(box(7, 3), c.hundreds) << c.n;
    EXPECT_EQ(textScreen.writeX, 3);
    EXPECT_EQ(textScreen.writeY, 3);
  }
}

TEST_F(BigDigitsTest, FourDigitsWithTheDecimalMark) {
  gotoXY(36, 3);
  setColour(20);
  bigNumber4(1234);
  EXPECT_EQ(box(36, 3), "#.#/#.#/###/..#/..#");
  EXPECT_EQ(box(28, 3), "###/..#/###/#../###");
  EXPECT_EQ(box(24, 3), "..#/..#/..#/..#/..#");
  EXPECT_EQ(box(32, 3), "###/..#/###/..#/###");
  EXPECT_EQ(simChar(35, 8), 0x02);
  EXPECT_EQ(simAttribute(35, 8), 0x87);
  EXPECT_EQ(simAttribute(24, 7), 0x87);
  // The columns between the digits are not written.
  for (int y = 3; y <= 7; ++y) {
    EXPECT_EQ(simChar(35, y), 0x00);
    EXPECT_EQ(simChar(27, y), 0x00);
  }
  EXPECT_EQ(textScreen.writeX, 20);
  EXPECT_EQ(textScreen.writeY, 3);
}

TEST_F(BigDigitsTest, OneOverEightLeavesNoTrace) {
  gotoXY(10, 3);
  bigDigit(8);
  gotoXY(10, 3);
  bigDigit(1);
  EXPECT_EQ(box(10, 3), "..#/..#/..#/..#/..#");
}

TEST_F(BigDigitsTest, OutOfRangeDrawsNothing) {
  for (const int d : {10, -1}) {
    gotoXY(10, 3);
    bigDigit(static_cast<std::int16_t>(d));
    EXPECT_EQ(box(10, 3), "xxx/xxx/xxx/xxx/xxx");
    EXPECT_EQ(textScreen.writeX, 10);
    EXPECT_EQ(textScreen.writeY, 3);
  }
}
}  // namespace
