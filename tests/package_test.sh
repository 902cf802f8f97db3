#!/usr/bin/env bash
# The installed form of both programs, as an operator and a Debian packager meet it:
# - the manual pages read without a warning and are compressed as Debian has them (gzip -9n);
# - `cmake --install` puts the programs, the pages, the copyright file and the changelog in place,
#   under the installed names, by which the installed programs then name themselves;
# - the Debian package holds exactly these, with the programs stripped, its fields, an Installed-Size
#   that is the size of its files, and a changelog whose top entry is the package's version; lintian
#   finds neither an error nor a warning in it;
# - installed with dpkg into a throwaway root, both programs and `man` work there, and dpkg -r and
#   --purge leave nothing of the package behind.
#   package_test.sh BUILD_DIR
# Exits 77 (a skip for CTest) where the machine lacks groff, cpack or dpkg-deb. Where it lacks
# lintian, dpkg, readelf or man, the rest runs, and the test ends in a skip that names what it could
# not check, unless the rest failed.
set -euo pipefail
build="$1"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
for tool in groff cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: this machine has no $tool"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
unchecked=()
fail() { echo "FAILED: $*"; failed=1; }
has() { command -v "$1" >/dev/null || { unchecked+=("$2 (no $1)"); return 1; }; }

version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ -n "$version" ] || { echo "FAILED: $build/CPackConfig.cmake gives no package version"; exit 1; }

# A .gz as `gzip -9n` makes it: no file name (flag bit 3) and no time in its header, and the mark of
# the strongest compression (extra flags 2).
is_gzip_9n() {
  local header
  header="$(od -An -tx1 -N10 "$1" | tr -d ' \n')"
  [[ "$header" =~ ^1f8b08([0-9a-f]{2})00000000(02)[0-9a-f]{2}$ ]] && (((0x${BASH_REMATCH[1]} & 0x08) == 0))
}

programs=(quorvex-converter quorvex-upgrader)
for program in "${programs[@]}"; do
  page="$build/man/$program.1"
  warnings="$(groff -man -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
  grep -q "^\.TH ${program^^} 1 .*quorvex-maintenance $version" "$page" || fail "$program.1 has no title line with its name and version"
  grep -q "^quorvex\\\\-${program#quorvex-} \\\\- " "$page" || fail "$program.1 does not name $program in its NAME section"
  is_gzip_9n "$page.gz" || fail "$program.1.gz is not compressed with gzip -9n"
  gzip -dc "$page.gz" | cmp -s - "$page" || fail "$program.1.gz does not hold the page"
done

