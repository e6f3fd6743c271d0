#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test
# Quorl. Quick when everything is there: apt-get runs only for a
# package that is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev openssl python3 unicode-data
  diffutils patch rsync
  clang libclang-rt-14-dev clang-format
  libwxgtk3.2-dev xvfb xauth imagemagick libxtst-dev
  desktop-file-utils xdg-utils libgtk-3-bin
  libsecret-1-dev gnome-keyring dbus dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
