// Big digits: 3x5 block digits for the seconds left and the score, drawn from
// the units digit leftwards with putText and relative steps of the write
// position, so the hardware cursor never moves.
#pragma once

#include <cstdint>

void bigDigit(std::int16_t d);
void bigNumber3(std::int16_t n);
// Four digits with the decimal mark (02h) at (x0 - 1, y0 + 5).
void bigNumber4(std::int16_t n);