# cmake --install: exactly the installed files, under their installed names.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
expected_files="bin/quorvex-converter
bin/quorvex-upgrader
share/doc/quorvex-maintenance/changelog.gz
share/doc/quorvex-maintenance/copyright
share/lintian/overrides/quorvex-maintenance
share/man/man1/quorvex-converter.1.gz
share/man/man1/quorvex-upgrader.1.gz"
installed_files="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[ "$installed_files" = "$expected_files" ] || fail "cmake --install puts:
$installed_files
where it should put:
$expected_files"
# The programs, installed or copied under any name, name themselves by their file's name.
cp "$prefix/bin/quorvex-converter" "$work/foo"
for program in "$prefix/bin/quorvex-converter" "$prefix/bin/quorvex-upgrader" "$work/foo"; do
  name="$(basename "$program")"
  [ -x "$program" ] || fail "$program is not executable"
  help="$("$program" --help </dev/null || true)"
  [ "$(head -1 <<<"$help")" = "Usage: $name [OPTION]..." ] || fail "$name --help begins: $(head -1 <<<"$help")"
  grep -q "^Answers can come from a file, one a line: $name < answers.txt$" <<<"$help" || fail "$name --help names another program for the answers"
  [ "$("$program" --version </dev/null | head -1)" = "$name $version" ] || fail "$name --version does not begin with '$name $version'"
  wrong="$("$program" --frobnicate </dev/null 2>&1 || true)"
  [ "$wrong" = "$name: unknown option '--frobnicate'
Try '$name --help'." ] || fail "$name --frobnicate says: $wrong"
done
grep -q "^The manual page: man quorvex-converter$" <<<"$("$work/foo" --help)" || fail "foo --help does not point at the manual page quorvex-converter"

# The Debian package.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb="$(find "$work/package" -maxdepth 1 -name '*.deb' | head -1)"
if [ -z "$deb" ]; then
  fail "cpack made no package"
else
  contents="$(dpkg-deb -c "$deb")"
  echo "$contents"
  # Each entry's mode, owner and path, in the order of the paths.
  entries="$(awk '{print $1, $2, $6}' <<<"$contents" | LC_ALL=C sort -k3)"
  expected_entries="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/quorvex-converter
-rwxr-xr-x root/root ./usr/bin/quorvex-upgrader
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quorvex-maintenance/
-rw-r--r-- root/root ./usr/share/doc/quorvex-maintenance/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/quorvex-maintenance/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/quorvex-maintenance
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/quorvex-converter.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/quorvex-upgrader.1.gz"
  [ "$entries" = "$expected_entries" ] || fail "the package holds:
$entries
where it should hold:
$expected_entries"

  info="$(dpkg-deb -I "$deb")"
  for field in "Package: quorvex-maintenance" "Version: $version" "Section: utils" "Priority: optional" \
               "Maintainer: .*<.*@.*>" "Description: .*quorvex-converter" "Depends: .*libc6"; do
    grep -q "^ $field" <<<"$info" || fail "the package has no field like '$field'"
  done
  long_lines="$(sed -n '/^ Description:/,$p' <<<"$info" | tail -n +2 | awk 'length($0) > 81')"
  [ -z "$long_lines" ] || fail "the description has lines beyond 80 columns: $long_lines"
  echo "$info" | grep -E "^ (Package|Version|Section|Priority|Installed-Size|Maintainer|Depends):"

  unpacked="$work/unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  doc="$unpacked/usr/share/doc/quorvex-maintenance"
  # Installed-Size, in KiB: what dpkg-gencontrol would state (each file rounded up to a KiB, and a KiB
  # for each directory) and what cpack states (the bytes of every entry, the directories' own on the
  # build's file system among them) differ only by the directories' sizes. A figure outside that
  # span is not the size of these files.
  installed_size="$(sed -n 's/^ Installed-Size: //p' <<<"$info")"
  read -r bytes rounded directories < <(find "$unpacked" -mindepth 1 \( -type f -printf 'f %s\n' \) -o \( -type d -printf 'd 0\n' \) |
                                       awk '$1 == "f" {b += $2; r += int(($2 + 1023) / 1024)} $1 == "d" {d++} END {print b, r, d}')
  if ! [[ "$installed_size" =~ ^[0-9]+$ ]] || [ "$installed_size" -lt $((bytes / 1024)) ] ||
     [ "$installed_size" -gt $((rounded + 5 * directories)) ]; then
    fail "Installed-Size is '$installed_size' KiB for files of $bytes bytes in $directories directories"
  fi
  for program in "${programs[@]}"; do
    is_gzip_9n "$unpacked/usr/share/man/man1/$program.1.gz" || fail "the package's $program.1.gz is not compressed with gzip -9n"
  done
  is_gzip_9n "$doc/changelog.gz" || fail "changelog.gz is not compressed with gzip -9n"
  gzip -dc "$doc/changelog.gz" | cmp -s - "$source_dir/package/changelog" || fail "changelog.gz is not package/changelog"
  head -1 "$source_dir/package/changelog" | grep -q "^quorvex-maintenance ($version) [a-z-]*; urgency=[a-z]*$" ||
    fail "the changelog's top entry is not version $version: $(head -1 "$source_dir/package/changelog")"
  cmp -s "$doc/copyright" "$source_dir/package/copyright" || fail "the package's copyright is not package/copyright"
  head -1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not in the machine-readable format"
  for field in "Files: \*" "Copyright: [0-9]" "License: [a-z]"; do
    grep -q "^$field" "$doc/copyright" || fail "the copyright file has no '$field'"
  done

  # Stripped: no symbol table, no debug information, no compiler notes.
  if has readelf "the programs' sections"; then
    for program in "${programs[@]}"; do
      sections="$(readelf -S --wide "$unpacked/usr/bin/$program")"
      kept="$(grep -oE '\.(symtab|debug_[a-z_]+|comment)\b' <<<"$sections" | sort -u | tr '\n' ' ' || true)"
      [ -z "$kept" ] || fail "the package's $program is not stripped: it keeps $kept"
    done
  fi

  # lintian's whole verdict, shown in the log: no error and no warning may remain.
  if has lintian "lintian's verdict"; then
    verdict="$(lintian --display-info --fail-on error,warning "$deb" 2>&1)" && status=0 || status=$?
    echo "lintian: ${verdict:-nothing to say}"
    if [ "$status" -ne 0 ] || grep -qE "^[EW]: " <<<"$verdict"; then
      fail "lintian ends with status $status, or names errors or warnings (above)"
    fi
  fi

  # Installed with dpkg into a throwaway root, as the system's own dpkg would install it, then
  # removed and purged: apart from dpkg's own records, the root is as it was before.
  if has dpkg "the installation with dpkg"; then
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    # Not as root it needs --force-not-root; the dependencies are the machine's, not the root's.
    throwaway_dpkg() {
      PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends "$@"
    }
    outside_records() { (cd "$root" && find . | grep -v '^\./var/lib/dpkg/' | LC_ALL=C sort); }
    before="$(outside_records)"
    if ! said="$(throwaway_dpkg -i "$deb" 2>&1)"; then
      fail "dpkg -i into a throwaway root fails: $said"
    else
      for program in "${programs[@]}"; do
        [ "$("$root/usr/bin/$program" --version </dev/null | head -1)" = "$program $version" ] ||
          fail "the program that dpkg installed does not say '$program $version'"
      done
      if has man "man over the installed pages"; then
        for program in "${programs[@]}"; do
          found="$(man -M "$root/usr/share/man" -w "$program" 2>&1 || true)"
          [ "$found" = "$root/usr/share/man/man1/$program.1.gz" ] || fail "man $program finds '$found'"
          shown="$(LC_ALL=C MANWIDTH=80 man -M "$root/usr/share/man" -P cat "$program" 2>&1 || true)"
          grep -q "^ *$program - take a Quorvex game from version" <<<"$shown" || fail "man $program shows: $(head -5 <<<"$shown")"
        done
      fi
      throwaway_dpkg -r quorvex-maintenance >/dev/null 2>&1 || fail "dpkg -r fails"
      [ "$(outside_records)" = "$before" ] || fail "dpkg -r leaves behind: $(diff <(echo "$before") <(outside_records) || true)"
      throwaway_dpkg --purge quorvex-maintenance >/dev/null 2>&1 || fail "dpkg --purge fails"
      [ "$(outside_records)" = "$before" ] || fail "dpkg --purge leaves behind: $(diff <(echo "$before") <(outside_records) || true)"
      left="$(find "$root/var/lib/dpkg/info" -name 'quorvex-maintenance.*')"
      [ -z "$left" ] || fail "dpkg --purge leaves its records: $left"
      status="$(dpkg-query --root="$root" -W -f='${db:Status-Abbrev}' quorvex-maintenance 2>/dev/null || true)"
      [ -z "$status" ] || [ "$status" = "un " ] || fail "after the purge dpkg says the package is '$status'"
    fi
  fi
fi

if [ "$failed" -ne 0 ]; then
  exit 1
fi
if [ "${#unchecked[@]}" -gt 0 ]; then
  printf 'skipped, the rest passed: this machine cannot check %s\n' "$(printf '%s; ' "${unchecked[@]}")"
  exit 77
fi
echo "the pages, the install and the package hold both programs under their installed names"
