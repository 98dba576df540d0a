// The practice pool's shape: what the round engine relies on when it draws
// entries by index and packs them into a line.
#include "data/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace {

bool allIn(std::string_view text, char low, char high) {
  return std::all_of(text.begin(), text.end(), [=](char c) { return c >= low && c <= high; });
}

TEST(PracticePool, HasDigitStringsThenSortedWordsOfTheGivenLengths) {
  ASSERT_EQ(poolSize, 2316);
  std::map<std::size_t, int> digitLengths;
  std::map<std::size_t, int> wordLengths;
  int leadingZeros = 0;
  for (int i = 0; i < poolSize; ++i) {
    std::string_view entry = poolEntry(i);
    SCOPED_TRACE("entry " + std::to_string(i) + " \"" + std::string(entry) + "\"");
    ASSERT_GE(entry.size(), 1u);
    ASSERT_LE(entry.size(), 16u);
    if (i < 200) {
      EXPECT_TRUE(allIn(entry, '0', '9'));
      ++digitLengths[entry.size()];
      leadingZeros += entry.front() == '0';
    } else {
      EXPECT_TRUE(allIn(entry, 'a', 'z'));
      ++wordLengths[entry.size()];
      // Strictly ascending, so no word comes twice.
      if (i > 200) {
        EXPECT_LT(poolEntry(i - 1), entry);
      }
    }
  }
  const std::map<std::size_t, int> expectedDigitLengths{{1, 33}, {2, 24}, {3, 34},
                                                        {4, 40}, {5, 32}, {6, 37}};
  const std::map<std::size_t, int> expectedWordLengths{
      {2, 13},   {3, 91},  {4, 259}, {5, 305}, {6, 347}, {7, 318}, {8, 253}, {9, 197},
      {10, 145}, {11, 86}, {12, 60}, {13, 28}, {14, 11}, {15, 2},  {16, 1}};
  EXPECT_EQ(digitLengths, expectedDigitLengths);
  EXPECT_EQ(leadingZeros, 24);
  EXPECT_EQ(wordLengths, expectedWordLengths);

  const std::map<int, std::string_view> fixedRows{
      {0, "849"},          {1, "64"},        {2, "8"},       {3, "40363"},
      {8, "727295"},       {198, "08878"},   {199, "22"},    {200, "aback"},
      {201, "abandon"},    {202, "ability"}, {2313, "zeal"}, {2314, "zinc"},
      {2315, "zoological"}};
  for (const auto& [index, entry] : fixedRows) EXPECT_EQ(poolEntry(index), entry) << index;
}

}  // namespace
