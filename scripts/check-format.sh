#!/usr/bin/env bash
# check-format.sh: fails when a tracked C or C++ file differs from what
# clang-format makes of it with the repository's .clang-format. Fix a
# file with `clang-format -i <file>`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check-format: $format not found (Debian package clang-format)" >&2; exit 1; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c' '*.hpp' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" --dry-run -Werror 2>"$report"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/check-format: not formatted: /' >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
