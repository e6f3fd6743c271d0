#!/usr/bin/env bash
# with-keyring.sh <program> [args...]: runs the program on a session bus
# of its own with a Secret Service on it (gnome-keyring's secrets
# component; its in-memory "session" collection needs no prompt). The
# bus and the daemon end with the program. Without dbus-run-session or
# the daemon the program runs as it is, and its keyring tests skip.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "with-keyring: no dbus-run-session or gnome-keyring-daemon; running without a Secret Service" >&2
  exec "$@"
fi
# The daemon keeps its sockets and any keyring files in a folder of its
# own, never in the user's.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorl-keyring-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/run"
XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data" \
  dbus-run-session -- bash -c '
    gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1 || echo "with-keyring: gnome-keyring-daemon did not start" >&2
    exec "$@"' with-keyring "$@"
