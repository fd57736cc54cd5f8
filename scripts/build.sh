#!/bin/sh
# Builds both configurations and leaves the products in dist/:
#   dist/sfx.exe     the shipped 32-bit stub (exactly 32768 bytes)
#   dist/mksfx       the packaging tool (Linux)
#   dist/mksfx.exe   the packaging tool cross-built for Windows
#   dist/sfx-extract the stub's archive logic as a Linux command
# A product that the build did not make is an error, not a shorter dist/.
set -eu
cd "$(dirname "$0")/.."

for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j2
done

# Where the CMake files put each product, and its name in dist/.
products="build/win32/sfx.exe
build/native/tools/mksfx/mksfx
build/win32/tools/mksfx/mksfx.exe
build/native/tools/sfx-extract"

missing=0
for product in $products; do
  if [ ! -f "$product" ]; then
    echo "build.sh: $product was not built" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1

mkdir -p dist
for product in $products; do
  rm -f "dist/${product##*/}"
  cp "$product" dist/
done
ls -l dist
