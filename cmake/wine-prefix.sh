#!/bin/sh
# Makes the Wine prefix of a Windows build's tests once, quietly: WINEPREFIX names it (below the
# build directory), and no display is needed.
set -eu
prefix="$1"
export WINEPREFIX="$prefix"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot --init >/dev/null 2>&1
  # wineboot returns before the prefix is written out; the server's end says it is.
  wineserver --wait
fi
test -f "$prefix/system.reg"
