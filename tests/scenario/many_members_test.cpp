// A member file of 100,000 members, more than 16-bit record numbers can
// count: every member signs in and plays wherever it stands in the file, a
// new member goes behind the last, and the ranking says there are too many.
#include <gtest/gtest.h>

#include <cstdio>

#include "members/record.h"
#include "scenario/harness.h"

namespace {

constexpr int memberTotal = 100000;

std::string memberName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "M%-7d", number);
  return name;
}

std::string memberBytes(int number, std::int16_t games) {
  MemberRecord record;
  record.name = memberName(number);
  record.createdOn = "2026-12- 1";
  record.games = games;
  const MemberBytes bytes = encodeMember(record);
  return {bytes.begin(), bytes.end()};
}

struct ManyMembers : ::testing::Test {
  ScratchDirectory scratch;
  std::string file;
  void SetUp() override {
    file.reserve(std::size_t{memberTotal + 1} * memberRecordSize);
    for (int i = 0; i < memberTotal; ++i) file += memberBytes(i, 1);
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
    file.replace(std::size_t(number) * memberRecordSize, memberRecordSize, [&] {
      MemberBytes bytes;
      const std::string stored = readWholeFile("velox.mem");
      std::copy_n(stored.begin() + std::ptrdiff_t(number) * memberRecordSize, memberRecordSize,
                  bytes.begin());
      EXPECT_EQ(decodeMember(bytes).games, 2) << number;
      EXPECT_EQ(decodeMember(bytes).name, memberName(number));
      return std::string(bytes.begin(), bytes.end());
    }());
    EXPECT_EQ(readWholeFile("velox.mem"), file) << "only member " << number << " changed";
  }
}

TEST_F(ManyMembers, ANewMemberGoesBehindTheLast) {
  EXPECT_EQ(play("NEWBIE"), 1);
  const std::string stored = readWholeFile("velox.mem");
  ASSERT_EQ(stored.size(), std::size_t{memberTotal + 1} * memberRecordSize);
  EXPECT_EQ(stored.substr(0, file.size()), file);
  MemberBytes bytes;
  std::copy_n(stored.end() - memberRecordSize, memberRecordSize, bytes.begin());
  EXPECT_EQ(decodeMember(bytes).name, "NEWBIE  ");
  EXPECT_EQ(decodeMember(bytes).games, 1);
}

}  // namespace
