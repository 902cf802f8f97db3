#!/usr/bin/env bash
# Times the data-file pass, the pass's own disk work without a conversion, and the whole run of each
# program, against copying the same files and syncing the copies and against the whole run's own least
# disk work.
#
#   tools/benchmark.sh [--quick] [--rounds N] [--work DIR] [--file-systems root|loop|both]
#                      [--programs "converter upgrader"] [--players "100000 1000000 4000000"]
#                      [--caches "warm cold"] [--cases "pass whole"]
#
# The cases, on each file system:
#   - the pass alone over a player file (DATA\USERS.DAT) of 100,000 and 1,000,000 records (131 MB,
#     1.3 GB): `run-pass`, the converter's data-file pass and nothing else, through the host's disk,
#     as the programs run it (a partner thread beside the pass's) and with the conversion on the
#     pass's own thread (as on a system that cannot start a thread); beside them `pass-floor`, the same
#     disk calls in the same order with no record converted (the floor that the pass's own I/O sets);
#     against `cp` of the file and `sync` of the copy;
#   - the whole run of each program over a full installation of 100,000, 1,000,000 and 4,000,000
#     players (every data file, the look at every file before the run included, the questions
#     answered from a file), without and with --backup=DIR (DIR beside the game, on its file system);
#     against `cp` of all its data files and `sync` of the copies, and against `run-floor`
#     (tools/run_floor.cpp), the least disk work such a run must do, in its two forms (writes through
#     the cache with writeback started behind them; direct writes, eight in flight);
#   - each whole-run case with the input in the page cache ("warm") and dropped from it before every
#     timed run ("cold": the first run after a restart, or a big game on a busy host; needs root).
# After the rounds of a whole-run case, one more run of the program, watched from outside, gives the
# phases of the run: the look at every file with the check, the pass, the questions
# answered from the file, and the configuration and the commit.
# The file systems: the one that holds the work directory ("root") and, when run as root, an ext4
# without a journal on a loop device (direct I/O to its backing file), mounted without discard
# ("loop"), which the script makes below the work directory and removes at the end. A file system
# mounted with discard frees a replaced file's blocks with a discard inside the rename, a cost that a
# copy never pays; the loop file system shows the pass without it.
#
# Each round runs the case's contenders in a shuffled order. Before each timed run the input is
# copied afresh, everything is synced, the script waits until the disk holding the work directory has
# no request in flight, and then settles: it waits a few seconds (3 at 100,000 records, 6 at
# 1,000,000) and until the host's count of reported free pages (/sys/module/page_reporting) has not
# moved for a second, since a virtual machine whose host is taking back its freed memory runs the next
# program far slower meanwhile. The table gives, per case and contender, the median, the least and
# the most seconds over the rounds, the medians of the ratio to cp + sync and to the floor of the same
# round, and of the user and system CPU seconds, and the peak resident memory over all rounds (GNU
# time, installed when missing).
#
# --quick: a pass over 100,000 records and a whole run of each program over 100,000 players, warm,
# three rounds each. --programs, --players, --caches and --cases take a part of the full run (for a
# look at one case; the README's table is the full run). --rounds N: N rounds (at least 7 unless
# --quick or a part). The programs are built in Release, without
# sanitizers, in build-bench/. The working files go to build-bench/bench-data/ unless --work names
# another directory; the largest case needs about 20 GB there (the master installation of 6 GB, its
# copy and the converted files beside it; the loop file system's image holds the copy and the
# converted files), and everything is removed at the end.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-bench"
work=""
quick=0
rounds=""
file_systems=both
programs="converter upgrader"
players_list=""
caches=""
kinds=""
part=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --rounds) rounds="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --file-systems) file_systems="$2"; shift 2 ;;
    --programs) programs="$2"; part=1; shift 2 ;;
    --players) players_list="$2"; part=1; shift 2 ;;
    --caches) caches="$2"; part=1; shift 2 ;;
    --cases) kinds="$2"; part=1; shift 2 ;;
    *) echo "usage: $0 [--quick] [--rounds N] [--work DIR] [--file-systems root|loop|both]" \
         "[--programs LIST] [--players LIST] [--caches LIST] [--cases LIST]" >&2; exit 2 ;;
  esac
done
# The working files go where --work says only into a directory that is new or empty: the script takes
# away what it made there and nothing else. Its own directory below build-bench is its alone.
made_work=1
if [[ -n "$work" ]]; then
  if [[ -e "$work" ]]; then
    if [[ ! -d "$work" || -n "$(ls -A "$work" 2>/dev/null)" ]]; then
      echo "--work $work is not an empty directory: give a new or empty one, whose files the benchmark takes away again" >&2
      exit 2
    fi
    made_work=0
  fi
