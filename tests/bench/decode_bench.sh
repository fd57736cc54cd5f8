#!/usr/bin/env bash
# The decoder benchmark (tests/bench/decode_bench.cpp) in both builds, as
# ratios of our time to the other side's (below 1.00: we are faster):
#   i686 -Os   the stub's code compiled as the shipped stub is (preset
#              i686: 32-bit, -Os, link-time optimisation), against
#              Debian's 32-bit zlib and libdeflate: the figures that ship;
#   x86-64     the native build (RelWithDebInfo, -O2), which sfx-extract,
#              the tests and the fuzzers use.
#
#   tests/bench/decode_bench.sh [REPETITIONS]     (default 7)
#
# Every row is the median of REPETITIONS of the CPU time (the process's, so
# reads and writes count; other load on the machine counts less); the benchmarks' repetitions are
# interleaved at random, so that a slow spell of the machine falls on all
# of them alike. Builds what is missing first.
set -euo pipefail
cd "$(dirname "$0")/../.."
REPS=${1:-7}

for preset in i686 native; do
  [ -d "build/$preset" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j2 --target decode_bench >/dev/null
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for preset in i686 native; do
  "build/$preset/tests/decode_bench" --benchmark_repetitions="$REPS" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$WORK/$preset.json" 2>/dev/null
done

python3 - "$WORK" <<'PY'
import json, sys
work = sys.argv[1]
def medians(preset):
    runs = json.load(open(f"{work}/{preset}.json"))["benchmarks"]
    return {r["run_name"]: r["cpu_time"] for r in runs if r.get("aggregate_name") == "median"}
rows = [
    ("deflated licence texts: stub / zlib inflate + crc32", "StubDecode/text", "ZlibInflate/text"),
    ("deflated licence texts: stub / libdeflate", "StubDecode/text", "Libdeflate/text"),
    ("deflated generated text: stub / zlib inflate + crc32", "StubDecode/words", "ZlibInflate/words"),
    ("deflated generated text: stub / libdeflate", "StubDecode/words", "Libdeflate/words"),
    ("deflated binary: stub / zlib inflate + crc32", "StubDecode/binary", "ZlibInflate/binary"),
    ("deflated binary: stub / libdeflate", "StubDecode/binary", "Libdeflate/binary"),
    ("CRC-32: stub / zlib", "Crc/stub", "Crc/zlib"),
    ("CRC-32 without carry-less multiplication: stub / zlib", "Crc/stub_without_multiply", "Crc/zlib"),
    ("CRC-32: stub / libdeflate", "Crc/stub", "Crc/libdeflate"),
]
m = {p: medians(p) for p in ("i686", "native")}
print("| ratio (medians) | i686 -Os, as shipped | x86-64 -O2 |")
print("|---|---|---|")
for name, ours, theirs in rows:
    cells = []
    for p in ("i686", "native"):
        cells.append("%.2f" % (m[p][ours] / m[p][theirs]) if ours in m[p] and theirs in m[p] else "-")
    print(f"| {name} | {cells[0]} | {cells[1]} |")
# The stub's own throughputs, in MB of output a second (CPU time).
def rates(preset):
    runs = json.load(open(f"{work}/{preset}.json"))["benchmarks"]
    return {r["run_name"]: r["bytes_per_second"] / 1e6 for r in runs if r.get("aggregate_name") == "median"}
r = {p: rates(p) for p in ("i686", "native")}
for name, run in (("stored copy", "StubStored/text"), ("ZipCrypto stored copy", "StubEncryptedStored/text")):
    print(f"\n{name}: %.0f MB/s (i686 -Os), %.0f MB/s (x86-64)" % (r["i686"].get(run, 0), r["native"].get(run, 0)), end="")
print()
PY
