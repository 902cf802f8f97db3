#!/usr/bin/env bash
# The libraries that converter and upgrader link hold no test double and nothing of GoogleTest: the
# memory disk, the scripted console, the set clock and the test-support namespace belong to the
# tests, fuzzers and tools alone.
#   product_libraries_test.sh LIBRARY...
set -uo pipefail
status=0
for library in "$@"; do
  found=$(nm -C "$library" | grep -E 'MemoryDisk|ScriptedConsole|SetClock|testsupport::|testing::' | head -5)
  if [ -n "$found" ]; then
    echo "$library holds test code:"
    echo "$found"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no test code in: $*"
exit "$status"