else
  work="$build/bench-data"
  rm -rf "$work"
fi
if ((quick)); then rounds="${rounds:-3}"; else rounds="${rounds:-7}"; fi
if ((!quick && !part && rounds < 7)); then echo "a full run takes at least 7 rounds" >&2; exit 2; fi
if ((quick)); then
  players_list="${players_list:-100000}"
  caches="${caches:-warm}"
else
  players_list="${players_list:-100000 1000000 4000000}"
  caches="${caches:-warm cold}"
fi
kinds="${kinds:-pass whole}"
for word in $programs; do
  [[ "$word" == converter || "$word" == upgrader ]] || { echo "--programs takes converter and upgrader" >&2; exit 2; }
done
for word in $caches; do
  [[ "$word" == warm || "$word" == cold ]] || { echo "--caches takes warm and cold" >&2; exit 2; }
done
for word in $kinds; do
  [[ "$word" == pass || "$word" == whole ]] || { echo "--cases takes pass and whole" >&2; exit 2; }
done
for word in $players_list; do
  [[ "$word" =~ ^[1-9][0-9]*$ ]] || { echo "--players takes counts of players" >&2; exit 2; }
done
case "$file_systems" in
  root | loop | both) ;;
  *) echo "--file-systems takes root, loop or both" >&2; exit 2 ;;
esac
if [[ "$file_systems" != root && "$(id -u)" -ne 0 ]]; then
  if [[ "$file_systems" == loop ]]; then echo "the loop file system needs root" >&2; exit 2; fi
  echo "note: not root, so the loop file system without discard is left out" >&2
  file_systems=root
fi
if [[ " $caches " == *" cold "* && "$(id -u)" -ne 0 ]]; then
  echo "note: not root, so the input cannot be dropped from the page cache: the cold cases are left out" >&2
  caches="${caches//cold/}"
fi
if [[ " $kinds " == *" whole "* ]] && ! command -v python3 >/dev/null; then
  echo "Installing python3 to read the phases of the run..." >&2
  apt-get install -y python3 >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y python3 >/dev/null; }
fi

if [[ ! -x /usr/bin/time ]]; then
  echo "Installing GNU time for the CPU and memory measurements..." >&2
  apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_SANITIZE=OFF -DQUORVEX_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target converter upgrader make-sample run-pass pass-floor run-floor >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
declare -A program_of=([converter]="$build/converter/converter" [upgrader]="$build/upgrader/upgrader")
declare -A old_version_of=([converter]=0.17 [upgrader]=0.19)
make_sample="$build/tools/make-sample"
run_pass="$build/tools/run-pass"
pass_floor="$build/tools/pass-floor"
run_floor="$build/tools/run-floor"

loop_mount=""
loop_device=""
cleanup() {
  if [[ -n "$loop_mount" ]]; then
    umount "$loop_mount" || echo "could not unmount $loop_mount: unmount it, then detach $loop_device" >&2
  fi
  if [[ -n "$loop_device" ]]; then
    losetup -d "$loop_device" || echo "could not detach $loop_device (losetup -d $loop_device)" >&2
  fi
  if ((made_work)); then
    rm -rf "$work"
  else
    # It was empty before: everything in it now is the benchmark's.
    find "$work" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
  fi
}
mkdir -p "$work"
trap cleanup EXIT

# The block device under a directory, for its count of requests in flight ("" where there is none).
inflight_of() {
  local device
  device="$(basename "$(df --output=source "$1" | tail -n 1)")"
  [[ -r "/sys/class/block/$device/inflight" ]] && echo "/sys/class/block/$device/inflight"
  return 0
}
root_inflight="$(inflight_of "$work")"
[[ -n "$root_inflight" ]] || echo "note: no count of requests in flight for $work; the runs do not wait for the disk" >&2
reported="/sys/module/page_reporting/parameters/reported_kib"
[[ -r "$reported" ]] || reported=""

# The file system the cases run on now: its work directory, and the counts of requests in flight of
# its device and of the disk below it.
fs_work=""
inflights=()

