#!/bin/bash
# Many small files under Wine: the real sfx.exe, driven as a user drives it
# (Extract, then OK on the success message), against a plain Win32 loop that
# writes the same files (tests/bench/write_floor.cpp).
#
#   tests/bench/wine_bench.sh [RUNS] [FILES...]     (defaults: 3 runs; 5000 and 10000 files)
#
# Each archive holds FILES text files of 5-300 words, 100 to a folder (folders
# of up to 10 subfolders), deflated by Info-ZIP zip -9 in its own order, with
# its usual extra fields and without folder entries (-D). The count per
# folder stays the same, because Wine looks a new name up by reading its
# whole folder: with a fixed number of folders even the floor takes three
# times as long for twice the files. Times
# are the best of RUNS:
#   sfx.exe: from starting the SFX to its dialog (the list pass included),
#            plus from the click on Extract to the success message, as the
#            driver sees them (it looks every 10 ms);
#   floor:   write_floor.exe from start to end (Wine's start of a process
#            included, as for the SFX), and its loop over the files alone.
# Prints a Markdown table with the best times and two ratios of the SFX's
# time to the floor's: the extraction alone (Extract to message against the
# loop) and the whole program (start to message against start to end); and
# the ratio of the SFX's time for the last count to its time for the first.
# Every ratio is the median of the runs' own ratios.
# The files go to memory (/dev/shm), or to BENCH_DIR when that is set.
# With BENCH_OVER=1 every file is already there and is replaced: the floor
# truncates it in place (CREATE_ALWAYS), the SFX writes a temporary file
# beside it and renames that over it.
#
# Wall-clock times depend on what else the machine runs. With perf installed
# the table also gives CPU times, which depend far less on it: the processes
# of each run (perf stat's task-clock over wine and its children) plus what
# the Wine server and the X server used meanwhile. Under Wine the program and
# the server take turns, so on an otherwise idle machine the wall-clock time
# comes close to that sum.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${SFX_WIN32_BUILD:-$ROOT/build/win32}
STUB=$(realpath "${SFX_STUB:-$BUILD/sfx.exe}")
for tool in wine wineserver xvfb-run zip unzip python3 bc; do
  command -v "$tool" >/dev/null || { echo "wine_bench.sh: $tool is not installed (scripts/setup.sh)" >&2; exit 2; }
done
for file in "$STUB" "$BUILD/sfxdriver.exe" "$BUILD/write_floor.exe"; do
  [ -f "$file" ] || { echo "wine_bench.sh: $file is missing; build the win32 preset first" >&2; exit 2; }
done

# shellcheck source=tests/wine/wine_env.sh
. "$ROOT/tests/wine/wine_env.sh"
wine_display "$@"

RUNS=${1:-3}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(5000 10000)

# In memory, so that disk write-back does not blur the times.
BASE=${BENCH_DIR:-/dev/shm}
[ -d "$BASE" ] && [ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$BASE/sfx-wine-bench.XXXXXX")
wine_prefix "$WORK/prefix"
cleanup() { wine_stop; rm -rf "$WORK"; }
trap cleanup EXIT
wine_start

# best OLD NEW: the smaller of two times, either possibly empty.
best() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# same_files TREE OUT: OUT holds exactly the files of TREE, with their contents.
same_files() { diff -r -q "$1" "$2" >/dev/null || { echo "wine_bench.sh: $2 differs from $1" >&2; exit 1; }; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds() { if [ -n "$1" ]; then printf '%.2fs' "$(bc -l <<<"$1/1000")"; else echo "-"; fi; }
ratio() { if [ -n "$1" ] && [ -n "$2" ]; then printf '%.2f' "$(bc -l <<<"$1/$2")"; else echo "-"; fi; }

# shellcheck source=tests/bench/wine_cpu.sh
. "$ROOT/tests/bench/wine_cpu.sh"

# The first window of a Wine prefix starts its desktop process, which takes
# seconds: a small SFX opens and closes once before anything is timed.
mkdir -p "$WORK/cwd" "$WORK/warm"
echo warm >"$WORK/warm/warm.txt"
(cd "$WORK/warm" && zip -q -X "$WORK/warm.zip" warm.txt)
python3 "$ROOT/tests/wine/make_sfx.py" "$STUB" "$WORK/warm.zip" "$WORK/warm.exe"
printf 'start "%s" "%s"\nwindow "Kovarin Browser"\nclick CancelButton\nexit 1\n' "$(winpath "$WORK/warm.exe")" \
  "$(winpath "$WORK/cwd")" >"$WORK/warm.txt"
cpu_wine "$WORK/warm.out" "$BUILD/sfxdriver.exe" "$(winpath "$WORK/warm.txt")" ||
  { echo "wine_bench.sh: the SFX did not start" >&2; cat "$WORK/warm.out" >&2; exit 1; }
[ -z "${BENCH_VERBOSE:-}" ] || echo "start and Cancel with one file: CPU $(seconds "$CPU_MS")" >&2

# fresh_out COUNT: the folder extracted into, empty or (BENCH_OVER) holding every file already.
fresh_out() {
  rm -rf "$WORK/out"
  [ -z "${BENCH_OVER:-}" ] || cp -r "$WORK/tree-$1" "$WORK/out"
}

# median VALUES...: the middle value (the lower of the two middle ones).
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for count in "${COUNTS[@]}"; do
  tree=$WORK/tree-$count
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
tree, count = sys.argv[1], int(sys.argv[2])
random.seed(1)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(3000)]
for n in range(count):
    folder = f"{tree}/dir{n // 1000}/sub{n // 100 % 10}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{n}.txt", "w") as f:
        f.write(' '.join(random.choice(words) for _ in range(random.randint(5, 300))) + '\n')
