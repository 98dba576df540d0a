// Support for the round scenarios: a clean simulated machine in a scratch
// directory with the screen set, a signed-in player over a velox.mem fixture,
// and the player's record as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/textscreen.h"
#include "core/random.h"
#include "core/session.h"
#include "members/memberfile.h"
#include "platform/front/sim/sim.h"
#include "round/round.h"
#include "round/roundstate.h"
#include "scenario/harness.h"
#include "shell/signin.h"
#include "support/member_records.h"

constexpr std::uint8_t modeBeforeTheGame = 3;

// One round's world: constructed first, so every test starts clean.
struct RoundWorld {
  ScratchDirectory directory;
  explicit RoundWorld(const SimDateTime& start = {}) {
    simStartClean(start);
    randomSeed(20261222);
    session.soundOn = false;
    session.savedVideoMode = modeBeforeTheGame;
    setVideoMode(7);
  }
  ~RoundWorld() { resetMemberFile(); }
};

inline void writeMemberFile(const std::vector<MemberRecord>& records) {
  writeWholeFile("velox.mem", memberBytes(records));
}

inline std::vector<MemberRecord> readMemberFile() {
  return membersIn(readWholeFile("velox.mem"));
}

// The sign-in over the given member file, with the name as if given on the
// command line (no prompt, no confirmation): the real lookup leaves the
// player found (the last record of that name) or a new member to be appended.
inline void signInAs(const std::string& name, const std::vector<MemberRecord>& file,
                     bool soundOn = false) {
  writeMemberFile(file);
  session.soundOn = soundOn;
  session.nameArgCount = 1;
  session.enteredName = name;
  signIn();
}

// One whole round; the answer to "Try again? (Y/N)".
inline bool playRound() {
  prepareRound();
  runRound();
  return finishRound();
}

// Columns x to x + length - 1 of row y.
inline std::string screenText(int x, int y, int length) {
  return simRowText(y).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(length));
}

// Virtual time since midnight of the start day, in seconds.
inline double simSeconds() {
  return static_cast<double>(simNow()) / simSecond;
}
