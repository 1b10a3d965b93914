#!/usr/bin/env bash
# Renews the window's screenshots in docs/screenshots: three simulated modules on loopback, a
# search and a read of the first module, grabbed from the real window on an offscreen screen of
# 1600x1000 and of 1024x700. Needs the programs built (scripts/build.sh build -- Vanta modsim).
# Usage: scripts/screenshots.sh   (VANTA_PORT=N for another port than 48899)
set -euo pipefail
cd "$(dirname "$0")/.."

port=${VANTA_PORT:-48899}
bin=${VANTA_BUILD_DIR:-build}/bin
out=docs/screenshots
work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$bin/modsim" --count 3 --port "$port" --db "$bin/data.db" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q '^modsim: ' "$work/sim.out" && break
  sleep 0.1
done
grep -q '^modsim: ' "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }

for size in 1600x1000 1024x700; do
  w=${size%x*} h=${size#*x}
  printf '{"screens": [{"name": "shot", "x": 0, "y": 0, "width": %d, "height": %d, "logicalDpi": 96}]}\n' \
    "$w" "$h" >"$work/screen.json"
  QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" timeout 60 \
    "$bin/Vanta" --bind 127.0.0.1 --port "$port" --demo-screenshot "$PWD/$out/window-$size.png" \
    2> >(grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints >&2)
done