PY
  find "$tree" -exec touch -d "2021-03-04 05:06:08" {} +
  (cd "$tree" && zip -q -r -9 -D "$WORK/deflated-$count.zip" . && zip -q -r -0 -D "$WORK/stored-$count.zip" .)
  python3 "$ROOT/tests/wine/make_sfx.py" "$STUB" "$WORK/deflated-$count.zip" "$WORK/sfx-$count.exe"
  cat >"$WORK/script-$count.txt" <<EOF
patience 900
poll 10
start "$(winpath "$WORK/sfx-$count.exe")" "$(winpath "$WORK/cwd")"
window "Kovarin Browser"
lap startup
set-text FolderField "$(winpath "$WORK/out")"
click ExtractButton
message "Kovarin Browser" any "All files have been successfully extracted."
lap extract
exit 0
EOF
done

# Each run times the floor and the SFX back to back for every count, so that
# what else the machine does weighs on both alike; the ratios are the medians
# of the runs' own ratios. Run 0 is not counted: the first runs on fresh
# files and a fresh prefix come out markedly slower, the floor's and the SFX's
# alike.
declare -A FLOOR LOOP FLOOR_CPU SFX SFX_CPU STARTUP EXTRACT RATIOS EXTRACT_RATIOS CPU_RATIOS
for run in $(seq 0 "$RUNS"); do
  for count in "${COUNTS[@]}"; do
    fresh_out "$count"
    t0=$(now_ms)
    cpu_wine "$WORK/floor.out" "$BUILD/write_floor.exe" "$(winpath "$WORK/stored-$count.zip")" "$(winpath "$WORK/out")" ||
      { cat "$WORK/floor.out" >&2; exit 1; }
    floor=$(($(now_ms) - t0)) floor_cpu=$CPU_MS
    loop=$(tr -d '\r' <"$WORK/floor.out" | awk '$1 == "floor" {print $2}')
    same_files "$WORK/tree-$count" "$WORK/out"

    fresh_out "$count"
    script=$WORK/script-$count.txt
    cpu_wine "$script.out" "$BUILD/sfxdriver.exe" "$(winpath "$script")" || { tr -d '\r' <"$script.out" >&2; exit 1; }
    startup=$(tr -d '\r' <"$script.out" | awk '$1 == "startup" {print $2}')
    extract=$(tr -d '\r' <"$script.out" | awk '$1 == "extract" {print $2}')
    same_files "$WORK/tree-$count" "$WORK/out"
    [ "$run" -gt 0 ] || continue
    [ -n "${BENCH_VERBOSE:-}" ] && echo "run $run, $count files: floor $floor ms (CPU ${floor_cpu:-?}), sfx.exe" \
      "$((startup + extract)) ms (CPU ${CPU_MS:-?})" >&2

    FLOOR[$count]=$(best "${FLOOR[$count]:-}" "$floor")
    LOOP[$count]=$(best "${LOOP[$count]:-}" "$loop")
    SFX[$count]=$(best "${SFX[$count]:-}" $((startup + extract)))
    STARTUP[$count]=$(best "${STARTUP[$count]:-}" "$startup")
    EXTRACT[$count]=$(best "${EXTRACT[$count]:-}" "$extract")
    RATIOS[$count]+=" $(bc -l <<<"($startup + $extract) / $floor")"
    EXTRACT_RATIOS[$count]+=" $(bc -l <<<"$extract / $loop")"
    if [ -n "$CPU_MS" ]; then
      FLOOR_CPU[$count]=$(best "${FLOOR_CPU[$count]:-}" "$floor_cpu")
      SFX_CPU[$count]=$(best "${SFX_CPU[$count]:-}" "$CPU_MS")
      CPU_RATIOS[$count]+=" $(bc -l <<<"$CPU_MS / $floor_cpu")"
    fi
    if [ "$count" = "${COUNTS[0]}" ]; then
      first_sfx=$((startup + extract)) first_floor=$floor
    elif [ "$count" = "${COUNTS[-1]}" ]; then
      GROWTH+=" $(bc -l <<<"($startup + $extract) / $first_sfx")"
      FLOOR_GROWTH+=" $(bc -l <<<"$floor / $first_floor")"
    fi
  done
done

echo "| files | floor: the loop | sfx.exe: Extract to message | ratio | floor: whole program | sfx.exe: start to message | ratio | CPU ratio |"
echo "|---|---|---|---|---|---|---|---|"
for count in "${COUNTS[@]}"; do
  # shellcheck disable=SC2086
  cpu_ratio=$([ -z "${CPU_RATIOS[$count]:-}" ] && echo "-" || printf '%.2f' "$(median ${CPU_RATIOS[$count]})")
  # shellcheck disable=SC2086
  echo "| $count | $(seconds "${LOOP[$count]}") | $(seconds "${EXTRACT[$count]}") |" \
    "$(printf '%.2f' "$(median ${EXTRACT_RATIOS[$count]})") | $(seconds "${FLOOR[$count]}") |" \
    "$(seconds "${SFX[$count]}") | $(printf '%.2f' "$(median ${RATIOS[$count]})") | $cpu_ratio |"
done
if [ -n "${GROWTH:-}" ]; then
  echo
  # shellcheck disable=SC2086
  printf 'sfx.exe with %d files against %d files: %.2f times the time (the floor: %.2f times; medians of the runs)\n' \
    "${COUNTS[-1]}" "${COUNTS[0]}" "$(median $GROWTH)" "$(median $FLOOR_GROWTH)"
fi
