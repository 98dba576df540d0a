// A velox.mem replaced while a member plays (a restore from a backup): the
// round, at its start or its end, finds the member again in the new file and
// goes on there, or says why it cannot and turns the player away.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scenario/round_support.h"
#include "support/other_session.h"

namespace {

const MemberRecord ann = member("ANN     ", 1);
const MemberRecord bob = member("BOB     ", 2);
const MemberRecord cat = member("CAT     ", 3);

std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(ReplacedMemberFile, TheRoundGoesOnInTheNewFileOrTurnsThePlayerAway) {
  struct Case {
    const char* what;
    bool atTheEnd;  // replaced during the round, else before its start
    std::vector<MemberRecord> restored;
    bool markedThere;  // another session plays BOB in the new file
    const char* line;  // row 11; none: the round goes on
  } cases[] = {
      {"found again at the start", false, {cat, bob}, false, nullptr},
      {"found again at the end", true, {cat, ann, bob}, false, nullptr},
      {"not there at the start", false, {cat, ann}, false, "BOB      : not in the new file"},
      {"not there at the end", true, {cat}, false, "BOB      : not in the new file"},
      {"played there", false, {bob, ann}, true, "BOB      : playing elsewhere"},
  };
  for (const Case& c : cases) {
    RoundWorld world;
    signInAs("BOB     ", {ann, bob});
    std::optional<OtherSession> other;
    auto replace = [&] {
      writeWholeFile("restored", memberBytes(c.restored));
      ASSERT_TRUE(replaceOpenFile("restored", memberFileName));
      other.emplace();
      if (c.markedThere) {
        ASSERT_TRUE(other->markPlaying(0));
      }
    };
    std::string row10, row11;
    simSetTypist(10'000'000, [&]() -> int {
      if (simRowText(13).find("Try again? (Y/N)") != std::string::npos) return 'n';
      if (simRowText(10).find("replaced") == std::string::npos) return -1;
      row10 = trimmed(simRowText(10));
      row11 = trimmed(simRowText(11));
      return 'x';
    });
    // Esc ends the round at once.
    simTypeKeyAt(simNow() + 8 * simSecond, 27);
    const int code = simExitCodeOf([&] {
      if (!c.atTheEnd) replace();
      prepareRound();
      runRound();
      if (c.atTheEnd) replace();
      finishRound();
    });
    if (c.line == nullptr) {
      // finishRound returned: the answer to "Try again?" was a No.
      EXPECT_EQ(code, -1) << c.what;
      const std::vector<MemberRecord> file = readMemberFile();
      ASSERT_EQ(file.size(), c.restored.size()) << c.what;
      EXPECT_EQ(file.back().games, 3) << c.what;
      EXPECT_EQ(session.playerIndex, std::ssize(c.restored) - 1) << c.what;
      continue;
    }
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(row10, "         velox.mem replaced meanwhile") << c.what;
    EXPECT_EQ(row11, std::string(9, ' ') + c.line) << c.what;
    EXPECT_EQ(readWholeFile(memberFileName), memberBytes(c.restored)) << c.what;
  }
}

}  // namespace
