#!/usr/bin/env bash
# The release archives as users get them: scripts/release.sh run twice gives
# the same bytes; each archive holds what it should; the tarball's mksfx runs
# in an empty root (no library, no /proc, nothing installed) and finds its
# stub, and the ZIP's mksfx.exe finds the sfx.exe beside it under Wine; what
# both make extracts with the stub's own code.
#
#   tests/release/run.sh      after scripts/build.sh (it uses build/native's sfx-extract)
#
# Ends with "N passed, N failed"; exit code 1 when a check failed.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SFX_EXTRACT=${SFX_EXTRACT:-$ROOT/build/native/tools/sfx-extract}
[ -x "$SFX_EXTRACT" ] || { echo "run.sh: $SFX_EXTRACT is missing; run scripts/build.sh first"; exit 2; }

scratch=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/release-test.XXXXXX")" && pwd -P)
# shellcheck source=tests/wine/wine_env.sh
. "$ROOT/tests/wine/wine_env.sh"
# mksfx.exe is a console program: Wine needs no display for it.
wine_prefix "$scratch/wineprefix"
cleanup() {
  wine_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
check() {  # check NAME FUNCTION: one behaviour, any failing step fails it; its output is shown then
  local name=$1 status
  shift
  # Not part of a condition or an || list, where errexit would not hold
  # inside the subshell.
  (set -e; "$@") >"$scratch/check.log" 2>&1
  status=$?
  if [ "$status" = 0 ]; then
    passed=$((passed + 1))
    echo "ok      $name"
  else
    failed=$((failed + 1))
    echo "FAILED  $name"
    sed 's/^/        /' "$scratch/check.log"
  fi
}

version=$(sed -n 's/^project(kovarin_sfx VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
linux=kovarin-sfx-$version-linux-x86_64
windows=kovarin-sfx-$version-win32

# A tree worth packing: nested folders, an empty one, binary data, a space.
make_input() {  # make_input FOLDER
  mkdir -p "$1/docs/deep" "$1/empty"
  printf 'Read me first.\r\n' >"$1/read me.txt"
  head -c 100000 /dev/urandom >"$1/docs/deep/data.bin"
  seq 1 5000 >"$1/docs/numbers.txt"
}

two_runs_give_identical_archives() {
  local run
  for run in first second; do
    "$ROOT/scripts/release.sh" "$scratch/$run" >"$scratch/$run.log" 2>&1 || { cat "$scratch/$run.log"; return 1; }
  done
  local name
  for name in "$linux.tar.gz" "$windows.zip" SHA256SUMS; do
    cmp "$scratch/first/$name" "$scratch/second/$name" || return 1
  done
  (cd "$scratch/first" && sha256sum -c SHA256SUMS)
}

tarball_holds_the_install_tree() {
  tar -tzf "$scratch/first/$linux.tar.gz" | LC_ALL=C sort >"$scratch/tar.list"
  diff - "$scratch/tar.list" <<LIST
$linux/
$linux/LICENSE
$linux/README.md
$linux/bin/
$linux/bin/mksfx
$linux/share/
$linux/share/kovarin-sfx/
$linux/share/kovarin-sfx/sfx.exe
$linux/share/man/
$linux/share/man/man1/
$linux/share/man/man1/mksfx.1
LIST
  # Owners 0 and the commit's time on every member.
  local when
  when=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct HEAD)}" '+%Y-%m-%d %H:%M')
  TZ=UTC0 tar -tvzf "$scratch/first/$linux.tar.gz" | awk -v when="$when" \
    '$2 != "0/0" || $4 " " $5 != when { print "member not 0/0 at " when ": " $0; bad = 1 } END { exit bad }'
}

