#!/bin/bash
# One large entry under Wine: the real sfx.exe, driven as a user drives it
# (Extract, then OK on the success message), against a plain Win32 program
# that streams the same entry through zlib, and the floor that streams the
# entry stored (tests/bench/stream_floor.cpp, both).
#
#   tests/bench/wine_decode_bench.sh [RUNS] [MIB]     (defaults: 5 runs; 1024 MiB)
#
# Two archives of one file of MIB MiB each, made by Info-ZIP zip: "text"
# (generated text of 5-300 words a line, a 16 MiB piece repeated; the
# repetition lies far beyond the 32 KiB window) and "binary" (the system's
# programs and libraries one after another). Each is packed deflated (-9) and
# stored (-0). Every run times, per archive and in turn:
#   zlib:   stream_floor.exe on the deflated archive (its loop: 32 KiB reads,
#           inflate, WriteFile, crc32);
#   sfx:    the SFX of the deflated archive, from the click on Extract to the
#           success message, as the driver sees it (it looks every 10 ms);
#   floor:  stream_floor.exe on the stored archive (reads and writes only);
#   stored: the SFX of the stored archive, as above.
# Prints the best times and the medians of the runs' own ratios; run 0 is not
# counted (fresh files and a fresh prefix are slower for all alike). With perf
# installed it also gives the ratio of CPU times (the processes of each run,
# perf stat's task-clock over wine and its children, plus what the Wine and X
# servers used meanwhile), which other load on the machine sways far less
# than wall-clock times. The files go to memory (/dev/shm), or to BENCH_DIR
# when that is set.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${SFX_WIN32_BUILD:-$ROOT/build/win32}
STUB=$(realpath "${SFX_STUB:-$BUILD/sfx.exe}")
for tool in wine wineserver xvfb-run zip python3 bc; do
  command -v "$tool" >/dev/null || { echo "wine_decode_bench.sh: $tool is not installed (scripts/setup.sh)" >&2; exit 2; }
done
for file in "$STUB" "$BUILD/sfxdriver.exe" "$BUILD/stream_floor.exe"; do
  [ -f "$file" ] || { echo "wine_decode_bench.sh: $file is missing; build the win32 preset first" >&2; exit 2; }
done

# shellcheck source=tests/wine/wine_env.sh
. "$ROOT/tests/wine/wine_env.sh"
wine_display "$@"

RUNS=${1:-5}
MIB=${2:-1024}

BASE=${BENCH_DIR:-/dev/shm}
[ -d "$BASE" ] && [ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$BASE/sfx-wine-decode.XXXXXX")
wine_prefix "$WORK/prefix"
cleanup() { wine_stop; rm -rf "$WORK"; }
trap cleanup EXIT
wine_start

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# shellcheck source=tests/bench/wine_cpu.sh
. "$ROOT/tests/bench/wine_cpu.sh"
seconds() { printf '%.2fs' "$(bc -l <<<"$1/1000")"; }
best() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

mkdir -p "$WORK/cwd" "$WORK/src"
python3 - "$WORK/src" "$MIB" <<'PY'
import glob, os, random, sys
src, mib = sys.argv[1], int(sys.argv[2])
size = mib << 20
random.seed(1)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(3000)]
lines, total = [], 0
while total < 16 << 20:
    line = ' '.join(random.choice(words) for _ in range(random.randint(5, 300))) + '\n'
    lines.append(line)
    total += len(line)
piece = ''.join(lines).encode()
os.makedirs(f"{src}/text")
with open(f"{src}/text/text.txt", "wb") as f:
    left = size
    while left > 0:
        f.write(piece[:left])
        left -= len(piece)
files = sorted(p for pattern in ("/usr/lib/x86_64-linux-gnu/*.so*", "/usr/bin/*")
               for p in glob.glob(pattern) if os.path.isfile(p) and not os.path.islink(p))
os.makedirs(f"{src}/binary")
with open(f"{src}/binary/binary.bin", "wb") as f:
    left = size
    while left > 0:
        for p in files:
            part = open(p, "rb").read(left)
            f.write(part)
            left -= len(part)
            if left == 0:
                break
