#!/bin/sh
# Runs every benchmark built in the build directory given as $1 and prints
# their figures, then every figure that has a goal once more as one table:
# the rows (lines that begin with "| ", in the fixed columns of
# bench/goal_table.h) under one heading, each goal a ratio to the floor
# measured beside it.
# The benchmarks never fail on a figure; this fails only when one of them
# could not run at all.
build="${1:?usage: bench/run-all.sh BUILD_DIR}"
status=0
found=0
output=$(mktemp)
code=$(mktemp)
summary=$(mktemp)
trap 'rm -f "$output" "$code" "$summary"' EXIT
for benchmark in "$build"/bench/*; do
  [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
  found=1
  name=$(basename "$benchmark")
  echo "== $name"
  { "$benchmark" 2>&1; echo $? >"$code"; } | tee "$output"
  [ "$(cat "$code")" = 0 ] || status=1
  grep '^| ' "$output" >>"$summary"
done
if [ "$found" -eq 0 ]; then
  echo "no benchmarks in $build/bench (configure with -DVELOX_TESTS=ON)"
  exit 1
fi
echo "== every figure with a goal"
grep '^| figure ' "$summary" | head -n 1
grep -v '^| figure ' "$summary"
exit $status
