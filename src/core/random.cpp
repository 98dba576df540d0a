// The run's one random generator: seeded once from the time of day, uniform
// whole numbers below a bound.
#include "core/random.h"

#include <random>

namespace {
std::mt19937 generator;
}

void randomSeed(std::uint32_t seed) {
  generator.seed(seed);
}

int randomBelow(int n) {
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}
