#!/usr/bin/env bash
# Runs every test: the native unit, scenario and packaging-tool tests, the
# same again under AddressSanitizer and UBSan, the decoder's tests on the
# stub's own code generation (32-bit, -Os), CI-sized fuzz runs, the
# shipped Windows stub end to end under Wine, and the release archives (made
# twice, compared, unpacked and used). Installs what is missing first.
set -uo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh || exit 1
./scripts/build.sh || { echo "build failed"; exit 1; }

passed=0
failed=0
suite() {  # suite NAME COMMAND...
  local name=$1
  shift
  echo
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "=== FAILED: $name"
  fi
}

stub_codegen() {
  cmake --preset i686 >/dev/null &&
    cmake --build --preset i686 -j2 >/dev/null &&
    ctest --preset i686
}

sanitized() {
  cmake --preset native-asan >/dev/null &&
    cmake --build --preset native-asan -j2 >/dev/null &&
    ctest --preset native-asan
}

suite "native tests" ctest --preset native
suite "unit tests in one process, shuffled, nothing changed outside" tests/one_process.sh
suite "native tests under ASan and UBSan" sanitized
suite "the decoder's tests on the stub's code generation" stub_codegen
suite "fuzzing, CI-sized" tests/fuzz/run-ci.sh
suite "Windows stub under Wine" tests/wine/run.sh
suite "release archives" tests/release/run.sh

echo
echo "suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
