// The check of every fuzz target: a property that fails stops the run with a
// message, and libFuzzer keeps the input that did it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
}  // namespace fuzz
