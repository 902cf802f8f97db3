#!/bin/sh
# Runs a Windows program under Wine as the Windows build's tests do: the test runner starts every
# test program through this script, and the scripts that start Wine use it too.
#
#   WINEPREFIX=PREFIX cmake/wine.sh PROGRAM [ARGUMENT]...
#
# Wine runs quietly, with no display, without the browser and .NET installers, and without the
# menu builder, which would write into the user's home. Every program the test starts inherits the
# rest:
#
# - The locale is C.UTF-8, whatever the caller's is. Wine makes a host file name from a Windows one
#   in the character set of the host's locale, so under the POSIX locale (a login shell without
#   LANG) a name beyond ASCII cannot be made. Where the machine has no C.UTF-8, Wine runs under the
#   POSIX locale and QUORVEX_NO_UTF8_LOCALE tells the tests to skip such names.
# - Address randomisation is off where the host allows it. Debian's wine64 runs without Wine's
#   preloader: its loader lies at a fixed address just below the page that Wine maps into every
#   process at 0x7ffe0000, and the kernel puts the loader's heap at a random place in the gigabyte
#   above it. About one start in two thousand finds the page taken, and the program ends before it
#   begins ("failed to map the shared user data"; CreateProcess fails with "Internal error").
#   Without randomisation the heap follows the loader.
set -eu
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
if locale -a 2>/dev/null | grep -x -e C.utf8 -e C.UTF-8 >/dev/null; then
  export LC_ALL=C.UTF-8
  unset QUORVEX_NO_UTF8_LOCALE
else
  export LC_ALL=C QUORVEX_NO_UTF8_LOCALE=1
fi
wine="$(command -v wine64 || command -v wine)"
if setarch -R true 2>/dev/null; then
  exec setarch -R "$wine" "$@"
fi
exec "$wine" "$@"