PY
CORPORA=(text binary)
for corpus in "${CORPORA[@]}"; do
  (cd "$WORK/src/$corpus" && zip -q -9 "$WORK/$corpus-deflated.zip" ./* && zip -q -0 "$WORK/$corpus-stored.zip" ./*)
  mv "$WORK/src/$corpus" "$WORK/$corpus-tree"
  for kind in deflated stored; do
    python3 "$ROOT/tests/wine/make_sfx.py" "$STUB" "$WORK/$corpus-$kind.zip" "$WORK/$corpus-$kind.exe"
    cat >"$WORK/$corpus-$kind.txt" <<EOF
patience 900
poll 10
start "$(winpath "$WORK/$corpus-$kind.exe")" "$(winpath "$WORK/cwd")"
window "Kovarin Browser"
set-text FolderField "$(winpath "$WORK/out")"
click ExtractButton
message "Kovarin Browser" any "All files have been successfully extracted."
lap extract
exit 0
EOF
  done
done

# The extracted file must be the packed one.
same_file() { cmp -s "$1" "$2" || { echo "wine_decode_bench.sh: $2 differs from $1" >&2; exit 1; }; }

# stream ARCHIVE: stream_floor.exe's loop in milliseconds into MS, its CPU time into CPU_MS.
stream() {
  rm -rf "$WORK/out"
  cpu_wine "$WORK/stream.out" "$BUILD/stream_floor.exe" "$(winpath "$1")" "$(winpath "$WORK/out")" ||
    { cat "$WORK/stream.out" >&2; exit 1; }
  MS=$(tr -d '\r' <"$WORK/stream.out" | awk '$1 == "stream" {print $2}')
}
# sfx SCRIPT: Extract to message in milliseconds into MS, the CPU time of the run into CPU_MS.
sfx() {
  rm -rf "$WORK/out"
  cpu_wine "$1.out" "$BUILD/sfxdriver.exe" "$(winpath "$1")" || { tr -d '\r' <"$1.out" >&2; exit 1; }
  MS=$(tr -d '\r' <"$1.out" | awk '$1 == "extract" {print $2}')
}

declare -A BEST RATIO_ZLIB RATIO_FLOOR RATIO_STORED CPU_ZLIB CPU_STORED
for run in $(seq 0 "$RUNS"); do
  for corpus in "${CORPORA[@]}"; do
    file=$corpus.$([ "$corpus" = text ] && echo txt || echo bin)
    stream "$WORK/$corpus-deflated.zip"; zlib=$MS zlib_cpu=$CPU_MS
    same_file "$WORK/$corpus-tree/$file" "$WORK/out/$file"
    sfx "$WORK/$corpus-deflated.txt"; ours=$MS ours_cpu=$CPU_MS
    same_file "$WORK/$corpus-tree/$file" "$WORK/out/$file"
    stream "$WORK/$corpus-stored.zip"; floor=$MS floor_cpu=$CPU_MS
    same_file "$WORK/$corpus-tree/$file" "$WORK/out/$file"
    sfx "$WORK/$corpus-stored.txt"; stored=$MS stored_cpu=$CPU_MS
    same_file "$WORK/$corpus-tree/$file" "$WORK/out/$file"
    rm -rf "$WORK/out"
    [ "$run" -gt 0 ] || continue
    [ -n "${BENCH_VERBOSE:-}" ] && echo "run $run, $corpus: zlib $zlib ms (CPU ${zlib_cpu:-?}), sfx $ours ms" \
      "(CPU ${ours_cpu:-?}), floor $floor ms (CPU ${floor_cpu:-?}), stored $stored ms (CPU ${stored_cpu:-?})" >&2
    for what in zlib ours floor stored; do BEST[$corpus-$what]=$(best "${BEST[$corpus-$what]:-}" "${!what}"); done
    RATIO_ZLIB[$corpus]+=" $(bc -l <<<"$ours / $zlib")"
    RATIO_FLOOR[$corpus]+=" $(bc -l <<<"$ours / $floor")"
    RATIO_STORED[$corpus]+=" $(bc -l <<<"$stored / $floor")"
    if [ -n "$ours_cpu" ]; then
      CPU_ZLIB[$corpus]+=" $(bc -l <<<"$ours_cpu / $zlib_cpu")"
      CPU_STORED[$corpus]+=" $(bc -l <<<"$stored_cpu / $floor_cpu")"
    fi
  done
done

cpu_median() { if [ -n "$1" ]; then printf '%.2f' "$(median $1)"; else echo "-"; fi; }
echo "| $MIB MiB | zlib program | sfx.exe deflated | ratio to zlib | CPU ratio | floor (stored, streamed) | ratio to floor | sfx.exe stored | ratio to floor | CPU ratio |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for corpus in "${CORPORA[@]}"; do
  # shellcheck disable=SC2086
  echo "| $corpus | $(seconds "${BEST[$corpus-zlib]}") | $(seconds "${BEST[$corpus-ours]}") |" \
    "$(printf '%.2f' "$(median ${RATIO_ZLIB[$corpus]})") | $(cpu_median "${CPU_ZLIB[$corpus]:-}") |" \
    "$(seconds "${BEST[$corpus-floor]}") | $(printf '%.2f' "$(median ${RATIO_FLOOR[$corpus]})") |" \
    "$(seconds "${BEST[$corpus-stored]}") | $(printf '%.2f' "$(median ${RATIO_STORED[$corpus]})") |" \
    "$(cpu_median "${CPU_STORED[$corpus]:-}") |"
done
