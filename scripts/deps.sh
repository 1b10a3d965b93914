#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vanta need.
# Runs apt-get update once, and only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
  libsqlite3-dev sqlite3
  clang libclang-rt-14-dev
  socat iproute2 e2fsprogs
  libqt6svg6 xvfb xauth fonts-wqy-microhei
  python3
  curl atftp tftp-hpa
  desktop-file-utils appstream lintian
  ansible-core
  ccache
  qt6-httpserver-dev qt6-websockets-dev prometheus git
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
