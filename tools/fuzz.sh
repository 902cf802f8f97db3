#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds (600 by default), one after the other, from its seeds
# and the corpus it has grown in earlier runs, and tells how many inputs each one tried. An input
# that breaks a target is kept in build-fuzz/artifacts/ and the script fails.
#
#   tools/fuzz.sh 600
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
build="${QUORVEX_FUZZ_BUILD:-$top/build-fuzz}"
# clang++ comes with the clang package, clang++-14 with clang-14 alone.
clang="$(command -v clang++ || command -v clang++-14 || echo clang++)"

CXX="$clang" cmake -S "$top/reliability/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/artifacts"
failed=0
for source in "$top"/reliability/fuzz/*_fuzzer.cpp; do
  target="$(basename "$source" .cpp)"
  log="$build/$target.log"
  mkdir -p "$build/corpus/$target"
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" "$top/reliability/fuzz/seeds/$target" >"$log" 2>&1; then
    inputs="$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')"
    echo "$target: $inputs inputs in $seconds s, no failure"
  else
    echo "$target: FAILED, see $log"
    tail -n 30 "$log"
    failed=1
  fi
done
exit "$failed"
