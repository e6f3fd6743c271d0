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
server2=
cleanup() {
  for pid in $server $server2; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

python3 tests/server/tessaryn_server --demo --demo-root "$work/ws" --port-file "$work/port" \
  >"$work/server.log" 2>&1 &
server=$!
# A second server with clients and users of its own, for the connection dialog.
python3 tests/server/tessaryn_server --depot tests/server/fixtures/second-server.json --idle-timeout 0 \
  --port-file "$work/port2" >"$work/server2.log" 2>&1 &
server2=$!
for _ in $(seq 100); do [ -s "$work/port" ] && [ -s "$work/port2" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "run: the test server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
port="127.0.0.1:$(cat "$work/port")"
echo "run: test server on $port"
if [ -s "$work/port2" ]; then
  port2="127.0.0.1:$(cat "$work/port2")"
  echo "run: second test server on $port2"
  # Among the recent ports (second, behind the port this run puts first).
  python3 - "$port2" <<'PY'
import fcntl, os, sys
base = os.environ.get("XDG_CONFIG_HOME", "")
base = base if base.startswith("/") else os.path.expanduser("~/.config")
folder = os.path.join(base, "tessaryn")
os.makedirs(folder, exist_ok=True)
path = os.path.join(folder, "registry")
section = "[Software\\Tessaryn\\Quorl\\Recent Port List]"
with open(os.path.join(folder, "registry.lock"), "a") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    lines = open(path, encoding="utf-8").read().split("\n") if os.path.exists(path) else []
    lines = [l for l in lines if l != ""]
    if section.lower() in (l.lower() for l in lines):
        at = [l.lower() for l in lines].index(section.lower()) + 1
        end = at
        while end < len(lines) and not lines[end].startswith("["):
            end += 1
        lines[at:end] = [l for l in lines[at:end]
                         if not l.lower().startswith(("port1=", "charset1="))]
        lines.insert(at, "Port1=" + sys.argv[1])
    else:
        lines += [section, "Port1=" + sys.argv[1]]
    tmp = path + ".run"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(tmp, 0o600)
    os.rename(tmp, path)
PY
fi

# Without a display the program runs in a virtual one.
launch=(build/bin/quorl -p "$port" -u alice -c ws "$@")
[ -n "${DISPLAY:-}" ] || launch=(xvfb-run -a "${launch[@]}")
set +e
QXPORT=$port "${launch[@]}"
rc=$?
set -e
echo "run: quorl exited with $rc"
exit $rc
