#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configure once, then build.
set -euo pipefail
dir=$1; shift
cmake -S "$(dirname "$0")/.." -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
