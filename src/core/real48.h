// Real48: the 6-byte binary real of the member file, and the precision of
// every fractional statistic the game keeps.
//
// Byte 0 is the exponent with bias 129 (0 means the value 0); bytes 1 to 5
// hold a 39-bit fraction with a hidden leading 1, least significant byte
// first, and the sign in the top bit of byte 5.
#pragma once

#include <array>
#include <cstdint>

using Real48Bytes = std::array<std::uint8_t, 6>;

// Exact: every Real48 value is a double.
double decodeReal48(const Real48Bytes& bytes);

// Rounds to the nearest Real48 value (an exact tie to an even fraction).
// Magnitudes that round below 2^-128 become 0, stored as six zero bytes;
// magnitudes beyond the largest value are held at the largest value.
Real48Bytes encodeReal48(double value);

// True when value rounds to 0 or to a magnitude from 2^-128 to the largest
// Real48 value, that is when encodeReal48 neither flushes nor clamps it.
bool fitsReal48(double value);

// The value as it would be stored: rounded to Real48 precision.
double roundReal48(double value);
