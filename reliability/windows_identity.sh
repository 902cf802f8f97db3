#!/usr/bin/env bash
# The Windows programs under Wine against the POSIX programs: over copies of the same installations
# (every kept one in reliability/golden, and a larger sample game of each version), with the same
# answers (reliability/answers/) on the same day, both must give the same exit status, the same
# screen byte for byte and the same files byte for byte. One line a case tells what was compared.
#
#   reliability/windows_identity.sh POSIX_BUILD WINDOWS_BUILD
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
posix="$(cd "$1" && pwd)"
windows="$(cd "$2" && pwd)"
export WINEPREFIX="$windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/../cmake/wine-prefix.sh" "$WINEPREFIX"
wine="$(command -v wine64 || command -v wine)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# compare NAME PROGRAM GAME: runs both builds' PROGRAM over copies of the installation GAME.
compare() {
  local name="$1" program="$2" game="$3"
  local dir="$work/$name"
  for attempt in 1 2; do
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -a "$game" "$dir/posix"
    cp -a "$game" "$dir/windows"
    local day posix_status=0 windows_status=0
    day="$(date +%F)"
    (cd "$dir/posix" && "$posix/$program/$program" <"$here/answers/$program.txt" >"$dir/posix.screen" 2>"$dir/posix.errors") ||
      posix_status=$?
    (cd "$dir/windows" && "$wine" "$windows/$program/$program.exe" <"$here/answers/$program.txt" \
       >"$dir/windows.screen" 2>"$dir/windows.errors") || windows_status=$?
    # The date goes into the files: runs on either side of midnight are made again.
    [ "$day" = "$(date +%F)" ] && break
  done
  local files
  files="$(find "$dir/posix" -type f | wc -l)"
  if [ "$posix_status" -eq "$windows_status" ] && cmp -s "$dir/posix.screen" "$dir/windows.screen" &&
     cmp -s "$dir/posix.errors" "$dir/windows.errors" && diff -r "$dir/posix" "$dir/windows" >/dev/null; then
    echo "identical: $name, $program: exit status $posix_status, screen of $(wc -c <"$dir/posix.screen") bytes, $files files"
  else
    echo "DIFFERENT: $name, $program: exit status $posix_status (POSIX) and $windows_status (Windows)"
    diff "$dir/posix.screen" "$dir/windows.screen" | head -n 20 || true
    diff "$dir/posix.errors" "$dir/windows.errors" | head -n 5 || true
    diff -r "$dir/posix" "$dir/windows" | head -n 20 || true
    failures=$((failures + 1))
  fi
}

for kept in "$here"/golden/*/; do
  name="$(basename "$kept")"
  compare "$name" "${name%%_*}" "$kept/before"
done
"$posix/tools/make-sample" --version 0.17 --seed 4711 --players 2000 --npcs 300 --mail 40 "$work/sample-0.17" >/dev/null
compare "sample 0.17 of 2000 players" converter "$work/sample-0.17"
"$posix/tools/make-sample" --version 0.19 --seed 4711 --players 2000 --npcs 300 --mail 40 "$work/sample-0.19" >/dev/null
compare "sample 0.19 of 2000 players" upgrader "$work/sample-0.19"

[ "$failures" -eq 0 ]
