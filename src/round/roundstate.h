// One round's counters, texts and clock marks. There is one record for the
// whole run; the round set-up resets it at the start of every round, the
// engine fills it, and the result reads it.
#pragma once

#include <cstdint>
#include <string>

struct RoundState {
  std::int16_t roundLength = 0;     // 60 in the normal mode, 600 in GP mode
  std::int16_t savedLastScore = 0;  // the stored last score, put back at the end
  std::int16_t hits = 0;
  std::int16_t misses = 0;
  std::int16_t score = 0;         // hits - misses, or hits - 50 x misses in GP mode
  std::int16_t lineCount = 0;     // lines shown in this round
  std::int16_t bonusGranted = 0;  // bonus seconds granted; 0 while none
  std::int16_t poolLimit = 0;     // bound of the random entry index
  std::int16_t shownSeconds = 0;  // the seconds-left value on screen
  std::int16_t secondsLeft = 0;
  std::string banner;            // what each new line puts on row 10 (40 characters)
  std::string missedLetters;     // the expected character of every miss, in order
  std::int32_t startSecond = 0;  // time of day when the round's clock started
  std::int16_t linePos = 0;      // 1-based position of the next character to type
  std::int16_t lineLength = 0;   // 0 forces a new line at the next pass
  std::int16_t hitsThisSecond = 0;
  std::int16_t peakHitsPerSecond = 0;
  std::string line;           // the line being typed, at most 39 characters
  std::string entry;          // the pool entry drawn last
  std::uint8_t key = 0;       // the key read in this pass; 0 for none
  std::uint8_t expected = 0;  // the character of the line at linePos when a key came
  double keysTotal = 0;
  double missRate = 0;          // misses in percent of all keys
  bool aborted = false;         // the player pressed Esc
  double lapTime = 0;           // seconds since the round's clock started, from the ticks
  std::uint16_t startTick = 0;  // tick counter when the round's clock started
  int lapTicksShown = -1;       // the ticks of the lap time on screen; -1 for none
};
extern RoundState roundState;
void resetRoundState();
