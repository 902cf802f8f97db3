#!/usr/bin/env bash
# Times the data-file pass, and a whole converter run, against copying the same files and syncing the
# copies.
#
#   tools/benchmark.sh [--quick] [--rounds N] [--work DIR]
#
# The cases:
#   - the pass alone over a player file (DATA\USERS.DAT) of 10,000, 100,000 and 1,000,000 records
#     (13 MB, 131 MB, 1.3 GB), with one and with two conversion threads: `run-pass`, the converter's
#     data-file pass and nothing else, through the host's disk; against `cp` of the file and `sync` of
#     the copy;
#   - a whole converter run over a full installation of 1,000,000 players (every data file, the look
#     at every file before the run included, the questions answered from a file), with one and with
#     two conversion threads, and with two and --backup=DIR (DIR beside the game, on its file
#     system); against `cp` of all its data files and `sync` of the copies.
# Each round runs the case's three contenders in a shuffled order. Before each timed run the input is
# copied afresh, everything is synced, and the script waits until the disk holding the work directory
# has no request in flight. The table gives, per case and contender, the medians over the rounds of
# the seconds, of the ratio to the baseline of the same round, and of the user and system CPU
# seconds, and the peak resident memory over all rounds (GNU time, installed when missing).
#
# --quick: the two smaller pass cases and a whole run over 100,000 players, three rounds each.
# --rounds N: N rounds (at least 7 unless --quick). The programs are built in Release, without
# sanitizers, in build-bench/. The working files go to build-bench/bench-data/ unless --work names
# another directory; the largest case needs about 6 GB there, and everything is removed at the end.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
work=""
quick=0
rounds=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --rounds) rounds="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    *) echo "usage: $0 [--quick] [--rounds N] [--work DIR]" >&2; exit 2 ;;
  esac
done
work="${work:-$build/bench-data}"
if ((quick)); then rounds="${rounds:-3}"; else rounds="${rounds:-7}"; fi
if ((!quick && rounds < 7)); then echo "a full run takes at least 7 rounds" >&2; exit 2; fi

if [[ ! -x /usr/bin/time ]]; then
  echo "Installing GNU time for the CPU and memory measurements..." >&2
  apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_SANITIZE=OFF -DQUORVEX_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target converter make-sample run-pass >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
converter="$build/converter/converter"
make_sample="$build/tools/make-sample"
run_pass="$build/tools/run-pass"
answers="$top/reliability/answers/converter.txt"

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The block device under the work directory, for its count of requests in flight.
device="$(basename "$(df --output=source "$work" | tail -n 1)")"
inflight="/sys/class/block/$device/inflight"
if [[ ! -r "$inflight" ]]; then
  echo "note: no $inflight; the runs do not wait for the disk to be idle" >&2
  inflight=""
fi

# Syncs everything and waits (up to a minute) until the disk has no request in flight.
settle() {
  sync
  [[ -n "$inflight" ]] || return 0
  local waited=0
  while (($(awk '{ print $1 + $2 }' "$inflight") > 0)) && ((waited < 1200)); do
    sleep 0.05
    waited=$((waited + 1))
  done
}

# Runs a command under GNU time; prints "seconds user system peak-KiB".
timed() {
  local start end
  start="$EPOCHREALTIME"
  /usr/bin/time -f '%U %S %M' -o "$work/usage" "$@" >"$work/output" 2>&1 || true
  end="$EPOCHREALTIME"
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -n 1 "$work/usage")"
}

# The contenders of a pass case, over the master file $work/master.
pass_run() {
  local threads="$1" game="$work/game"
  rm -rf "$game" && mkdir -p "$game/DATA" && cp "$work/master" "$game/DATA/USERS.DAT"
  settle
  timed "$run_pass" --threads "$threads" "$game"
  if [[ "$(stat -c %s "$game/DATA/USERS.DAT")" != "$new_bytes" ]]; then
    echo "run-pass did not convert DATA/USERS.DAT:" >&2
    cat "$work/output" >&2
    exit 1
  fi
  rm -rf "$game"
}
pass_baseline() {
  rm -f "$work/input" "$work/copy" && cp "$work/master" "$work/input"
  settle
  timed sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/input" "$work/copy"
  rm -f "$work/input" "$work/copy"
}

