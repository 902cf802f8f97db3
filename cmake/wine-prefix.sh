#!/bin/sh
# The Wine prefix of a Windows build's tests, below the build directory:
#
#   wine-prefix.sh PREFIX         makes the prefix once, then starts its server and Wine's services
#   wine-prefix.sh --stop PREFIX  ends the server and every Wine program of the prefix
#
# The first Wine program of a prefix starts the prefix's server, and through it Wine's services
# (services.exe, winedevice.exe, plugplay.exe, svchost.exe, rpcss.exe), and they inherit that
# program's standard streams. The test runner takes a test as ended only once every holder of its
# output's pipe has closed it, so a test whose program had started them ended only when the last
# program of the prefix had ended and the server had gone. Started here, with their standard
# streams on a log beside the prefix (PREFIX.log), and kept until the stop (the server persists),
# they hold no test's pipe.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
stop=false
if [ "$1" = --stop ]; then
  stop=true
  shift
fi
# Wine takes only an absolute prefix.
case "$1" in
  /*) export WINEPREFIX="$1" ;;
  *) export WINEPREFIX="$PWD/$1" ;;
esac

# A server left by an earlier run that was cut short may hold that run's pipes: it goes first.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver --wait </dev/null >/dev/null 2>&1 || true
if $stop; then
  exit 0
fi

# What Wine says while the prefix is made and its server started goes to a log beside the prefix,
# shown when a step fails.
log="$WINEPREFIX.log"
: >"$log"
fail() {
  echo "$0: $1 failed; Wine said:" >&2
  cat "$log" >&2
  exit 1
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$here/wine.sh" wineboot --init </dev/null >>"$log" 2>&1 || fail "making the Wine prefix $WINEPREFIX"
  # wineboot returns before the prefix is written out; the server's end says it is.
  wineserver --wait
  [ -f "$WINEPREFIX/system.reg" ] || fail "making the Wine prefix $WINEPREFIX"
fi

# The server stays until the stop; the first program under it starts the services, which stay as
# long as the server does. Both keep the log as their output.
wineserver --persistent </dev/null >>"$log" 2>&1 || fail "starting the Wine server of $WINEPREFIX"
"$here/wine.sh" cmd.exe /c exit </dev/null >>"$log" 2>&1 || fail "starting Wine's services in $WINEPREFIX"
