// Number formatting shared by every screen and report: right-aligned in a
// width, never cut (a wider value shifts what follows).
//
// Called by the round's engine and result (counters, lap time, result line)
// and the ranking report.
#pragma once

#include <cstdint>
#include <string>

// An integer right-aligned in width characters.
std::string formatInt(std::int64_t value, int width);

// A real with exactly `decimals` digits after the point, rounded to the
// nearest with an exact tie away from zero, a leading "-" when negative, at
// least one digit before the point, right-aligned in width characters.
std::string formatReal(double value, int width, int decimals);

// Adds one to the last digit of a string of digits, carrying leftwards past a
// decimal point; a carry out of the first digit puts a "1" in front. For
// rounding decimal texts up by hand: formatReal, and the export's numbers.
std::string roundUpDigits(std::string digits);
