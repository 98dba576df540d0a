// The round set-up: the player's record brought up to date on disk, the
// round's counters, the status screen, the start signal with its lights,
// tune and beeps, and the round's clock started at a change of the second.
// A round that could run past midnight is not started.
#include <cstdint>
#include <string>

#include "console/bigdigits.h"
#include "console/clock.h"
#include "console/effects.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "console/tunes.h"
#include "core/session.h"
#include "core/shutdown.h"
#include "data/pool.h"
#include "members/memberfile.h"
#include "round/engine.h"
#include "round/round.h"
#include "round/roundstate.h"
#include "round/turnaway.h"

namespace {
constexpr std::int16_t normalLength = 60;
constexpr std::int16_t gpLength = 600;
constexpr std::int32_t secondsPerDay = 86400;
constexpr std::string_view whiteFace = "\x01 ";  // a start light still to turn
constexpr std::string_view blackFace = "\x02 ";  // a start light turned

// At a new member's first round: appends the record (true), or finds that
// another session added the same name meanwhile; then the record is the
// player's (false), unless that session still plays: the player is turned
// away, as when the file is full.
bool enterNewMember() {
  switch (appendMember(session.player)) {
    case AppendResult::appended:
      return true;
    case AppendResult::alreadyThere:
      return false;
    case AppendResult::playingElsewhere:
      turnAway(playingElsewhereText);
    case AppendResult::fileFull:
      turnAway(memberFileFullText);
  }
  return false;
}

// While the round runs the stored record carries lastScore 0, so a round that
// never ends counts as a score of 0 at the next update. A new member's record
// is appended here.
void storeProvisionalRecord() {
  if (!session.playerFound) {
    newMember(session.player);
    if (enterNewMember()) return;
  }
  goOnAfterUpdate(updateMember(session.playerIndex, [](MemberRecord& record) {
    roundState.savedLastScore = record.lastScore;
    record.lastScore = 0;
    session.player = record;
  }));
}

void resetCounters() {
  resetRoundState();
  roundState.banner = std::string(bannerWidth, ' ');
  roundState.poolLimit = poolSize;
  roundState.roundLength = session.gpMode ? gpLength : normalLength;
  roundState.shownSeconds = roundState.roundLength;
}

void consoleWriteAt(int x, int y, std::string_view text) {
  gotoXY(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  consoleWrite(text);
}

void drawStatusScreen() {
  clearScreen();
  putTextAt(1, 1, 9, "VELOX ver1.07h");
  setColour(15);
  putText(" S: 1 H:   0 M: 0 ");
  setColour(10);
  putText("         ");
  putTextAt(33, 1, 10, session.player.name);
  putTextAt(3, 14, 7, "Lap TM:");
  if (session.gpMode) putTextAt(34, 2, 23, "GP mode");
  consoleWriteAt(2, 3, "TIME:");
  showSecondsLeft(roundState.roundLength);
  consoleWriteAt(20, 3, session.gpMode ? "SCR:" : "SCORE:");
  showScore(0);
  consoleWriteAt(4, 12, "MISS: ");
  consoleWriteAt(10, 12, std::string(missLimit, '='));
  consoleWriteAt(18, 14, speedScale);
  putTextAt(18, 15, 1, "0    5    10   15 ");
  setColour(17);
  putText("/sec");
}

// The lights, the tune, "READY !", two beeps and "GO !!!!", each step after
// the tune at a change of the second. Keys typed up to GO are thrown away;
// keys typed after it are the round's first.
void giveStartSignal() {
  gotoXY(13, 9);
  setColour(4);
  putText(whiteFace);
  putText(whiteFace);
  setColour(2);
  putText(whiteFace);
  waitNextSecond();
  if (session.gpMode) {
    gpStartTune(session.soundOn);
  } else {
    startTune(session.soundOn);
  }
  setColour(2);
  putText("  ");
  setColour(20);
  putText("READY !");
  waitNextSecond();
  gotoXY(13, 9);
  setColour(4);
  putText(blackFace);
  readyBeep(session.soundOn);
  waitNextSecond();
  setColour(4);
  putText(blackFace);
  readyBeep(session.soundOn);
  waitNextSecond();
  setColour(2);
  putText(blackFace);
  putText("  ");
  putText("GO !!!!");
  goBeep(session.soundOn);
  flushKeys();
  waitNextSecond();
  roundState.startTick = tickCount();
  roundState.startSecond = secondsOfDay();
}

// The countdown reads the time of day, which starts again at midnight.
void guardMidnight() {
  if (roundState.startSecond < secondsPerDay - (roundState.roundLength + 60)) return;
  clearScreen();
  consoleWriteLine("Today meets tomorrow...");
  consoleWriteLine("    by the VELOX team");
  waitKey();
  shutdown(session.savedVideoMode, 1);
}
}  // namespace

void prepareRound() {
  // The reset clears the whole round record, so it comes before the stored
  // last score is kept in it.
  resetCounters();
  storeProvisionalRecord();
  drawStatusScreen();
  giveStartSignal();
  guardMidnight();
}
