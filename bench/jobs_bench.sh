#!/usr/bin/env bash
# Fleet jobs at scale on loopback: N simulated modules (default 1000) and a file of every
# settable command but the station, name, address and echo (18 commands). Prints the time and
# peak memory of a plain "vanta-cli set all" of those commands next to "apply --send-all
# --verify --backup" (backup + diff + apply + verify), their ratio, and counts verified modules.
# Then 5% of the modules fail (every 20th refuses UART, every 40th from the 20th is silent):
# the report must name exactly those, and "retry" after the faults are gone brings all to
# verified.
#   bench/jobs_bench.sh [build/bin] [modules]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
count=${2:-1000}
for p in vanta-cli modsim data.db; do
  [[ -e $bin/$p ]] || { echo "$bin/$p not found; build vanta-cli and modsim first" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=""
stop_sim() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap 'stop_sim; rm -rf "$work"' EXIT

port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cli=("$bin/vanta-cli" --port "$port" --bind 127.0.0.1 --wait 3000 --db "$bin/data.db")

start_sim() {
  "$bin/modsim" --count "$count" --port "$port" --db "$bin/data.db" "$@" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -q "^modsim:" "$work/sim.log" && return; sleep 0.1; done
  echo "modsim did not start" >&2; exit 1
}

timed() { # label, command...: prints "label: S s, M MB" and leaves stdout in $work/out
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
  read -r secs kb < <(tail -n 1 "$work/time")
  printf '%-46s %6.2f s  %5d MB\n' "$label:" "$secs" $((kb / 1024))
  echo "$secs"  >"$work/last"
}

start_sim
"${cli[@]}" backup 127.0.0.2 "$work/seed" >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$work"/seed/*/02A5C0000001.txt | tr -d '\r' |
  grep -v -E '^AT\+(WSTA|WANN|MID|E)=' >"$work/file.txt"
mapfile -t assignments < <(sed 's/^AT+//' "$work/file.txt")
echo "$count modules, ${#assignments[@]} commands"

timed "set all" "${cli[@]}" set all "${assignments[@]}"
plain=$(cat "$work/last")
echo "  commands OK: $(grep -c ': OK$' "$work/out") of $((count * ${#assignments[@]}))"
timed "apply --send-all --verify --backup" "${cli[@]}" apply all "$work/file.txt" --send-all --verify --backup "$work/backups"
job=$(cat "$work/last")
echo "  verified: $(grep -c 'VERIFIED$' "$work/out") of $count"
python3 -c "print('  ratio job / set all: %.2f' % ($job / $plain))"
timed "apply --verify (nothing differs)" "${cli[@]}" apply all "$work/file.txt" --verify
stop_sim

faults=()
expected=()
for ((n = 20; n <= count; n += 20)); do
  if (( (n / 20) % 2 == 1 )); then faults+=(--module "$n:error=UART"); else faults+=(--module "$n:silent"); fi
  expected+=("$(printf '02A5C0%06X' "$n")")
done
start_sim "${faults[@]}"
timed "apply with ${#expected[@]} failing modules" "${cli[@]}" --interval 200 --resend 1 apply all "$work/file.txt" --verify --report "$work/report.json"
named=$(python3 - "$work/report.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
print(" ".join(sorted(r["module"]["mac"] for r in doc["results"] if r["status"] not in ("ok", "verified"))))
PY
)
if [[ $named == "$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ' | sed 's/ $//')" ]]; then
  echo "  the report names exactly the ${#expected[@]} failing modules"
else
  echo "  the report names other modules than the failing ones" >&2; exit 1
fi
stop_sim
start_sim
timed "retry after the faults are gone" "${cli[@]}" retry "$work/report.json"
echo "  verified: $(grep -c 'VERIFIED$' "$work/out") of ${#expected[@]}"
