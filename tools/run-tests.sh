#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test, with
# three checks that need builds of their own first: a few seconds of each fuzz target (clang and
# libFuzzer, build-fuzz), whole runs of both programs under valgrind (no sanitizers, build-plain),
# and the Windows build (MinGW-w64, build-win) with its tests under Wine and its programs against
# the POSIX ones, when the two packages are there. Every stage runs even when an earlier one failed;
# the script fails when any of them did. The main test run comes last, so its summary closes the
# output.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEX_TEST_BUILD:-$top/build-test}"
fuzz_build="${QUORVEX_FUZZ_BUILD:-$top/build-fuzz}"
plain_build="${QUORVEX_PLAIN_BUILD:-$top/build-plain}"
windows_build="${QUORVEX_WINDOWS_BUILD:-$top/build-win}"
jobs="$(nproc)"
# clang++ comes with the clang package, clang++-14 with clang-14 alone.
clang="$(command -v clang++ || command -v clang++-14 || echo clang++)"
failed=()

# The tests, mktemp and the compilers make their files below TMPDIR.
if [ -n "${TMPDIR:-}" ] && ! { [ -d "$TMPDIR" ] && [ -w "$TMPDIR" ] && [ -x "$TMPDIR" ]; }; then
  echo "TMPDIR is $TMPDIR, which is not a directory you may write in: make it, or unset TMPDIR." >&2
  exit 1
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$jobs"

echo "== Fuzz targets, a few seconds each"
CXX="$clang" cmake -S "$top/reliability/fuzz" -B "$fuzz_build" >/dev/null
cmake --build "$fuzz_build" -j"$jobs"
ctest --test-dir "$fuzz_build" --output-on-failure -j"$jobs" || failed+=("fuzz targets")

echo "== Both programs under valgrind"
cmake -S "$top" -B "$plain_build" -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_TESTS=OFF >/dev/null
cmake --build "$plain_build" -j"$jobs" --target converter upgrader make-sample
"$top/reliability/valgrind_runs.sh" "$plain_build" "$build" || failed+=("valgrind")

echo "== The Windows build under Wine"
wine="$(command -v wine64 || command -v wine || true)"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -n "$wine" ]; then
  windows_start="$(date +%s)"
  # The toolchain file counts only when the build directory is made.
  toolchain=()
  [ -f "$windows_build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake")
  cmake -S "$top" -B "$windows_build" "${toolchain[@]}" >/dev/null
  if ! locale -a 2>/dev/null | grep -x -e C.utf8 -e C.UTF-8 >/dev/null; then
    echo "This machine has no C.UTF-8 locale (locale -a): Wine runs under the POSIX locale, and the Windows cases of file names beyond ASCII are skipped."
  fi
  if cmake --build "$windows_build" -j"$jobs"; then
    ctest --test-dir "$windows_build" --output-on-failure -j"$jobs" || failed+=("windows tests")
    "$top/reliability/windows_identity.sh" "$plain_build" "$windows_build" || failed+=("windows against posix")
    # A Ctrl-C in a console of the program's own, with the prefix's server still up.
    QUORVEX_WINDOWS_BUILD="$windows_build" "$build/tests/e2e_tests" --gtest_filter='WindowsConsole.*' \
      || failed+=("windows console")
  else
    failed+=("windows build")
  fi
  # The tests and the comparison each end the prefix's server; one cut short leaves it running.
  "$top/cmake/wine-prefix.sh" --stop "$windows_build/wine-prefix"
  echo "The Windows stage took $(($(date +%s) - windows_start)) s."
else
  echo "Windows stage skipped: it needs g++-mingw-w64-x86-64-posix and wine64 (apt-get install g++-mingw-w64-x86-64-posix wine64 wine; .ci/run installs them)."
fi

echo "== Every test"
if [ "$(id -u)" -ne 0 ]; then
  echo "Not run as root: the cases that run a program as root or as another user are reported as skipped."
fi
ctest --test-dir "$build" --output-on-failure -j"$jobs" || failed+=("tests")

if [ "${#failed[@]}" -gt 0 ]; then
  echo "Failed stages: ${failed[*]}" >&2
  exit 1
fi