# The contenders of a whole-run case, over the master installation $work/master-game.
whole_run() {
  local threads="$1" game="$work/game" options=()
  if [[ "$threads" == backup ]]; then
    threads=2
    options=(--backup="$work/old-game")
  fi
  rm -rf "$game" "$work/old-game" && cp -r "$work/master-game" "$game"
  settle
  local line
  line="$(cd "$game" && timed env QUORVEX_CONVERSION_THREADS="$threads" "$converter" "${options[@]}" <"$answers")"
  echo "$line"
  if ! grep -q "^DONE!" "$work/output"; then
    echo "the converter's run did not end in DONE!:" >&2
    tail -n 30 "$work/output" >&2
    exit 1
  fi
  rm -rf "$game" "$work/old-game"
}
whole_baseline() {
  rm -rf "$work/input" "$work/copy" && mkdir -p "$work/copy" && cp -r "$work/master-game/DATA" "$work/input"
  settle
  timed sh -c 'cp "$1"/*.DAT "$2"/ && sync "$2"/*.DAT' sh "$work/input" "$work/copy"
  rm -rf "$work/input" "$work/copy"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench LABEL KIND RECORDS: KIND is "pass" or "whole".
bench() {
  local label="$1" kind="$2" records="$3"
  local -A seconds=() user=() system=() peak=() ratios=()
  local contenders=(baseline 1 2)
  [[ "$kind" == whole ]] && contenders+=(backup)
  for ((round = 1; round <= rounds; round++)); do
    local -A line=()
    for who in $(printf '%s\n' "${contenders[@]}" | shuf); do
      if [[ "$who" == baseline ]]; then
        line[$who]="$("${kind}_baseline")"
      else
        line[$who]="$("${kind}_run" "$who")"
      fi
    done
    for who in "${contenders[@]}"; do
      read -r s u y m <<<"${line[$who]}"
      local b="${line[baseline]%% *}"
      seconds[$who]+="$s "
      user[$who]+="$u "
      system[$who]+="$y "
      ratios[$who]+="$(awk -v p="$s" -v b="$b" 'BEGIN { printf "%.4f", p / b }') "
      ((m > ${peak[$who]:-0})) && peak[$who]="$m"
    done
    echo "  $label round $round: baseline ${line[baseline]%% *}s, one thread ${line[1]%% *}s, two threads ${line[2]%% *}s${line[backup]:+, with --backup ${line[backup]%% *}s}" >&2
  done
  for who in "${contenders[@]}"; do
    local name="cp + sync"
    [[ "$who" == 1 ]] && name="one thread"
    [[ "$who" == 2 ]] && name="two threads"
    [[ "$who" == backup ]] && name="two + backup"
    printf '%-26s %-12s %9.3f %7.3f %8.3f %8.3f %9.1f\n' "$label" "$name" \
      "$(tr ' ' '\n' <<<"${seconds[$who]}" | grep . | median)" "$(tr ' ' '\n' <<<"${ratios[$who]}" | grep . | median)" \
      "$(tr ' ' '\n' <<<"${user[$who]}" | grep . | median)" "$(tr ' ' '\n' <<<"${system[$who]}" | grep . | median)" \
      "$(awk -v k="${peak[$who]}" 'BEGIN { print k / 1024 }')" >>"$work/table"
  done
}

pass_case() {
  local records="$1" sample="$work/sample"
  "$make_sample" --version 0.17 --seed 1 --players "$records" --npcs 0 --mail 0 "$sample" >/dev/null
  mv "$sample/DATA/USERS.DAT" "$work/master"
  rm -rf "$sample"
  new_bytes=$((records * 1355))
  bench "pass, $(numfmt --to=si "$records") players" pass "$records"
  rm -f "$work/master"
}

whole_case() {
  local players="$1"
  "$make_sample" --version 0.17 --seed 1 --players "$players" --npcs $((players / 20)) --mail $((players / 10)) \
    "$work/master-game" >/dev/null
  bench "whole run, $(numfmt --to=si "$players") players" whole "$players"
  rm -rf "$work/master-game"
}

: >"$work/table"
if ((quick)); then
  pass_case 10000
  pass_case 100000
  whole_case 100000
else
  pass_case 10000
  pass_case 100000
  pass_case 1000000
  whole_case 1000000
fi

echo
echo "The pass and a whole run against cp + sync of the same files: medians of $rounds rounds ($(nproc) cores)"
printf '%-26s %-12s %9s %7s %8s %8s %9s\n' "case" "contender" "seconds" "ratio" "user s" "system s" "peak MiB"
cat "$work/table"
