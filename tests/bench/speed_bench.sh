#!/usr/bin/env bash
# Every speed and size figure of README in one run, one after another, so that
# they are of the same machine at the same hour:
#   1. the decoder against zlib and libdeflate (decode_bench.sh), in the
#      stub's code generation and natively;
#   2. whole extraction against unzip, 7-Zip and bsdtar (extract_bench.sh),
#      with sfx-extract built as the stub is (preset i686: 32-bit, the stub's
#      flags, link-time optimisation);
#   3. the real sfx.exe under Wine on one large entry (wine_decode_bench.sh);
#   4. packing against zip -9 and 7-Zip (pack_bench.sh).
#
#   tests/bench/speed_bench.sh [RUNS]     (default 5; 1 GiB under Wine)
#
# Builds what is missing first. Takes about half an hour on two cores; run it
# on an otherwise idle machine. The report goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-5}

scripts/build.sh >/dev/null
[ -d build/i686 ] || cmake --preset i686 >/dev/null
cmake --build --preset i686 -j2 --target sfx-extract decode_bench >/dev/null

echo "# Speed and size, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
echo
echo "$(nproc) cores, load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## Decoding: ours over zlib and libdeflate (CPU time, medians of $((RUNS + 2)))"
echo
tests/bench/decode_bench.sh $((RUNS + 2))
echo
echo "## Whole extraction, sfx-extract as the stub is built (i686), best of $RUNS"
echo
SFX_EXTRACT=build/i686/sfx-extract tests/bench/extract_bench.sh "$RUNS"
echo
echo "## sfx.exe under Wine, one 1 GiB entry, $RUNS runs"
echo
tests/bench/wine_decode_bench.sh "$RUNS" 1024
echo
echo "## Packing, best of 3"
echo
tests/bench/pack_bench.sh 3
