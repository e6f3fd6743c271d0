#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal
# build first, then the same tests under the address and undefined
# sanitizers, then those without windows and the window suites under the
# thread sanitizer; last, every tracked C++ file must be formatted.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

jobs=$(nproc)
# Each test run gets a temporary folder of its own: the copies the
# program's commands leave in the default temporary-files folder would
# otherwise pile up from run to run until their numbered names run out.
# Open to others as /tmp is: a test runs part of itself as another user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorl-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
run_ctest() {
  local run
  run=$(mktemp -d "$scratch/run-XXXXXX")
  chmod 755 "$run"
  TMPDIR="$run" ctest "$@"
}

bash scripts/build.sh build
run_ctest --test-dir build --output-on-failure -j"$jobs"

bash scripts/build.sh build-sanitize -DQUORL_SANITIZE=ON -DQUORL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The thread sanitizer over the tests that open no window and the window
# suites; the toolkit's libraries are not built for it, and what they
# call is left out (tests/gui/tsan.supp).
cmake -S . -B build-tsan -DQUORL_TSAN=ON -DQUORL_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target window_free_tests window_tests
run_ctest --test-dir build-tsan -L '^(window-free|window)$' --output-on-failure -j"$jobs"
python3 scripts/check-levels.py
python3 scripts/check-structure.py
bash scripts/check-format.sh
echo "test: all passed"
