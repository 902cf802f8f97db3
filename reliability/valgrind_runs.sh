#!/usr/bin/env bash
# Whole piped runs of both programs under valgrind: the programs built without sanitizers, a fresh
# sample installation for each, the answers in reliability/answers/. Any memory error, use of an
# uninitialised value or leak fails the check, and so does a run that does not end in success.
# When a sanitized build is named too, its programs run a copy of the same installation, and both
# builds must give the same screen and the same files.
#
#   reliability/valgrind_runs.sh PLAIN_BUILD [SANITIZED_BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
plain="$(cd "$1" && pwd)"
sanitized="${2:+$(cd "$2" && pwd)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  local program="$1" version="$2"
  local dir="$work/$program"
  "$plain/tools/make-sample" --version "$version" --seed 11 --players 60 --npcs 20 --mail 12 "$dir/game" >/dev/null
  cp -a "$dir/game" "$dir/copy"
  local status=0
  (cd "$dir/game" &&
     valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
       "$plain/$program/$program" <"$here/answers/$program.txt" >"$dir/screen.txt" 2>"$dir/valgrind.txt") ||
    status=$?
  if [ "$status" -ne 0 ] || [ -s "$dir/valgrind.txt" ] || ! grep -q '^DONE!$' "$dir/screen.txt"; then
    echo "valgrind: $program FAILED (exit status $status)"
    cat "$dir/valgrind.txt"
    tail -n 5 "$dir/screen.txt"
    failures=$((failures + 1))
    return
  fi
  if [ -n "$sanitized" ]; then
    (cd "$dir/copy" && "$sanitized/$program/$program" <"$here/answers/$program.txt" >"$dir/screen-sanitized.txt")
    if ! cmp -s "$dir/screen.txt" "$dir/screen-sanitized.txt" || ! diff -r "$dir/game" "$dir/copy" >/dev/null; then
      echo "valgrind: $program gives other output than the sanitized build"
      diff "$dir/screen.txt" "$dir/screen-sanitized.txt" | head -n 20 || true
      diff -r "$dir/game" "$dir/copy" | head -n 20 || true
      failures=$((failures + 1))
      return
    fi
  fi
  echo "valgrind: $program: a whole run, no memory error, no leak"
}

check converter 0.17
check upgrader 0.19
exit "$failures"
