#!/usr/bin/env bash
# What a packager relies on after `cmake --install`: the installed mksfx finds
# its stub without --stub wherever it is called from, says which stub it uses,
# and its manual page renders and tells what --help tells.
#
#   install_test.sh CASE
# with BUILD_DIR, SOURCE_DIR, SFX_STUB, SFX_EXTRACT and VERSION in the
# environment (tests.cmake sets them). Exit 77: skipped, the stub is not built.
set -euo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }

scratch=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")" && pwd -P)
trap 'rm -rf "$scratch"' EXIT

# The build's install, into a fresh prefix.
install_into() {  # install_into PREFIX
  if [ ! -f "$SFX_STUB" ]; then
    echo "skipped: the stub $SFX_STUB is not built (scripts/build.sh builds it)"
    exit 77
  fi
  cmake --install "$BUILD_DIR" --prefix "$1" --component tool >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install"; }
}

# A small tree worth packing: nested folders, an empty one, binary data.
make_input() {  # make_input FOLDER
  mkdir -p "$1/docs/deep" "$1/empty"
  printf 'Read me first.\r\n' >"$1/readme.txt"
  head -c 70000 /dev/urandom >"$1/docs/deep/data.bin"
  seq 1 5000 >"$1/docs/numbers.txt"
}

# The first bytes of an SFX, as many as the stub has, are the stub it was made with.
made_with() {  # made_with SFX STUB
  cmp -s -n "$(stat -c %s "$2")" "$1" "$2"
}

# The same stub, told apart by its last padding byte.
variant_stub() {  # variant_stub OUT BYTE
  head -c $(($(stat -c %s "$SFX_STUB") - 1)) "$SFX_STUB" >"$1"
  printf "\\x$2" >>"$1"
}

