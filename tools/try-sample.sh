#!/usr/bin/env bash
# Builds the programs, makes a fresh sample installation and starts one of the programs in it, so
# that you can answer its questions and look at the result.
#
#   tools/try-sample.sh              the converter, on a 0.17 sample in build/sample-0.17
#   tools/try-sample.sh upgrader     the upgrader, on a 0.19 sample in build/sample-0.19
#
# The sample is made anew on every start, always from the same seed, so every try sees the same game.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-converter}"
case "$program" in
  converter) version=0.17 ;;
  upgrader) version=0.19 ;;
  *) echo "usage: $0 [converter|upgrader]" >&2; exit 2 ;;
esac

# Only the programs and the sample maker: the tests, and GoogleTest with them, stay out of this build.
build="$top/build"
echo "Building $program and the sample maker in $build (a minute or so the first time)..."
cmake -S "$top" -B "$build" -DQUORVEX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$program" make-sample >/dev/null

sample="$build/sample-$version"
rm -rf "$sample"
echo "Making a $version sample game in $sample..."
"$build/tools/make-sample" --version "$version" --seed 17 --players 40 "$sample"
echo "Starting $program in $sample"
cd "$sample"
exec "$build/$program/$program"
