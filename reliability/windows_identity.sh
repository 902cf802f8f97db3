#!/usr/bin/env bash
# The Windows programs under Wine against the POSIX programs: over copies of the same installations
# (every kept one in reliability/golden, and a larger sample game of each version), with the same
# answers (reliability/answers/) on the same day, both must give the same exit status, the same
# screen byte for byte and the same files byte for byte. One line a case tells what was compared.
# Behind symbolic links the game's files are compared as the game reads them: POSIX follows a link of
# the runner's own and keeps it, Windows replaces the link and leaves what it led to as it was.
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

# linked SIDE: moves the player file and QUORVEX.CFG of the game in SIDE/game to SIDE/elsewhere and
# leaves symbolic links in their place, as an operator who keeps them on another disk would.
linked() {
  mkdir "$1/elsewhere"
  for file in DATA/USERS.DAT QUORVEX.CFG; do
    mv "$1/game/$file" "$1/elsewhere/"
    ln -s "$([ "$file" = QUORVEX.CFG ] && echo .. || echo ../..)/elsewhere/${file#DATA/}" "$1/game/$file"
  done
}

# links_kept SIDE: the links are links still, they lead where they led, and no temporary file stayed
# beside the files they lead to. (POSIX follows a link of the runner's own.)
links_kept() {
  [ "$(readlink "$1/game/DATA/USERS.DAT")" = ../../elsewhere/USERS.DAT ] &&
    [ "$(readlink "$1/game/QUORVEX.CFG")" = ../elsewhere/QUORVEX.CFG ] &&
    [ "$(ls "$1/elsewhere")" = "$(printf 'QUORVEX.CFG\nUSERS.DAT')" ]
}

# links_replaced SIDE GAME: the converted files took the links' places in the game, and the files the
# links led to are those of GAME, untouched, with nothing beside them. (Windows follows no link under
# a data file's name.)
links_replaced() {
  [ ! -L "$1/game/DATA/USERS.DAT" ] && [ ! -L "$1/game/QUORVEX.CFG" ] &&
    cmp -s "$1/elsewhere/USERS.DAT" "$2/DATA/USERS.DAT" && cmp -s "$1/elsewhere/QUORVEX.CFG" "$2/QUORVEX.CFG" &&
    [ "$(ls "$1/elsewhere")" = "$(printf 'QUORVEX.CFG\nUSERS.DAT')" ]
}

# compare NAME PROGRAM GAME [linked]: runs both builds' PROGRAM over copies of the installation GAME,
# with its player file and QUORVEX.CFG behind symbolic links when `linked` is given.
compare() {
  local name="$1" program="$2" game="$3" shape="${4:-}"
  local dir="$work/$name"
  for attempt in 1 2; do
    rm -rf "$dir"
    for side in posix windows; do
      mkdir -p "$dir/$side"
      cp -a "$game" "$dir/$side/game"
      [ -z "$shape" ] || "$shape" "$dir/$side"
    done
    local day posix_status=0 windows_status=0
    day="$(date +%F)"
    (cd "$dir/posix/game" && "$posix/$program/$program" <"$here/answers/$program.txt" >"$dir/posix.screen" \
       2>"$dir/posix.errors") || posix_status=$?
    (cd "$dir/windows/game" && "$wine" "$windows/$program/$program.exe" <"$here/answers/$program.txt" \
       >"$dir/windows.screen" 2>"$dir/windows.errors") || windows_status=$?
    # The date goes into the files: runs on either side of midnight are made again.
    [ "$day" = "$(date +%F)" ] && break
  done
  local files kept=true compared="$dir"
  files="$(find -L "$dir/posix/game" -type f | wc -l)"
  if [ -n "$shape" ]; then
    links_kept "$dir/posix" && links_replaced "$dir/windows" "$game" || kept=false
    compared="$dir/game-only"
    mkdir -p "$compared"
    ln -s ../posix/game "$compared/posix"
    ln -s ../windows/game "$compared/windows"
  fi
  # diff follows the links: the game's files are compared as the game reads them.
  if [ "$posix_status" -eq "$windows_status" ] && cmp -s "$dir/posix.screen" "$dir/windows.screen" &&
     cmp -s "$dir/posix.errors" "$dir/windows.errors" && diff -r "$compared/posix/" "$compared/windows/" >/dev/null &&
     $kept; then
    echo "identical: $name, $program: exit status $posix_status, screen of $(wc -c <"$dir/posix.screen") bytes, $files files"
  else
    echo "DIFFERENT: $name, $program: exit status $posix_status (POSIX) and $windows_status (Windows)"
    $kept || echo "  the links or what lies beside the files they lead to changed"
    diff "$dir/posix.screen" "$dir/windows.screen" | head -n 20 || true
    diff "$dir/posix.errors" "$dir/windows.errors" | head -n 5 || true
    diff -r "$compared/posix/" "$compared/windows/" | head -n 20 || true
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
compare "converter_complete behind links" converter "$here/golden/converter_complete/before" linked
compare "upgrader_complete behind links" upgrader "$here/golden/upgrader_complete/before" linked

[ "$failures" -eq 0 ]