# Syncs everything (and, in a cold case, drops every file from the page cache), waits (up to a
# minute) until the disks have no request in flight, then waits at least $settle_seconds and until
# the host's count of reported pages has stood still for a second (at most 30 seconds more): dropping
# the cache hands the host much memory at once, which it takes back meanwhile.
settle_seconds=3
cache=warm
settle() {
  sync
  [[ "$cache" == cold ]] && echo 3 >/proc/sys/vm/drop_caches
  local waited=0 file
  for file in "${inflights[@]}"; do
    while (($(awk '{ print $1 + $2 }' "$file") > 0)) && ((waited < 1200)); do
      sleep 0.05
      waited=$((waited + 1))
    done
  done
  sleep "$settle_seconds"
  [[ -n "$reported" ]] || return 0
  local before now still=0 tries=0
  before="$(cat "$reported")"
  while ((still < 4 && tries < 120)); do
    sleep 0.25
    now="$(cat "$reported")"
    if [[ "$now" == "$before" ]]; then still=$((still + 1)); else still=0; before="$now"; fi
    tries=$((tries + 1))
  done
}

# Runs a command under GNU time; prints "seconds user system peak-KiB". A command that fails stops
# the benchmark with what it printed: its time would say nothing.
timed() {
  local start end status=0
  start="$EPOCHREALTIME"
  /usr/bin/time -f '%U %S %M' -o "$fs_work/usage" "$@" >"$fs_work/output" 2>&1 || status=$?
  end="$EPOCHREALTIME"
  if ((status != 0)); then
    echo "$* failed with exit status $status:" >&2
    tail -n 30 "$fs_work/output" >&2
    exit 1
  fi
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -n 1 "$fs_work/usage")"
}

# The contenders of a pass case, over the master file $fs_work/master. Each prints the line of timed.
converted_or_stop() {
  if [[ "$(stat -c %s "$1/DATA/USERS.DAT")" != "$new_bytes" ]]; then
    echo "$2 did not convert DATA/USERS.DAT:" >&2
    cat "$fs_work/output" >&2
    exit 1
  fi
}
pass_game() {
  rm -rf "$fs_work/game" && mkdir -p "$fs_work/game/DATA" && cp "$fs_work/master" "$fs_work/game/DATA/USERS.DAT"
  settle
}
pass_cp() {
  rm -f "$fs_work/input" "$fs_work/copy" && cp "$fs_work/master" "$fs_work/input"
  settle
  timed sh -c 'cp "$1" "$2" && sync "$2"' sh "$fs_work/input" "$fs_work/copy"
  rm -f "$fs_work/input" "$fs_work/copy"
}
# pass_with NAME COMMAND...: COMMAND... GAME over a fresh game, which it must have converted.
pass_with() {
  local name="$1"
  shift
  pass_game
  timed "$@" "$fs_work/game"
  converted_or_stop "$fs_work/game" "$name"
  rm -rf "$fs_work/game"
}
pass_floor() { pass_with pass-floor "$pass_floor"; }
pass_pass() { pass_with run-pass "$run_pass"; }
pass_turn() { pass_with run-pass "$run_pass" --no-partner-thread; }
pass_names=(cp floor pass turn)
declare -A pass_labels=([cp]="cp + sync" [floor]="floor" [pass]="pass" [turn]="pass, no partner thread")

# The contenders of a whole-run case of $program, over the master installation $master_game (kept
# on the root file system, copied afresh onto the case's file system before each run).
whole_cp() {
  rm -rf "$fs_work/input" "$fs_work/copy" && mkdir -p "$fs_work/copy" && cp -r "$master_game/DATA" "$fs_work/input"
  settle
  timed sh -c 'cp "$1"/*.DAT "$2"/ && sync "$2"/*.DAT' sh "$fs_work/input" "$fs_work/copy"
  rm -rf "$fs_work/input" "$fs_work/copy"
}
# whole_with WHAT OPTION...: the program with OPTION... over a fresh copy of the game, its
# questions answered from the file; the run must end in DONE!.
whole_with() {
  local what="$1"
  shift
  rm -rf "$fs_work/game" "$fs_work/old-game" && cp -r "$master_game" "$fs_work/game"
  settle
  local line
  line="$(cd "$fs_work/game" && timed "${program_of[$program]}" "$@" <"$top/reliability/answers/$program.txt")"
  echo "$line"
  if ! grep -q "^DONE!" "$fs_work/output"; then
    echo "$what did not end in DONE!:" >&2
    tail -n 30 "$fs_work/output" >&2
    exit 1
  fi
  rm -rf "$fs_work/game" "$fs_work/old-game"
}
whole_run() { whole_with "the $program's run"; }
# The same run keeping the old game with --backup=DIR, DIR beside the game on its file system.
whole_backup() { whole_with "the $program's run with --backup" --backup="$fs_work/old-game"; }
# The whole run's own least disk work (tools/run_floor.cpp) over the same fresh copy, in both forms:
# writes through the cache with writeback started behind them, and direct writes, eight in flight.
whole_floor_with() {
  rm -rf "$fs_work/game" && cp -r "$master_game" "$fs_work/game"
  settle
  timed "$run_floor" --form "$1" --program "$program" "$fs_work/game"
  rm -rf "$fs_work/game"
}
whole_floor() { whole_floor_with a; }
whole_direct() { whole_floor_with b; }
whole_names=(cp floor direct run backup)
declare -A whole_labels=([cp]="cp + sync" [floor]="floor, cached writes" [direct]="floor, direct writes"
                         [run]="the run" [backup]="the run, --backup")

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -g | head -n 1; }
most() { sort -g | tail -n 1; }
values() { tr ' ' '\n' <<<"$1" | grep .; }

