// The shared number formatting of screens and reports.
#include "console/format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatReal, RoundsTiesAwayFromZeroAndPads) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {12.125, 0, 2, "12.13"},  // an exact tie goes away from zero
      {-0.125, 0, 2, "-0.13"},
      {2.5, 0, 0, "3"},
      {-2.5, 3, 0, " -3"},
      {9.995, 0, 2, "9.99"},  // the double lies below 9.995: no tie
      {0.995, 0, 2, "0.99"},
      {99.996, 7, 2, " 100.00"},  // rounding carries into a new digit
      {0.4, 7, 2, "   0.40"},     // at least one digit before the point
      {-12.5, 7, 2, " -12.50"},
      {100.0, 8, 2, "  100.00"},
      {123.45, 8, 2, "  123.45"},
      {100.0, 6, 1, " 100.0"},
      {1234567.891, 7, 2, "1234567.89"},  // wider than its width: written whole
      {0.0, 6, 2, "  0.00"},
      {1e-9, 0, 2, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatReal(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

TEST(FormatInt, RightAlignedNeverCut) {
  EXPECT_EQ(formatInt(5, 2), " 5");
  EXPECT_EQ(formatInt(-7, 3), " -7");
  EXPECT_EQ(formatInt(123, 2), "123");
  EXPECT_EQ(formatInt(0, 0), "0");
}

}  // namespace
