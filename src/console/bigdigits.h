// Big digits: 3x5 block digits for the seconds left and the score, drawn from
// the units digit leftwards with putText and relative steps of the write
// position, so the hardware cursor never moves.
//
// Called by the round's score and time displays (set-up and engine); the
// caller sets the write position at the units digit and the colour first.
#pragma once

#include <cstdint>

// One digit 0-9 with its top-left at the write position, which then stands
// 4 columns to the left for the next digit; any other value draws nothing.
void bigDigit(std::int16_t d);
// The lowest three digits, with leading zeros: the seconds left and the score.
void bigNumber3(std::int16_t n);
// Four digits with the decimal mark (02h) at (x0 - 1, y0 + 5): the
// Grand-Prix score.
void bigNumber4(std::int16_t n);
