// A member file of 100,000 members, more than 16-bit record numbers can
// count: every member signs in and plays wherever it stands in the file, a
// new member goes behind the last, and the ranking says there are too many.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenario/harness.h"
#include "support/member_records.h"

namespace {

constexpr int memberTotal = 100000;

std::string memberName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "M%-7d", number);
  return name;
}

struct ManyMembers : ::testing::Test {
  ScratchDirectory scratch;
  std::string file;
  void SetUp() override {
    std::vector<MemberRecord> members;
    for (int i = 0; i < memberTotal; ++i) members.push_back(member(memberName(i), 1));
    file = memberBytes(members);
    writeWholeFile("velox.mem", file);
  }

  // A whole run for the name: the round runs out untouched, N, and a key
  // once the ranking's message shows.
  int play(const std::string& name) {
    simReset();
    simAnswerPrompts({{"Try again? (Y/N)", "n"}, {"Too many members", "x"}});
    return simRunVelox({name, "-s"});
  }
};

TEST_F(ManyMembers, EveryMemberPlaysWhereverItStands) {
  for (int number : {0, 32767, 32768, 65535, 65536, 65586, memberTotal - 1}) {
    EXPECT_EQ(play(memberName(number)), 1) << number;
    const std::string stored = readWholeFile("velox.mem");
    const std::size_t at = std::size_t(number) * memberRecordSize;
    EXPECT_EQ(memberAt(stored, std::size_t(number)).games, 2) << number;
    EXPECT_EQ(memberAt(stored, std::size_t(number)).name, memberName(number));
    file.replace(at, memberRecordSize, stored, at, memberRecordSize);
    EXPECT_EQ(readWholeFile("velox.mem"), file) << "only member " << number << " changed";
  }
}

TEST_F(ManyMembers, ANewMemberGoesBehindTheLast) {
  EXPECT_EQ(play("NEWBIE"), 1);
  const std::string stored = readWholeFile("velox.mem");
  ASSERT_EQ(stored.size(), std::size_t{memberTotal + 1} * memberRecordSize);
  EXPECT_EQ(stored.substr(0, file.size()), file);
  EXPECT_EQ(memberAt(stored, memberTotal).name, "NEWBIE  ");
  EXPECT_EQ(memberAt(stored, memberTotal).games, 1);
}

}  // namespace
