// A simulated typist for round scenarios: it reads the line on row 9 at the
// cursor mark on row 10 and types that character, at a given speed, with
// chosen keys typed wrong, and answers the prompts that end a round.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/front/sim/sim.h"

struct TypistPlan {
  double keysPerSecond = 5;
  std::set<int> missAt = {};   // 1-based numbers of the keys typed wrong
  int keyLimit = -1;           // stops typing after this many keys; -1 never
  bool escAfterLimit = false;  // then presses Esc once
  bool capitals = false;       // types letters in upper case
  std::string answers = "n";   // to "Try again? (Y/N)", in turn; "n" once used up
};

// What the typist did, for the test to compare with the round's counts.
struct TypistLog {
  int hits = 0;
  int misses = 0;
  int escapes = 0;
};

// A key that matches no character of a line (letters, digits, space).
inline constexpr char wrongKey = '#';

// The character the round expects now, or -1 when no line is being typed.
inline int keyUnderMark() {
  for (int x = 1; x <= 40; ++x) {
    if (simChar(x, 10) != 0xDC) continue;
    const std::uint8_t c = simChar(x, 9);
    return c == 0 ? -1 : c;
  }
  return -1;
}

inline bool screenRowStartsWith(int y, int x, std::string_view text) {
  return simRowText(y).compare(static_cast<std::size_t>(x - 1), text.size(), text) == 0;
}

inline std::shared_ptr<TypistLog> startTypist(const TypistPlan& plan) {
  auto log = std::make_shared<TypistLog>();
  struct Progress {
    std::size_t answer = 0;
    bool promptSeen = false;
    bool sessionOver = false;
  };
  auto progress = std::make_shared<Progress>();
  const auto interval = static_cast<std::int64_t>(simSecond / plan.keysPerSecond);
  simSetTypist(interval, [plan, log, progress]() -> int {
    Progress& p = *progress;
    // The prompt stays until the answer is read; askYesNo's flush may throw
    // the first answer away, so it is given again while the prompt shows.
    if (screenRowStartsWith(13, 13, "Try again? (Y/N)")) {
      p.promptSeen = true;
      return p.answer < plan.answers.size() ? plan.answers[p.answer] : 'n';
    }
    if (p.promptSeen) {
      p.promptSeen = false;
      p.sessionOver = p.answer >= plan.answers.size() || plan.answers[p.answer] != 'y';
      ++p.answer;
    }
    // The screens that wait for any key: the ranking, the midnight guard.
    if (p.sessionOver || screenRowStartsWith(1, 1, "Today meets tomorrow...")) return ' ';
    const int expected = keyUnderMark();
    if (expected < 0) return -1;
    const int typed = log->hits + log->misses;
    if (plan.keyLimit >= 0 && typed >= plan.keyLimit) {
      if (!plan.escAfterLimit || log->escapes > 0) return -1;
      ++log->escapes;
      return 27;
    }
    if (plan.missAt.contains(typed + 1)) {
      ++log->misses;
      return wrongKey;
    }
    ++log->hits;
    if (plan.capitals && expected >= 'a' && expected <= 'z') return expected - 'a' + 'A';
    return expected;
  });
  return log;
}
