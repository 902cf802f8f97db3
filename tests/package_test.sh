#!/usr/bin/env bash
# The installed form of both programs: the manual pages read without a warning, `cmake --install`
# puts the programs and the pages in place, and the Debian package holds them with its fields.
#   package_test.sh BUILD_DIR
# Exits 77 (a skip for CTest) where the machine lacks groff, cpack or dpkg-deb.
set -euo pipefail
build="$1"
for tool in groff cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: this machine has no $tool"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

for page in converter.1 upgrader.1; do
  warnings="$(groff -man -ww -z "$build/man/$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  grep -q "^\.TH .*quorvex-maintenance [0-9]" "$build/man/$page" || fail "$page has no version in its title line"
done

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/converter bin/upgrader share/man/man1/converter.1 share/man/man1/upgrader.1; do
  [ -f "$work/prefix/$file" ] || fail "cmake --install puts no $file"
done
[ -x "$work/prefix/bin/converter" ] || fail "the installed converter is not executable"
"$work/prefix/bin/converter" --version </dev/null | head -1 | grep -q "^converter [0-9]" || fail "the installed converter gives no version"

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb="$(find "$work/package" -maxdepth 1 -name '*.deb' | head -1)"
if [ -z "$deb" ]; then
  fail "cpack made no package"
else
  contents="$(dpkg-deb -c "$deb")"
  for file in ./usr/bin/converter ./usr/bin/upgrader ./usr/share/man/man1/converter.1 ./usr/share/man/man1/upgrader.1; do
    grep -q " $file\$" <<<"$contents" || fail "the package holds no $file"
  done
  info="$(dpkg-deb -I "$deb")"
  for field in "Package: quorvex-maintenance" "Version: " "Maintainer: " "Description: " "Depends: .*libc6"; do
    grep -q "^ $field" <<<"$info" || fail "the package has no field like '$field'"
  done
  echo "$info" | grep -E "^ (Package|Version|Maintainer|Depends):"
fi
[ "$failed" -eq 0 ] && echo "the pages, the install and the package hold both programs"
exit "$failed"
