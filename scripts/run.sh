#!/usr/bin/env bash
# Installs what is missing, builds, starts three simulated modules on loopback and opens Vanta,
# where "Search Dev" (刷新设备列表) finds them. Without a display it runs the same on a virtual
# display: searches, reads the first module, writes a screenshot and prints its path.
# Usage: scripts/run.sh   (port 48899; VANTA_PORT=N for another, VANTA_BUILD_DIR=D for another
# build folder than build/, VANTA_SCREENSHOT=FILE for the screenshot's path)
set -euo pipefail
cd "$(dirname "$0")/.."

port=${VANTA_PORT:-48899}
build_dir=${VANTA_BUILD_DIR:-build}
bin=$build_dir/bin
shot=${VANTA_SCREENSHOT:-$PWD/$build_dir/vanta-demo.png}

scripts/deps.sh
echo "== Building ($build_dir/)"
# Only what the demo runs, with the flags of the test build so that scripts/test.sh reuses it.
scripts/build.sh "$build_dir" -DVANTA_WERROR=ON -- $(scripts/build.sh --program-targets)

# The simulated modules and the window both need the port on loopback; say who holds it.
if command -v ss >/dev/null && ss -Hulnp "sport = :$port" | grep -q .; then
  echo "UDP port $port is already in use:" >&2
  ss -Hulnp "sport = :$port" >&2
  echo "Stop that program, or run with another port: VANTA_PORT=48900 scripts/run.sh" >&2
  exit 1
fi

sim_out=$(mktemp)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$sim_out"
}
trap cleanup EXIT INT TERM

"$bin/modsim" --count 3 --port "$port" --db "$bin/data.db" >"$sim_out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q '^modsim: ' "$sim_out" && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$sim_out" >&2; echo "modsim did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^modsim: ' "$sim_out" || { echo "modsim did not get ready" >&2; exit 1; }
echo
sed -n 1p "$sim_out"

# Stay on loopback: the demo modules live there, and the search broadcast goes nowhere else.
vanta=("$bin/Vanta" --bind 127.0.0.1 --port "$port")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening Vanta: press 刷新设备列表 (Search Dev), then click a module to read it."
  "${vanta[@]}"
else
  echo "No display: running Vanta on a virtual display (search, read the first module, screenshot)."
  timeout 60 xvfb-run -a -s "-screen 0 1600x900x24" \
    "${vanta[@]}" --demo-screenshot "$shot" 2> >(grep -v XDG_RUNTIME_DIR >&2)
fi