case_runs_from_another_folder_without_stub() {
  install_into "$scratch/prefix"
  make_input "$scratch/input"
  mkdir -p "$scratch/elsewhere" "$scratch/links"
  ln -s "$scratch/prefix/bin/mksfx" "$scratch/links/mksfx"

  # How people call an installed mksfx: by PATH, through a link in their own
  # bin folder, and after the whole install tree was moved.
  local how
  for how in path link moved; do
    local call
    case $how in
      path) call=(env PATH="$scratch/prefix/bin:$PATH" mksfx) ;;
      link) call=("$scratch/links/mksfx") ;;
      moved) mv "$scratch/prefix" "$scratch/moved"; call=("$scratch/moved/bin/mksfx") ;;
    esac
    rm -rf "$scratch/elsewhere"/*
    (cd "$scratch/elsewhere" && env -u KOVARIN_SFX_STUB "${call[@]}" --description "Install test" \
      -o app.exe ../input) || fail "$how: mksfx without --stub"
    made_with "$scratch/elsewhere/app.exe" "$SFX_STUB" || fail "$how: the output does not start with the installed stub"
    "$SFX_EXTRACT" "$scratch/elsewhere/app.exe" "$scratch/elsewhere/out" >"$scratch/extract.log" 2>&1 ||
      { cat "$scratch/extract.log"; fail "$how: sfx-extract"; }
    diff -r "$scratch/input" "$scratch/elsewhere/out" || fail "$how: extracted tree differs from the input"
  done

  MANPATH="$scratch/moved/share/man" man -w mksfx >/dev/null || fail "man does not find the installed page"
}

case_stub_lookup_order() {
  install_into "$scratch/prefix"
  make_input "$scratch/input"
  variant_stub "$scratch/beside.exe" 01
  variant_stub "$scratch/named.exe" 02
  variant_stub "$scratch/given.exe" 03
  cp "$scratch/prefix/bin/mksfx" "$scratch/alone-mksfx"
  local installed=$scratch/prefix/share/kovarin-sfx/sfx.exe

  # label | mksfx to run | sfx.exe put beside it | --stub | $KOVARIN_SFX_STUB | stub expected
  local rows=(
    "beside first|$scratch/prefix/bin/mksfx|$scratch/beside.exe||$scratch/named.exe|$scratch/beside.exe"
    "data folder before the variable|$scratch/prefix/bin/mksfx|||$scratch/named.exe|$installed"
    "the variable last|$scratch/alone/mksfx|||$scratch/named.exe|$scratch/named.exe"
    "--stub over all|$scratch/prefix/bin/mksfx|$scratch/beside.exe|$scratch/given.exe|$scratch/named.exe|$scratch/given.exe"
  )
  local row label tool beside given named expected
  for row in "${rows[@]}"; do
    IFS='|' read -r label tool beside given named expected <<<"$row"
    rm -f "$scratch/prefix/bin/sfx.exe" "$scratch/out.exe"
    rm -rf "$scratch/alone" && mkdir "$scratch/alone" && cp "$scratch/alone-mksfx" "$scratch/alone/mksfx"
    [ -z "$beside" ] || cp "$beside" "$(dirname "$tool")/sfx.exe"
    local args=(-o "$scratch/out.exe")
    [ -z "$given" ] || args+=(--stub "$given")
    (cd "$scratch" && KOVARIN_SFX_STUB=$named "$tool" "${args[@]}" input) || fail "$label: mksfx"
    made_with "$scratch/out.exe" "$expected" || fail "$label: made with another stub than $expected"
  done
}

case_no_stub_names_every_place() {
  install_into "$scratch/prefix"
  make_input "$scratch/input"
  mkdir "$scratch/alone" && cp "$scratch/prefix/bin/mksfx" "$scratch/alone/"

  # label | $KOVARIN_SFX_STUB | what the message must name
  local rows=(
    "variable unset||\$KOVARIN_SFX_STUB is not set"
    "variable names nothing|$scratch/gone.exe|$scratch/gone.exe is not there (named by \$KOVARIN_SFX_STUB)"
  )
  local row label named expected status
  for row in "${rows[@]}"; do
    IFS='|' read -r label named expected <<<"$row"
    status=0
    (cd "$scratch" && env -u KOVARIN_SFX_STUB ${named:+KOVARIN_SFX_STUB="$named"} alone/mksfx -o out.exe input) \
      2>"$scratch/err" || status=$?
    [ "$status" = 2 ] || fail "$label: exit code $status, not 2"
    local part
    for part in "no stub sfx.exe found" "$scratch/alone/sfx.exe is not there (beside mksfx)" \
      "$scratch/share/kovarin-sfx/sfx.exe is not there (the install's data folder)" "$expected" "--stub FILE"; do
      grep -qF -- "$part" "$scratch/err" || { cat "$scratch/err"; fail "$label: the message lacks \"$part\""; }
    done
    [ ! -e "$scratch/out.exe" ] || fail "$label: an output was left behind"
  done
}

case_version_names_the_stub() {
  install_into "$scratch/prefix"
  local crc
  crc=$(python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$SFX_STUB")
  (cd / && env -u KOVARIN_SFX_STUB "$scratch/prefix/bin/mksfx" --version) >"$scratch/version"
  local expected="mksfx $VERSION
stub: $scratch/prefix/share/kovarin-sfx/sfx.exe ($(stat -c %s "$SFX_STUB") bytes, CRC-32 $crc)"
  [ "$(cat "$scratch/version")" = "$expected" ] ||
    fail "--version says:
$(cat "$scratch/version")
expected:
$expected"
}

case_manual_page_renders_without_warnings() {
  local page=$SOURCE_DIR/docs/mksfx.1
  MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.err" >"$scratch/man.txt" || fail "man -l"
  [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "man warns"; }
  [ -s "$scratch/man.txt" ] || fail "man rendered nothing"
  groff -ww -man -z "$page" 2>"$scratch/groff.err" || fail "groff"
  [ ! -s "$scratch/groff.err" ] || { cat "$scratch/groff.err"; fail "groff warns"; }
}

# Every option --help lists is in the manual page and the other way round;
# the page names the version that --version reports and the exit codes.
case_manual_page_true_to_help() {
  local page=$SOURCE_DIR/docs/mksfx.1 mksfx=$BUILD_DIR/tools/mksfx/mksfx
  "$mksfx" --help >"$scratch/help"
  LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b >"$scratch/man.txt"
  sed -n '/^OPTIONS/,/^EXIT STATUS/p' "$scratch/man.txt" >"$scratch/man-options.txt"
  options() { grep -oE '(^|[ ,])--?[a-z][a-z-]*' "$1" | sed 's/^[ ,]//' | LC_ALL=C sort -u; }
  diff <(options "$scratch/help") <(options "$scratch/man-options.txt") ||
    fail "options differ: < only in --help, > only in the manual page"

  grep -q "^\.TH MKSFX 1 .*\"Kovarin SFX $VERSION\"" "$page" || fail "the page does not name version $VERSION"
  grep -q 'KOVARIN_SFX_STUB' "$scratch/help" || fail "--help does not name KOVARIN_SFX_STUB"
  grep -q '^ENVIRONMENT' "$scratch/man.txt" && grep -q '^ *KOVARIN_SFX_STUB$' "$scratch/man.txt" ||
    fail "the page does not describe KOVARIN_SFX_STUB under ENVIRONMENT"
  local code
  for code in 0 1 2; do
    grep -q "Exit codes:.* $code " "$scratch/help" || fail "--help lacks exit code $code"
    sed -n '/^EXIT STATUS/,/^ENVIRONMENT/p' "$scratch/man.txt" | grep -qE "^ +$code +[A-Z]" ||
      fail "the page lacks exit code $code"
  done
}

case "${1:-}" in
  RunsFromAnotherFolderWithoutStub) case_runs_from_another_folder_without_stub ;;
  StubLookupOrder) case_stub_lookup_order ;;
  NoStubNamesEveryPlace) case_no_stub_names_every_place ;;
  VersionNamesTheStub) case_version_names_the_stub ;;
  ManualPageRendersWithoutWarnings) case_manual_page_renders_without_warnings ;;
  ManualPageTrueToHelp) case_manual_page_true_to_help ;;
  *) echo "usage: $0 CASE" >&2; exit 2 ;;
esac
