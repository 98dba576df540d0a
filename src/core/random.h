// The one random generator of the run, seeded once at start-up.
#pragma once

#include <cstdint>

void randomSeed(std::uint32_t seed);
// A uniform whole number from 0 to n - 1 (n >= 1).
int randomBelow(int n);
