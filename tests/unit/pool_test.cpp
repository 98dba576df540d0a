// The practice pool as compiled: exactly the entries of tools/pool-entries.txt
// in their order. The list's shape (counts by length, order, fixed rows) is
// checked by tools/make_pool.py --check, which ctest runs too.
#include "data/pool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> listedEntries() {
  std::ifstream in(VELOX_SOURCE_DIR "/tools/pool-entries.txt");
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() != '#') entries.push_back(line);
  }
  return entries;
}

TEST(PracticePool, IsTheListedEntriesInOrder) {
  const std::vector<std::string> entries = listedEntries();
  ASSERT_EQ(static_cast<int>(entries.size()), poolSize);
  for (int i = 0; i < poolSize; ++i) {
    EXPECT_EQ(poolEntry(i), entries[static_cast<std::size_t>(i)]) << "entry " << i;
  }
}

}  // namespace
