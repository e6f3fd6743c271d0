#!/usr/bin/env bash
# Sets up what is missing, builds everything, starts the demo test
# server on a free loopback port and the program against it. The server
# stops when the program ends; the program's exit code is the script's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh build

work=$(mktemp -d "${TMPDIR:-/tmp}/quorl-run-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

python3 tests/server/tessaryn_server --demo --demo-root "$work/ws" --port-file "$work/port" \
  >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "run: the test server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
port="127.0.0.1:$(cat "$work/port")"
echo "run: test server on $port"

# Without a display the program runs in a virtual one.
launch=(build/bin/quorl -p "$port" -u alice -c ws "$@")
[ -n "${DISPLAY:-}" ] || launch=(xvfb-run -a "${launch[@]}")
set +e
QXPORT=$port "${launch[@]}"
rc=$?
set -e
echo "run: quorl exited with $rc"
exit $rc
