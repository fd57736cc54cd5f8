#!/bin/bash
# Many small files under Wine: the real sfx.exe, driven as a user drives it
# (Extract, then OK on the success message), against a plain Win32 loop that
# writes the same files (tests/bench/write_floor.cpp).
#
#   tests/bench/wine_bench.sh [RUNS] [FILES...]     (defaults: 3 runs; 5000 and 10000 files)
#
# Each archive holds FILES text files of 5-300 words in 50 folders (5 folders
# of 10 subfolders each), deflated by Info-ZIP zip -9 in its own order. Times
# are the best of RUNS, in milliseconds:
#   sfx.exe: from starting the SFX to its dialog (the list pass included),
#            plus from the click on Extract to the success message;
#   floor:   write_floor.exe's loop over the files of the same tree, stored.
# Prints a Markdown table with the ratio of the two, and the ratio of the
# SFX's time for the largest count to its time for the first.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${SFX_WIN32_BUILD:-$ROOT/build/win32}
STUB=$(realpath "${SFX_STUB:-$BUILD/sfx.exe}")
for tool in wine wineserver xvfb-run zip unzip python3; do
  command -v "$tool" >/dev/null || { echo "wine_bench.sh: $tool is not installed (scripts/setup.sh)" >&2; exit 2; }
done
for file in "$STUB" "$BUILD/sfxdriver.exe" "$BUILD/write_floor.exe"; do
  [ -f "$file" ] || { echo "wine_bench.sh: $file is missing; build the win32 preset first" >&2; exit 2; }
done

if [ -z "${SFX_WINE_DISPLAY_READY:-}" ]; then
  export SFX_WINE_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

RUNS=${1:-3}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(5000 10000)

# In memory, so that disk write-back does not blur the times.
BASE=/dev/shm
[ -d "$BASE" ] && [ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$BASE/sfx-wine-bench.XXXXXX")
export WINEPREFIX=$WORK/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p 900
wineboot -i >/dev/null 2>&1 </dev/null

winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# best OLD NEW: the smaller of two times, either possibly empty.
best() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# same_files TREE OUT: OUT holds exactly the files of TREE, with their contents.
same_files() { diff -r -q "$1" "$2" >/dev/null || { echo "wine_bench.sh: $2 differs from $1" >&2; exit 1; }; }

echo "| files | floor | sfx.exe | ratio to floor | sfx.exe: start to dialog | Extract to message |"
echo "|---|---|---|---|---|---|"
first_sfx=""
first_count=""
for count in "${COUNTS[@]}"; do
  tree=$WORK/tree-$count
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
tree, count = sys.argv[1], int(sys.argv[2])
random.seed(1)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(3000)]
for n in range(count):
    folder = f"{tree}/dir{n % 5}/sub{n // 5 % 10}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{n}.txt", "w") as f:
        f.write(' '.join(random.choice(words) for _ in range(random.randint(5, 300))) + '\n')
PY
  find "$tree" -exec touch -d "2021-03-04 05:06:08" {} +
  (cd "$tree" && zip -q -r -9 -X -D "$WORK/deflated-$count.zip" . && zip -q -r -0 -X -D "$WORK/stored-$count.zip" .)
  python3 "$ROOT/tests/wine/make_sfx.py" "$STUB" "$WORK/deflated-$count.zip" "$WORK/sfx-$count.exe"
  mkdir -p "$WORK/cwd"
  script=$WORK/script-$count.txt
  cat >"$script" <<EOF
patience 900
start "$(winpath "$WORK/sfx-$count.exe")" "$(winpath "$WORK/cwd")"
window "Kovarin Browser"
lap startup
set-text 101 "$(winpath "$WORK/out")"
click 1
message "Kovarin Browser" information "All files have been successfully extracted."
lap extract
exit 0
EOF

  floor="" sfx="" startup="" extract=""
  for _ in $(seq "$RUNS"); do
    rm -rf "$WORK/out"
    t=$(wine "$BUILD/write_floor.exe" "$(winpath "$WORK/stored-$count.zip")" "$(winpath "$WORK/out")" </dev/null |
          tr -d '\r' | awk '$1 == "floor" {print $2}')
    [ -n "$t" ] || { echo "wine_bench.sh: the floor did not run" >&2; exit 1; }
    same_files "$tree" "$WORK/out"
    floor=$(best "$floor" "$t")

    rm -rf "$WORK/out"
    wine "$BUILD/sfxdriver.exe" "$(winpath "$script")" </dev/null >"$script.out" 2>&1 ||
      { tr -d '\r' <"$script.out" >&2; exit 1; }
    s=$(tr -d '\r' <"$script.out" | awk '$1 == "startup" {print $2}')
    e=$(tr -d '\r' <"$script.out" | awk '$1 == "extract" {print $2}')
    same_files "$tree" "$WORK/out"
    if [ -z "$sfx" ] || [ $((s + e)) -lt "$sfx" ]; then sfx=$((s + e)) startup=$s extract=$e; fi
  done
  printf '| %d | %.2fs | %.2fs | %.2f | %.2fs | %.2fs |\n' "$count" "$(bc -l <<<"$floor/1000")" \
    "$(bc -l <<<"$sfx/1000")" "$(bc -l <<<"$sfx/$floor")" "$(bc -l <<<"$startup/1000")" "$(bc -l <<<"$extract/1000")"
  if [ -z "$first_sfx" ]; then first_sfx=$sfx first_count=$count; else last_sfx=$sfx last_count=$count; fi
done
if [ -n "${last_sfx:-}" ]; then
  printf '\nsfx.exe with %d files against %d files: %.2f times the time\n' "$last_count" "$first_count" \
    "$(bc -l <<<"$last_sfx/$first_sfx")"
fi