zip_holds_the_tool_beside_its_stub() {
  unzip -Z1 "$scratch/first/$windows.zip" | LC_ALL=C sort >"$scratch/zip.list"
  diff - "$scratch/zip.list" <<LIST
$windows/
$windows/LICENSE
$windows/README.md
$windows/mksfx.1
$windows/mksfx.exe
$windows/sfx.exe
LIST
  unzip -tq "$scratch/first/$windows.zip"
  mkdir -p "$scratch/unpacked"
  tar -xzf "$scratch/first/$linux.tar.gz" -C "$scratch/unpacked"
  unzip -q "$scratch/first/$windows.zip" -d "$scratch/unpacked"
  file "$scratch/unpacked/$windows/mksfx.exe" | grep -q 'PE32 executable (console) Intel 80386'
  [ "$(stat -c %s "$scratch/unpacked/$windows/sfx.exe")" = 32768 ]
  cmp "$scratch/unpacked/$windows/sfx.exe" "$scratch/unpacked/$linux/share/kovarin-sfx/sfx.exe"
  cmp "$scratch/unpacked/$windows/LICENSE" "$ROOT/LICENSE"
}

tarball_mksfx_needs_no_library() {
  local tool=$scratch/unpacked/$linux/bin/mksfx
  ldd "$tool" >"$scratch/ldd.txt" 2>&1 || true  # exit code 1 for a static program
  cat "$scratch/ldd.txt"
  grep -q 'not a dynamic executable' "$scratch/ldd.txt" ||
    ! grep -vE '^\s*(linux-vdso\.so|libc\.so\.6|/lib64/ld-linux-x86-64\.so)' "$scratch/ldd.txt"
}

# An empty root holds the unpacked tarball and the input, nothing else: no C
# library, no /proc, no zone files. The tarball's mksfx packs without --stub
# and the stub's own code extracts the result.
tarball_mksfx_runs_with_nothing_installed() {
  local root=$scratch/empty-root
  mkdir -p "$root/opt"
  cp -a "$scratch/unpacked/$linux" "$root/opt/kovarin-sfx"
  make_input "$root/input"
  chroot "$root" /opt/kovarin-sfx/bin/mksfx --version
  chroot "$root" /opt/kovarin-sfx/bin/mksfx --description "Release test" --folder '##' -o /setup.exe /input
  cmp -n 32768 "$root/setup.exe" "$root/opt/kovarin-sfx/share/kovarin-sfx/sfx.exe"
  "$SFX_EXTRACT" "$root/setup.exe" "$scratch/linux-out" && diff -r "$root/input" "$scratch/linux-out"
}

tarball_manual_page_renders() {
  MANWIDTH=80 man --warnings -l "$scratch/unpacked/$linux/share/man/man1/mksfx.1" 2>"$scratch/man.err" >/dev/null
  cat "$scratch/man.err"
  [ ! -s "$scratch/man.err" ]
}

zip_mksfx_exe_finds_its_stub_under_wine() {
  local folder=$scratch/unpacked/$windows
  make_input "$scratch/win-input"
  wine_start
  (cd "$scratch" && wine "$folder/mksfx.exe" --version </dev/null | tr -d '\r') | tee "$scratch/version.txt"
  grep -qF "$(winpath "$folder/sfx.exe") (32768 bytes" "$scratch/version.txt"
  (cd "$scratch" && wine "$folder/mksfx.exe" -o win.exe win-input </dev/null)
  cmp -n 32768 "$scratch/win.exe" "$folder/sfx.exe"
  "$SFX_EXTRACT" "$scratch/win.exe" "$scratch/win-out" && diff -r "$scratch/win-input" "$scratch/win-out"
}

check "two runs of scripts/release.sh give identical archives" two_runs_give_identical_archives
if [ -f "$scratch/first/$linux.tar.gz" ]; then
  check "the tarball holds the install tree, owners 0, the commit's time" tarball_holds_the_install_tree
  check "the ZIP holds mksfx.exe beside sfx.exe and the docs" zip_holds_the_tool_beside_its_stub
  check "the tarball's mksfx needs no shared library beyond libc (ldd)" tarball_mksfx_needs_no_library
  if [ "$(id -u)" = 0 ]; then
    check "the tarball's mksfx runs in an empty root and finds its stub" tarball_mksfx_runs_with_nothing_installed
  else
    echo "skipped the empty-root run: chroot needs root"
  fi
  check "the tarball's manual page renders without warnings" tarball_manual_page_renders
  check "the ZIP's mksfx.exe finds the sfx.exe beside it (Wine)" zip_mksfx_exe_finds_its_stub_under_wine
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
