#!/usr/bin/env bash
# Archive sizes and packing times: mksfx at its levels against Info-ZIP
# zip -9 and 7-Zip's ZIP at -mx=9, on the same folders in one run.
#
#   tests/bench/pack_bench.sh [RUNS]     (default 3; times are the best of RUNS)
#
# Folders: "text", generated text (8 files of 5-14 words a line, 27 MiB);
# "documents", the system's licence texts and the text files of
# /usr/share/doc; "binaries", programs and libraries of the system (cmake,
# ctest, gdb, libstdc++; 32 MiB). Sizes are of the ZIP archives (mksfx's
# without the stub); ratios are ours over theirs, below 1.00 ours
# is smaller or faster.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-3}
MKSFX=${MKSFX:-dist/mksfx}
STUB=${SFX_STUB:-dist/sfx.exe}
[ -x "$MKSFX" ] && [ -f "$STUB" ] || { echo "build first: scripts/build.sh" >&2; exit 2; }
for tool in zip 7z python3; do command -v $tool >/dev/null || { echo "$tool is missing: scripts/setup.sh" >&2; exit 2; }; done

BASE=/dev/shm
[ -d "$BASE" ] && [ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$BASE/sfx-pack-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 tests/bench/corpus.py "$WORK" text
mkdir -p "$WORK/documents" "$WORK/binaries"
cp /usr/share/common-licenses/* "$WORK/documents/"
find /usr/share/doc -name '*.txt' -size +20k -print0 | sort -z | head -z -n 30 |
  xargs -0 -I{} sh -c 'cp "{}" "$1/$(echo "{}" | tr / _)"' _ "$WORK/documents"
for f in /usr/bin/cmake /usr/bin/ctest /usr/bin/gdb /usr/lib/x86_64-linux-gnu/libstdc++.so.6; do
  [ -f "$f" ] && cp -L "$f" "$WORK/binaries/"
done
cp "$STUB" "$WORK/stub.exe"

best_time() {  # best_time COMMAND...: the least wall time of RUNS, in seconds
  local least="" t0 t1 t
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK/out.zip" "$WORK/out.exe"
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    t=$(python3 -c "print($t1 - $t0)")
    if [ -z "$least" ] || python3 -c "import sys; sys.exit(not $t < $least)"; then least=$t; fi
  done
  echo "$least"
}

echo "| folder | size | zip -9 | 7z -mx=9 | mksfx level | archive | / zip -9 | / 7z | time | / zip -9 | / 7z |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for folder in text documents binaries; do
  zt=$(cd "$WORK/$folder" && best_time zip -q -r -9 -X "$WORK/out.zip" .)
  (cd "$WORK/$folder" && zip -q -r -9 -X "$WORK/out.zip" .)
  zs=$(stat -c %s "$WORK/out.zip")
  st=$(cd "$WORK/$folder" && best_time 7z a -tzip -mx=9 "$WORK/out.zip" .)
  (cd "$WORK/$folder" && 7z a -tzip -mx=9 "$WORK/out.zip" . >/dev/null)
  ss=$(stat -c %s "$WORK/out.zip")
  size=$(du -sh "$WORK/$folder" | cut -f1)
  for level in 9 10 11 12; do
    mt=$(best_time "$MKSFX" --level "$level" --stub "$WORK/stub.exe" -o "$WORK/out.exe" "$WORK/$folder")
    "$MKSFX" --level "$level" --stub "$WORK/stub.exe" -o "$WORK/out.exe" "$WORK/$folder" >/dev/null
    ms=$(($(stat -c %s "$WORK/out.exe") - $(stat -c %s "$WORK/stub.exe")))
    python3 -c "print('| $folder | $size | %d | %d | $level | %d | %.3f | %.3f | %.2fs | %.2f | %.2f |' % ($zs, $ss, $ms, $ms / $zs, $ms / $ss, $mt, $mt / $zt, $mt / $st))"
  done
done
