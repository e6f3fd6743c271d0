#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs what there is to run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh build
cat <<TXT
Built into build/. The window program does not exist yet: so far Quorl is
its support library, with its tests (bash scripts/test.sh) and
benchmarks (build/bench/bench_*).
TXT
