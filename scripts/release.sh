#!/usr/bin/env bash
# Makes the release archives of the current commit:
#   kovarin-sfx-VERSION-linux-x86_64.tar.gz  an install tree: bin/mksfx (statically linked),
#                                            share/kovarin-sfx/sfx.exe, share/man/man1/mksfx.1,
#                                            with README.md and LICENSE at its top
#   kovarin-sfx-VERSION-win32.zip            mksfx.exe and sfx.exe side by side, mksfx.1, README.md, LICENSE
#   SHA256SUMS
# in out/release/, or in the folder given as the one argument.
#
# The sources are the commit's (git archive HEAD), built in a scratch folder:
# build/ and dist/ are not touched, and uncommitted changes are not released.
# Two runs from the same commit give byte-identical archives: file times are
# the commit's (or SOURCE_DATE_EPOCH), names sorted, owners 0, modes fixed,
# no build path in the binaries and no link timestamp.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-out/release}" && cd "${1:-out/release}" && pwd)

./scripts/setup.sh

git rev-parse --verify -q HEAD >/dev/null || { echo "release: needs a git checkout with a commit" >&2; exit 1; }
if ! git diff --quiet HEAD -- 2>/dev/null; then
  echo "release: note: uncommitted changes are not part of the release; it is made from $(git rev-parse --short HEAD)" >&2
fi
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct HEAD)}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kovarin-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
src=$scratch/src
mkdir "$src"
git archive --format=tar HEAD | tar -x -C "$src"

version=$(sed -n 's/^project(kovarin_sfx VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
linux=kovarin-sfx-$version-linux-x86_64
windows=kovarin-sfx-$version-win32

# Runs a build step with its output in a log, shown when the step fails.
logged() {  # logged NAME COMMAND...
  local log=$scratch/$1.log
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "release: failed: $*" >&2; exit 1; }
}

# The scratch folder's name differs between runs; it must not reach the binaries.
prefix_map="-ffile-prefix-map=$scratch=."

echo "== Windows: the stub and mksfx.exe"
logged configure-win32 cmake -S "$src" -B "$scratch/build-win32" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-insert-timestamp"
logged build-win32 cmake --build "$scratch/build-win32" -j2 --target sfx mksfx
grep -o "Stub image: .*" "$scratch/build-win32.log"

# Statically linked, C library included: it runs on any x86-64 Linux, where a
# dynamic glibc build would ask for the build machine's glibc (2.36) or newer.
echo "== Linux: mksfx, statically linked"
logged configure-linux cmake -S "$src" -B "$scratch/build-linux" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DZLIB_USE_STATIC_LIBS=ON \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s" \
  -DSFX_STUB="$scratch/build-win32/sfx.exe"
logged build-linux cmake --build "$scratch/build-linux" -j2 --target mksfx
# glibc links calls that load shared objects at run time (iconv, user and host
# lookups) into a static program with only a warning; such a program breaks
# on machines without the same glibc.
if grep -q "statically linked applications requires at runtime" "$scratch/build-linux.log"; then
  grep "statically linked applications" "$scratch/build-linux.log" >&2
  echo "release: mksfx uses glibc calls that a static program cannot make" >&2
  exit 1
fi

stage=$scratch/stage
logged install-linux cmake --install "$scratch/build-linux" --prefix "$stage/$linux" --component tool
cp "$src/README.md" "$src/LICENSE" "$stage/$linux/"
logged install-win32 cmake --install "$scratch/build-win32" --prefix "$stage/win32-install" --component tool
mkdir "$stage/$windows"
mv "$stage/win32-install/bin/mksfx.exe" "$stage/win32-install/bin/sfx.exe" "$stage/$windows/"
cp "$src/README.md" "$src/LICENSE" "$src/docs/mksfx.1" "$stage/$windows/"

# What users are promised: the Linux mksfx needs no shared library, mksfx.exe
# nothing but Windows' own DLLs, and one stub of the right size.
needed=$(readelf -d "$stage/$linux/bin/mksfx" | grep NEEDED || true)
[ -z "$needed" ] || { echo "release: mksfx needs shared libraries:" >&2; echo "$needed" >&2; exit 1; }
unexpected=$(i686-w64-mingw32-objdump -p "$stage/$windows/mksfx.exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -viE '^(kernel32|msvcrt|user32|advapi32|shell32)\.dll$' || true)
[ -z "$unexpected" ] || { echo "release: mksfx.exe needs DLLs beyond Windows' own: $unexpected" >&2; exit 1; }
[ "$(stat -c %s "$stage/$windows/sfx.exe")" = 32768 ] || { echo "release: sfx.exe is not 32768 bytes" >&2; exit 1; }
cmp -s "$stage/$windows/sfx.exe" "$stage/$linux/share/kovarin-sfx/sfx.exe" ||
  { echo "release: the two archives would carry different stubs" >&2; exit 1; }

# Fixed modes and times, whatever the umask and the clock.
for tree in "$stage/$linux" "$stage/$windows"; do
  find "$tree" -type d -exec chmod 755 {} +
  find "$tree" -type f -exec chmod 644 {} +
done
chmod 755 "$stage/$linux/bin/mksfx" "$stage/$windows/mksfx.exe" "$stage/$windows/sfx.exe"
find "$stage/$linux" "$stage/$windows" -exec touch -h -d "@$epoch" {} +

echo "== Archives"
rm -f "$out/$linux.tar.gz" "$out/$windows.zip" "$out/SHA256SUMS"
tar -C "$stage" --format=gnu --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  -cf - "$linux" | gzip -n -9 >"$out/$linux.tar.gz"
# zip takes the names in the order given and keeps DOS times in local time:
# sorted names, UTC, and -X for no extra time or owner fields.
(cd "$stage" && find "$windows" | LC_ALL=C sort | TZ=UTC zip -X -9 -q -@ "$out/$windows.zip")
(cd "$out" && sha256sum "$linux.tar.gz" "$windows.zip" >SHA256SUMS)

echo "Release $version of $(git rev-parse --short HEAD) in $out:"
(cd "$out" && ls -l "$linux.tar.gz" "$windows.zip" && cat SHA256SUMS)