# bench LABEL KIND: KIND is "pass" or "whole"; its contenders are ${KIND}_names, each run by
# ${KIND}_<name>. The ratios are to "cp" and, where the case has one, to the floor of the same round
# (the better of its two forms where it has two).
bench() {
  local label="$1" kind="$2"
  local -n names="${kind}_names" labels="${kind}_labels"
  local -A seconds=() user=() system=() peak=() ratios=() floors=()
  for ((round = 1; round <= rounds; round++)); do
    local -A line=()
    for who in $(printf '%s\n' "${names[@]}" | shuf); do
      line[$who]="$("${kind}_${who}")"
    done
    local summary="" b="${line[cp]%% *}" f="${line[floor]:-}" d="${line[direct]:-}"
    f="${f%% *}"
    d="${d%% *}"
    [[ -n "$d" ]] && f="$(awk -v a="$f" -v b="$d" 'BEGIN { print (b < a ? b : a) }')"
    for who in "${names[@]}"; do
      read -r s u y m <<<"${line[$who]}"
      seconds[$who]+="$s "
      user[$who]+="$u "
      system[$who]+="$y "
      ratios[$who]+="$(awk -v p="$s" -v b="$b" 'BEGIN { printf "%.4f", p / b }') "
      [[ -n "$f" ]] && floors[$who]+="$(awk -v p="$s" -v b="$f" 'BEGIN { printf "%.4f", p / b }') "
      ((m > ${peak[$who]:-0})) && peak[$who]="$m"
      summary+=" ${labels[$who]} ${s}s,"
    done
    echo "  $fs_label, $label, round $round (load $(cut -d " " -f 1 /proc/loadavg)):${summary%,}" >&2
  done
  for who in "${names[@]}"; do
    local to_floor="-"
    [[ -n "${floors[$who]:-}" ]] && to_floor="$(printf '%.3f' "$(values "${floors[$who]}" | median)")"
    printf '| %s | %s | %s | %.3f | %.3f | %.3f | %.3f | %s | %.2f | %.2f | %.1f |\n' "$fs_label" "$label" \
      "${labels[$who]}" "$(values "${seconds[$who]}" | median)" "$(values "${seconds[$who]}" | least)" \
      "$(values "${seconds[$who]}" | most)" "$(values "${ratios[$who]}" | median)" "$to_floor" \
      "$(values "${user[$who]}" | median)" "$(values "${system[$who]}" | median)" \
      "$(awk -v k="${peak[$who]}" 'BEGIN { print k / 1024 }')" >>"$work/table"
  done
}

pass_case() {
  local records="$1"
  settle_seconds="$2"
  "$make_sample" --version 0.17 --seed 1 --players "$records" --npcs 0 --mail 0 "$fs_work/sample" >/dev/null
  mv "$fs_work/sample/DATA/USERS.DAT" "$fs_work/master"
  rm -rf "$fs_work/sample"
  new_bytes=$((records * 1355))
  bench "pass, $(numfmt --to=si "$records") players" pass
  rm -f "$fs_work/master"
}

