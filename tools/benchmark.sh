#!/usr/bin/env bash
# Times one conversion pass of the built converter against copying the same file and syncing the copy.
#
#   tools/benchmark.sh [--quick] [--work DIR]
#
# For player files of 10,000, 100,000 and 1,000,000 records (DATA\USERS.DAT of 13 MB, 131 MB and
# 1.3 GB) and a mail file of 100,000 records (144 MB), each made by make-sample, it runs in turns, on
# the same disk:
#   - the program: `converter` in a game directory that holds only that one data file (the others are
#     reported missing, there is no QUORVEX.CFG), with "Y" and Enter piped in, on a fresh copy of the
#     file each time;
#   - the baseline: `cp` of the same file, then `sync` of the copy.
# It prints per case the median of the program's and of the baseline's times, the median of the
# rounds' ratios, and the program's peak resident memory over all rounds.
#
# --quick runs the two smaller player cases and the mail case with two rounds each, for a first look.
# The programs are built in Release, without sanitizers, in build-bench/. The working files go to
# build-bench/bench-data/ unless --work names another directory; about 5.5 GB are needed at the peak
# of the largest case, and everything is removed at the end.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
work=""
quick=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --work) work="$2"; shift 2 ;;
    *) echo "usage: $0 [--quick] [--work DIR]" >&2; exit 2 ;;
  esac
done
work="${work:-$build/bench-data}"

if [[ ! -x /usr/bin/time ]]; then
  echo "Installing GNU time for the peak memory measurement..." >&2
  apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_SANITIZE=OFF -DQUORVEX_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target converter make-sample >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
converter="$build/converter/converter"
make_sample="$build/tools/make-sample"

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One pass of the program on a fresh copy of `master`; prints "seconds peak-KiB".
run_program() {
  local master="$1" name="$2" new_size="$3" game="$work/game"
  rm -rf "$game"
  mkdir -p "$game/DATA"
  cp "$master" "$game/DATA/$name"
  sync
  local start end
  start="$(now)"
  (cd "$game" && printf 'Y\n\n' | /usr/bin/time -f '%M' -o "$work/memory" "$converter" >"$work/output" 2>&1) || true
  end="$(now)"
  if ! grep -q "Converting DATA\\\\$name to 0.18 format... DONE." "$work/output" ||
     [[ "$(stat -c %s "$game/DATA/$name")" != "$new_size" ]]; then
    echo "the converter did not convert DATA\\$name:" >&2
    cat "$work/output" >&2
    exit 1
  fi
  echo "$(elapsed "$start" "$end") $(tail -n 1 "$work/memory")"
  rm -rf "$game"
}

# The baseline: copy the file and make the copy durable; prints seconds.
run_baseline() {
  local master="$1" copy="$work/copy"
  rm -f "$copy"
  sync
  local start end
  start="$(now)"
  cp "$master" "$copy"
  sync "$copy"
  end="$(now)"
  elapsed "$start" "$end"
  echo
  rm -f "$copy"
}

# bench LABEL FILE RECORDS OLD_SIZE NEW_SIZE ROUNDS PLAYERS MAIL
bench() {
  local label="$1" name="$2" records="$3" old_size="$4" new_size="$5" rounds="$6" players="$7" mail="$8"
  local sample="$work/sample" master="$work/master"
  "$make_sample" --version 0.17 --seed 1 --players "$players" --npcs 0 --mail "$mail" "$sample" >/dev/null
  mv "$sample/DATA/$name" "$master"
  rm -rf "$sample"
  local bytes=$((records * old_size))
  [[ "$(stat -c %s "$master")" == "$bytes" ]] || { echo "make-sample wrote the wrong size" >&2; exit 1; }

  local program_times=() baseline_times=() ratios=() peak=0
  for ((round = 1; round <= rounds; round++)); do
    local p b
    # Alternate which goes first, so neither always finds the disk just rested.
    if ((round % 2)); then
      p="$(run_program "$master" "$name" $((records * new_size)))"
      b="$(run_baseline "$master")"
    else
      b="$(run_baseline "$master")"
      p="$(run_program "$master" "$name" $((records * new_size)))"
    fi
    local seconds="${p% *}" kib="${p#* }"
    program_times+=("$seconds")
    baseline_times+=("$b")
    ratios+=("$(awk -v p="$seconds" -v b="$b" 'BEGIN { printf "%.3f", p / b }')")
    ((kib > peak)) && peak="$kib"
    echo "  $label round $round: program ${seconds}s, baseline ${b}s, peak ${kib} KiB" >&2
  done
  rm -f "$master"
  printf '%-22s %10d %14d %11.3f %12.3f %7.2f %10.1f\n' "$label" "$records" "$bytes" \
    "$(printf '%s\n' "${program_times[@]}" | median)" "$(printf '%s\n' "${baseline_times[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" >>"$work/table"
}

: >"$work/table"
if ((quick)); then
  bench "USERS.DAT 10k" USERS.DAT 10000 1313 1355 2 10000 0
  bench "USERS.DAT 100k" USERS.DAT 100000 1313 1355 2 100000 0
  bench "MAIL.DAT 100k" MAIL.DAT 100000 1436 1590 2 0 100000
else
  bench "USERS.DAT 10k" USERS.DAT 10000 1313 1355 5 10000 0
  bench "USERS.DAT 100k" USERS.DAT 100000 1313 1355 5 100000 0
  bench "USERS.DAT 1M" USERS.DAT 1000000 1313 1355 3 1000000 0
  bench "MAIL.DAT 100k" MAIL.DAT 100000 1436 1590 5 0 100000
fi

echo
echo "converter pass against cp + sync of the same file ($(nproc) cores)"
printf '%-22s %10s %14s %11s %12s %7s %10s\n' "file" "records" "bytes" "program s" "baseline s" "ratio" "peak MiB"
cat "$work/table"
