#!/usr/bin/env bash
# with-display.sh program [args...]: runs a window program's test in the
# current display, or in a fresh virtual one when there is none. The
# server number starts at a random point, so that tests run in parallel
# do not race for the same one.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -n $((100 + RANDOM % 20000)) -s "-screen 0 1280x1024x24" "$@"
