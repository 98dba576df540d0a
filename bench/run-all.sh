#!/bin/sh
# Runs every benchmark built in the build directory given as $1 and prints
# their figures. The benchmarks never fail on a figure; this fails only when
# one of them could not run at all.
build="${1:?usage: bench/run-all.sh BUILD_DIR}"
status=0
found=0
for benchmark in "$build"/bench/*; do
  [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
  found=1
  echo "== $(basename "$benchmark")"
  "$benchmark" || status=1
done
if [ "$found" -eq 0 ]; then
  echo "no benchmarks in $build/bench (configure with -DVELOX_TESTS=ON)"
  exit 1
fi
exit $status
