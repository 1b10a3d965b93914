#!/usr/bin/env bash
# Installs what is missing, builds, starts three simulated modules on loopback and shows
# vanta-cli finding them, reading one, writing a parameter to all of them and reading it back.
# Usage: scripts/run.sh   (port 48899; VANTA_PORT=N for another, VANTA_BUILD_DIR=D for another
# build folder than build/)
set -euo pipefail
cd "$(dirname "$0")/.."

port=${VANTA_PORT:-48899}
build_dir=${VANTA_BUILD_DIR:-build}
bin=$build_dir/bin

scripts/deps.sh
echo "== Building ($build_dir/)"
scripts/build.sh "$build_dir"

# The simulated modules and the tool both need the port on loopback; say who holds it.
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

"$bin/modsim" --count 3 --port "$port" >"$sim_out" 2>&1 &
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
cli=("$bin/vanta-cli" --port "$port" --bind 127.0.0.1)
status=0
step() {
  echo
  echo "\$ vanta-cli $*"
  "${cli[@]}" "$@" | sed 's/^/    /' || status=1
}

step search
first_ip=$("${cli[@]}" search | head -n1 | cut -f1)
[ -n "$first_ip" ] || { echo "no module found" >&2; exit 1; }
step read "$first_ip"
step set all UART=9600,8,1,NONE,NFC LPORT=8000
echo
echo "\$ vanta-cli read $first_ip | grep -E '^(UART|LPORT)='   # read back"
"${cli[@]}" read "$first_ip" | grep -E '^(UART|LPORT)=' | sed 's/^/    /' || status=1
step --json search
step send all 'AT+UART'

echo
if [ "$status" -eq 0 ]; then
  echo "All steps succeeded. Try more: $bin/vanta-cli --help"
else
  echo "A step failed (see above)." >&2
fi
exit "$status"
