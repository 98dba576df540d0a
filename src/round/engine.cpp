// The round engine: one busy loop of passes. Each pass shows a new line when
// the last one is typed, refreshes the lap time, handles at most one key,
// works out the seconds left from the time of day, redraws what depends on
// the second, and grants bonus time once per round. The pass never waits:
// the platform sleeps when a pass finds nothing new.
#include "round/engine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/bigdigits.h"
#include "console/clock.h"
#include "console/effects.h"
#include "console/format.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "core/random.h"
#include "core/session.h"
#include "core/titles.h"
#include "data/pool.h"
#include "platform/clock_service.h"
#include "round/round.h"
#include "round/roundstate.h"

namespace {
constexpr std::uint8_t escKey = 27;
constexpr std::string_view cursorMark = "\xDC";  // lower half block under the next character
constexpr int lineLimit = 40;                    // a line plus its two end spaces stays within
constexpr std::int16_t bonusPoolLimit = 199;     // digit strings only

RoundState& r = roundState;

void showNewLine() {
  buildLine();
  r.linePos = 1;
  r.lineLength = static_cast<std::int16_t>(r.line.size());
  ++r.lineCount;
  putTextAt(18, 1, 15, formatInt(r.lineCount, 2));
  showBanner(r.bonusGranted, r.banner);
  putTextAt(1, 9, r.bonusGranted > 0 ? 18 : 2, r.line);
  putTextAt(1, 10, 23, cursorMark);
}

// The text changes only with the tick, so a pass in the same tick has
// nothing to format or draw again.
void showLapTime() {
  const auto lapTicks = static_cast<std::uint16_t>(tickCount() - r.startTick);
  r.lapTime = lapTicks * secondsPerTick;
  if (lapTicks == r.lapTicksShown) return;
  r.lapTicksShown = lapTicks;
  putTextAt(10, 14, 7, formatReal(r.lapTime, 6, 2));
}

void takeHit() {
  const std::string typed(1, static_cast<char>(r.key));
  putTextAt(r.linePos, 10, 7, typed);
  putTextAt(r.linePos + 1, 10, 23, cursorMark);
  ++r.linePos;
  ++r.hits;
  ++r.hitsThisSecond;
  if (r.hitsThisSecond > r.peakHitsPerSecond) r.peakHitsPerSecond = r.hitsThisSecond;
  putTextAt(18 + r.hitsThisSecond, 14, 10, typed);
}

void takeMiss() {
  r.missedLetters.push_back(static_cast<char>(r.expected));
  putTextAt(10 + r.misses, 12, 13, std::string(1, static_cast<char>(r.expected)));
  ++r.misses;
  missBeep(session.soundOn);
}

// The score, the split line at every positive multiple of 50 and the
// counters on row 1, after every key (Esc included).
void showKeyResults() {
  r.score = roundScore(r.hits, r.misses, session.gpMode);
  showScore(r.score);
  if (r.score > 0 && r.score % 50 == 0) {
    std::string split = "(";
    split += formatInt(r.score, 4);
    split += "):";
    split += formatReal(r.lapTime, 6, 2);
    putTextAt(3, 15, 7, split);
  }
  putTextAt(23, 1, 15, formatInt(r.hits, 4) + " M:" + formatInt(r.misses, 2));
}

void handleKey() {
  r.key = pollKey();
  if (r.key == 0) return;
  r.expected = static_cast<std::uint8_t>(r.line[static_cast<std::size_t>(r.linePos - 1)]);
  if (keyMatches(r.key, r.expected)) {
    takeHit();
  } else if (r.key == escKey) {
    r.aborted = true;
  } else {
    takeMiss();
  }
  showKeyResults();
}

// Whole seconds from the time of day, so each second of the countdown is a
// whole second of the clock; a clock that went back counts as time up.
void computeSecondsLeft() {
  if (r.aborted) {
    r.secondsLeft = 0;
    return;
  }
  const std::int32_t now = secondsOfDay();
  if (now < r.startSecond) {
    r.secondsLeft = 0;
    return;
  }
  const std::int32_t left = (r.roundLength + r.bonusGranted) - (now - r.startSecond);
  r.secondsLeft = static_cast<std::int16_t>(left < 0 ? 0 : left);
}

// Puts the scale back over the keys of the seconds before: the cells keep
// the reverse video those keys left, so the round's peak stays visible.
void redrawSpeedGauge() {
  gotoXY(18, 14);
  consoleWrite(speedScale.substr(0, static_cast<std::size_t>(r.peakHitsPerSecond)));
}

void showChangedSecond() {
  if (r.secondsLeft == r.shownSeconds) return;
  r.hitsThisSecond = 0;
  redrawSpeedGauge();
  showSecondsLeft(r.secondsLeft);
  if (r.secondsLeft <= 10 || r.secondsLeft == 30) countdownBeep(r.secondsLeft, session.soundOn);
}

// Time up with a score of 100 or more whose last digit is the day's: a few
// seconds of digit strings, once per round. The date is read only when the
// rest of the rule holds.
bool bonusDue() {
  return r.secondsLeft <= 0 && r.bonusGranted == 0 && r.score >= 100 &&
         r.score % 10 == dayOfMonth() % 10;
}

void grantBonus() {
  bonusChime(session.soundOn);
  r.lineLength = 0;
  r.bonusGranted = bonusSeconds(r.score);
  r.secondsLeft = r.bonusGranted;
  r.poolLimit = bonusPoolLimit;
  r.banner = bonusBanner;
}

void runPass() {
  if (r.linePos > r.lineLength) showNewLine();
  showLapTime();
  handleKey();
  computeSecondsLeft();
  showChangedSecond();
  r.shownSeconds = r.secondsLeft;
  if (bonusDue()) grantBonus();
}
}  // namespace

void buildLine() {
  r.line.clear();
  r.entry.clear();
  do {
    r.line += r.entry;
    r.line += ' ';
    r.entry = poolEntry(randomBelow(r.poolLimit));
  } while (r.line.size() + r.entry.size() <= lineLimit);
  r.line = r.line.substr(1, r.line.size() - 2);
}

bool keyMatches(std::uint8_t key, std::uint8_t expected) {
  return (key | 0x20) == (expected | 0x20);
}

void showBanner(std::int16_t bonusGranted, std::string_view banner) {
  setColour(7);
  clearRow(9);
  if (bonusGranted > 0) setColour(14);
  gotoXY(1, 10);
  putText(banner);
}

void showScore(std::int16_t score) {
  scoreColour(score);
  const auto magnitude = static_cast<std::int16_t>(std::abs(score));
  if (session.gpMode) {
    gotoXY(36, 3);
    bigNumber4(magnitude);
  } else {
    gotoXY(34, 3);
    bigNumber3(magnitude);
  }
}

void showSecondsLeft(std::int16_t seconds) {
  setColour(timeColour(seconds));
  gotoXY(15, 3);
  bigNumber3(seconds);
}

void runRound() {
  r.linePos = 1;
  r.lineLength = 0;
  r.hitsThisSecond = 0;
  r.peakHitsPerSecond = 0;
  r.lapTicksShown = -1;
  do {
    runPass();
  } while (r.secondsLeft > 0 && r.missedLetters.size() < missLimit);
}
