#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: scripts/build.sh [BUILD_DIR] [cmake options...] [-- targets...]
#        scripts/build.sh --program-targets   (prints the targets the programs need)
# Uses ccache when it is installed (optional: rebuilds of several work trees share objects).
set -euo pipefail
cd "$(dirname "$0")/.."
# The programs, plug-ins and data the window and the tools need; no tests, no benchmarks.
program_targets=(Vanta vanta-cli modsim Feedpost tftp-serve Skylift Linkwell vantaplugin vanta_data)
if [ "${1:-}" = --program-targets ]; then
  echo "${program_targets[*]}"
  exit 0
fi
dir=${1:-build}
shift || true
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)} CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$(nproc)"
fi