# The phases of one more run of $program over a fresh copy, watched from outside every 2 ms through
# the files it holds open (/proc/PID/fd; nothing in the program is traced or slowed, where a ptrace
# of it costs a second at 1M players): the start until it opens its first data file (startup); the
# look at every file and the check until the pass opens its first new data file (DATA\*.TMP); the
# pass until it holds none open any more; the questions until it has read its last answer (the
# offset of its standard input, the answers file, one byte short of where it ends: the closing key
# is the last byte read); the configuration file and the commit until it ends.
phase_watcher='
import os, subprocess, sys, time
program, answers, directory = sys.argv[1:4]
start = time.time()
run = subprocess.Popen([program], stdin=open(answers, "rb"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.STDOUT, cwd=directory)
seen, offsets = {}, []
def note(kind, now):
    first, last = seen.get(kind, (now, now))
    seen[kind] = (first, now)
fds = "/proc/%d/fd" % run.pid
while run.poll() is None:
    now = time.time()
    try:
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            name = os.path.basename(target)
            if "/DATA/" in target and name.endswith(".DAT"):
                note("data", now)
            elif "/DATA/" in target and name.endswith(".TMP"):
                note("new", now)
        with open("/proc/%d/fdinfo/0" % run.pid) as info:
            offset = int(info.readline().split()[1])
        if not offsets or offsets[-1][1] != offset:
            offsets.append((now, offset))
    except (OSError, ValueError, IndexError):
        pass
    time.sleep(0.002)
end = time.time()
if run.returncode != 0:
    sys.exit("the run ended with exit status %d" % run.returncode)
for kind in ("data", "new"):
    if kind not in seen:
        sys.exit("the watch of the run missed a phase (%s)" % kind)
answered = [t for t, offset in offsets if offset >= os.path.getsize(answers) - 1 and t >= seen["new"][1]]
if not answered:
    sys.exit("the watch of the run did not see the last answer read")
marks = [start, seen["data"][0], seen["new"][0], seen["new"][1], answered[0], end]
print(" | ".join("%.3f" % (b - a) for a, b in zip(marks, marks[1:])) + " | %.3f |" % (end - start))
'
phases() {
  local label="$1" row
  rm -rf "$fs_work/game" && cp -r "$master_game" "$fs_work/game"
  settle
  if ! row="$(python3 -c "$phase_watcher" "${program_of[$program]}" "$top/reliability/answers/$program.txt" \
                "$fs_work/game")"; then
    echo "the phases of the $program's run could not be read" >&2
    exit 1
  fi
  echo "| $fs_label | $label | $cache | $row" >>"$work/phases"
  rm -rf "$fs_work/game"
}

whole_case() {
  local players="$1"
  settle_seconds="$2"
  master_game="$work/master-game"
  "$make_sample" --version "${old_version_of[$program]}" --seed 1 --players "$players" --npcs $((players / 20)) \
    --mail $((players / 10)) "$master_game" >/dev/null
  for cache in $caches; do
    bench "$program, $(numfmt --to=si "$players") players, $cache" whole
    phases "$program, $(numfmt --to=si "$players") players"
  done
  cache=warm
  rm -rf "$master_game"
}

cases() {
  local players
  if [[ " $kinds " == *" pass "* ]]; then
    pass_case 100000 3
    ((quick)) || pass_case 1000000 6
  fi
  if [[ " $kinds " == *" whole "* ]]; then
    for players in $players_list; do
      for program in $programs; do
        whole_case "$players" $((players >= 1000000 ? 6 : 3))
      done
    done
  fi
}

: >"$work/table"
: >"$work/phases"
load_at_start="$(cut -d ' ' -f 1-3 /proc/loadavg)"
if [[ "$file_systems" != loop ]]; then
  fs_label="root"
  fs_work="$work/root"
  mkdir -p "$fs_work"
  inflights=()
  [[ -n "$root_inflight" ]] && inflights=("$root_inflight")
  cases
  rm -rf "$fs_work"
fi
if [[ "$file_systems" != root ]]; then
  # Room for the largest case: the game's copy and the converted files beside it, or cp's input and
  # its copy: 4 KiB a player, 2 GiB at least.
  image="$work/loop.img"
  most_players="$(tr ' ' '\n' <<<"$players_list" | grep . | sort -n | tail -n 1)"
  size=$((most_players * 4096))
  ((size >= 2 << 30)) || size=$((2 << 30))
  fallocate -l "$size" "$image"
  loop_device="$(losetup --direct-io=on --find --show "$image")"
  mkfs.ext4 -q -F -O ^has_journal -E nodiscard "$loop_device"
  loop_mount="$work/loop"
  mkdir -p "$loop_mount"
  mount -o nodiscard "$loop_device" "$loop_mount"
  fs_label="loop, no discard"
  fs_work="$loop_mount"
  inflights=("$(inflight_of "$loop_mount")")
  [[ -n "$root_inflight" ]] && inflights+=("$root_inflight")
  cases
  umount "$loop_mount"
  loop_mount=""
  losetup -d "$loop_device"
  loop_device=""
  rm -f "$image"
fi

echo
echo "Load average at the start: $load_at_start; at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "Medians of $rounds rounds ($(nproc) cores)"
echo
echo "| file system | case | contender | seconds | least | most | to cp + sync | to floor | user s | system s | peak MiB |"
echo "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
cat "$work/table"
if [[ -s "$work/phases" ]]; then
  echo
  echo "The phases of one more run of each whole-run case, seconds:"
  echo
  echo "| file system | case | cache | startup | look and check | pass | questions | configuration and commit | all |"
  echo "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
  cat "$work/phases"
fi
