// Sound effects: fixed sequences of divisors and tick delays for the start
// signal, wrong keys, the countdown, bonus time and the end of a round.
//
// Each runs to its end before it returns and reads no keys. With soundOn
// false each returns at once, touches nothing and takes no time.
//
// Called by the round: the start beeps by the set-up, the miss, countdown and
// bonus sounds by the engine, the end and new-record sounds by the result.
#pragma once

#include <cstdint>

// 582.6 Hz for 2 ticks: each of the first two start lights.
void readyBeep(bool soundOn);
// 1165.2 Hz for 8 ticks: the third start light, "GO !!!!".
void goBeep(bool soundOn);
// 1165.2 Hz for 2 ticks: a wrong key.
void missBeep(bool soundOn);
// One tick at a pitch set by the seconds left: 30, then a semitone lower from
// 10 down to 1, and a low note at 0. Any other value keeps the pitch last
// loaded.
void countdownBeep(std::int16_t secondsLeft, bool soundOn);
// 582.6 Hz then 1165.2 Hz: bonus time granted.
void bonusChime(bool soundOn);
// Four high-low pairs: every round's end.
void roundOverSound(bool soundOn);
// Four high-low-high calls with pauses: a new best score.
void newRecordSound(bool soundOn);
