#!/usr/bin/env bash
# The unit tests as one process, in a shuffled order, three times over, with a
# check that they changed nothing outside their scratch folders: /dev and the
# root folder are listed before and after and must be the same.
set -uo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/native/tests/unit_tests}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The benchmarks' folders in /dev/shm are left out: a developer may run one
# on the same machine meanwhile, and the unit tests never make them.
snapshot() {
  find /dev /dev/shm / -maxdepth 1 -printf '%p %y %m %s\n' 2>/dev/null | grep -v "^$scratch" |
    grep -Ev '^/dev/shm/(sfx-bench-|sfx-pack-bench-|sfx-wine-decode\.|sfx-wine-bench)' |
    grep -Ev '^/dev/shm [^ ]+ [^ ]+ [0-9]+$' | sort
}
snapshot >"$scratch/before"
TMPDIR=$scratch TZ=Europe/Berlin "$binary" --gtest_shuffle --gtest_repeat=3 --gtest_brief=1
status=$?
snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after"; then
  echo "the unit tests changed /dev or / (above)"
  status=1
fi
exit $status
