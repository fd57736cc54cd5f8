#!/usr/bin/env bash
# Whole-process extraction benchmark: sfx-extract (the stub's own code)
# against unzip, 7-Zip and bsdtar on the same archives, in one run.
#
#   tests/bench/extract_bench.sh [RUNS] [ARCHIVE...]
#
# ARCHIVE: text, binary, small, stored, zipcrypto, zipcrypto-deflated (all of
# these by default); small-over: small again over its own files. "stored" is
# text and binary six times over (about 200 MiB) packed with zip -0;
# "zipcrypto" the same with a password (traditional encryption), and
# "zipcrypto-deflated" the text packed with zip -9 and a password.
#
# Prints a Markdown table: the best of RUNS wall-clock times per tool and
# archive, the ratios to unzip, 7-Zip and bsdtar (below 1.00: we are faster), and the
# peak memory of sfx-extract above its own baseline on an empty archive; then
# the ratio to unzip on many small files alone, the figure to keep at or below 0.8.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-5}
shift || true
CORPORA=("$@")
[ ${#CORPORA[@]} -gt 0 ] || CORPORA=(text binary small stored zipcrypto zipcrypto-deflated)
EXTRACT=${SFX_EXTRACT:-dist/sfx-extract}
[ -x "$EXTRACT" ] || { echo "build first: scripts/build.sh" >&2; exit 2; }
for tool in 7z bsdtar; do command -v $tool >/dev/null || { echo "$tool is missing: scripts/setup.sh" >&2; exit 2; }; done
PASSWORD=secret

# In memory where possible, so disk write-back does not blur the times.
BASE=/dev/shm
[ -d "$BASE" ] && [ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$BASE/sfx-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Corpora: a text corpus (source-like text), a binary corpus (an executable
# mix of code, tables and noise), and many small files.
python3 tests/bench/corpus.py "$WORK"
for n in 1 2 3 4 5 6; do mkdir -p "$WORK/stored/copy$n" && cp "$WORK"/text/* "$WORK"/binary/* "$WORK/stored/copy$n/"; done
ln -s stored "$WORK/zipcrypto"
ln -s text "$WORK/zipcrypto-deflated"
for corpus in text binary small stored zipcrypto zipcrypto-deflated; do
  case $corpus in
    stored) options=(-0) ;;
    zipcrypto) options=(-0 -P "$PASSWORD") ;;
    zipcrypto-deflated) options=(-9 -P "$PASSWORD") ;;
    *) options=(-9) ;;
  esac
  (cd "$WORK/$corpus/" && zip -q -r "${options[@]}" "$WORK/$corpus.zip" .)
  # An SFX: the stub's image (zeros will do natively) and the archive behind it.
  head -c 32256 /dev/zero > "$WORK/$corpus.exe"
  cat "$WORK/$corpus.zip" >> "$WORK/$corpus.exe"
done
python3 -c "import zipfile; zipfile.ZipFile('$WORK/none.zip','w').writestr('x','')"
{ head -c 32256 /dev/zero; cat "$WORK/none.zip"; } > "$WORK/none.exe"

time_once() {  # time_once COMMAND... : one wall time into a fresh folder, in seconds
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"
  # small-over: every file is already there, to be replaced.
  [ -z "${PREFILL:-}" ] || unzip -q "$PREFILL" -d "$WORK/out"
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  python3 -c "print($t1 - $t0)"
}
least() { python3 -c "import sys; print('%.3f' % min(map(float, sys.argv[1:])))" "$@"; }
# The least of five peak resident sizes: one run's figure wanders by some
# hundred KiB with where the loader happens to map things.
peak_kib() {
  local least="" kib
  for _ in 1 2 3 4 5; do
    rm -rf "$WORK/out"; mkdir -p "$WORK/out"
    kib=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    if [ -z "$least" ] || [ "$kib" -lt "$least" ]; then least=$kib; fi
  done
  echo "$least"
}

baseline=$(peak_kib "$EXTRACT" "$WORK/none.exe" "$WORK/out")
echo "| archive | size | sfx-extract | unzip | 7z x | bsdtar | ratio to unzip | ratio to 7z | ratio to bsdtar | peak memory above baseline |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for corpus in "${CORPORA[@]}"; do
  archive=$corpus
  PREFILL=
  if [ "$corpus" = small-over ]; then archive=small; PREFILL=$WORK/small.zip; fi
  ours_pw=() unz_pw=() sev_pw=() tar_pw=()
  case $corpus in zipcrypto*)
    ours_pw=(--password "$PASSWORD") unz_pw=(-P "$PASSWORD") sev_pw=(-p"$PASSWORD") tar_pw=(--passphrase "$PASSWORD") ;;
  esac
  # The tools take turns within each round, so a slow spell of the machine
  # falls on all four alike; each keeps its best time.
  ours_all=() unz_all=() sev_all=() tar_all=()
  for _ in $(seq "$RUNS"); do
    ours_all+=("$(time_once "$EXTRACT" "${ours_pw[@]}" --overwrite "$WORK/$archive.exe" "$WORK/out")")
    unz_all+=("$(time_once unzip -q -o "${unz_pw[@]}" "$WORK/$archive.zip" -d "$WORK/out")")
    sev_all+=("$(time_once 7z x -y -bd "${sev_pw[@]}" -o"$WORK/out" "$WORK/$archive.zip")")
    tar_all+=("$(time_once bsdtar -x "${tar_pw[@]}" -f "$WORK/$archive.zip" -C "$WORK/out")")
  done
  ours=$(least "${ours_all[@]}") unz=$(least "${unz_all[@]}") sev=$(least "${sev_all[@]}") tar=$(least "${tar_all[@]}")
  peak=$(peak_kib "$EXTRACT" "${ours_pw[@]}" --overwrite "$WORK/$archive.exe" "$WORK/out")
  size=$(du -shL "$WORK/$archive" | cut -f1)
  printf '| %s | %s | %ss | %ss | %ss | %ss | %.2f | %.2f | %.2f | %d KiB |\n' "$corpus" "$size" "$ours" "$unz" "$sev" \
    "$tar" "$(python3 -c "print($ours/$unz)")" "$(python3 -c "print($ours/$sev)")" "$(python3 -c "print($ours/$tar)")" \
    "$((peak - baseline))"
  [ "$corpus" = small ] && small_ratio=$(python3 -c "print('%.2f' % ($ours/$unz))")
done
if [ -n "${small_ratio:-}" ]; then
  printf '\nmany small files: sfx-extract takes %s times the time of unzip\n' "$small_ratio"
fi
