// The round's result: the end of play on screen, the miss rate, the round
// added to the player's record on disk, the result and rank lines with the
// new-record notice and the fanfare, and "Try again? (Y/N)".
#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/effects.h"
#include "console/format.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "console/tunes.h"
#include "core/session.h"
#include "core/titles.h"
#include "members/memberfile.h"
#include "round/engine.h"
#include "round/round.h"
#include "round/roundstate.h"
#include "round/turnaway.h"

namespace {
constexpr std::string_view newRecordNotice = "New record!";
constexpr std::string_view rankLabel = " Your Rank : ";
// The rank line is centred in 40 columns: 40 less the label's 13.
constexpr int rankLineRoom = 27;

void endPlay() {
  putTextAt(10, 14, 7, "***.**");
  roundOverSound(session.soundOn);
  roundState.bonusGranted = 0;
  roundState.banner = std::string(bannerWidth, ' ');
  showBanner(0, roundState.banner);
}

void computeResult() {
  RoundState& r = roundState;
  r.score = roundScore(r.hits, r.misses, session.gpMode);
  r.keysTotal = r.hits + r.misses;
  r.missRate = r.keysTotal != 0 ? r.misses / r.keysTotal * 100 : 0;
}

// Adds the round to the stored record, which still carries the provisional
// lastScore 0; returns the notice ("New record!" or empty).
std::string_view recordRound() {
  const RoundState& r = roundState;
  std::string_view notice;
  const UpdateResult result = updateMember(session.playerIndex, [&](MemberRecord& player) {
    ++player.games;
    player.totalHits += r.hits;
    player.totalMisses += r.misses;
    if (player.best < r.score) {
      player.best = r.score;
      notice = newRecordNotice;
    }
    player.lastScore = r.savedLastScore;
    updateRecent(r.score, player);
    session.player = player;
  });
  goOnAfterUpdate(result);
  return notice;
}

void showResultLine() {
  const RoundState& r = roundState;
  const std::string score = session.gpMode ? "GAME OVER ! SCR:" + formatReal(r.score / 10.0, 6, 1)
                                           : "GAME OVER ! SCORE:" + formatInt(r.score, 4);
  gotoXY(2, 9);
  consoleWriteLine(score + " MISSRATE:" + formatReal(r.missRate, 5, 1) + "%");
}

void showRankLine(std::string_view notice, std::string_view title) {
  const int x = (rankLineRoom - static_cast<int>(notice.size() + title.size())) / 2 + 1;
  putTextAt(x, 10, 23, notice);
  if (!notice.empty()) newRecordSound(session.soundOn);
  setColour(7);
  putText(rankLabel);
  setColour(15);
  putText(title);
}

bool askTryAgain() {
  putTextAt(13, 13, 23, "Try again? (Y/N)");
  gotoXY(29, 13);
  setColour(7);
  return askYesNo();
}
}  // namespace

bool finishRound() {
  endPlay();
  computeResult();
  const std::string_view notice = recordRound();
  showResultLine();
  waitNextSecond();
  waitNextSecond();
  const std::int16_t title = titleScore(roundState.score, session.gpMode);
  showRankLine(notice, rankTitle(title));
  playFanfare(session.soundOn, title);
  return askTryAgain();
}
