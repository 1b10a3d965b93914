#!/usr/bin/env bash
# vanta-cli watch at scale on loopback. One watch round over N simulated modules (default
# 1000): the search time the watcher reports, its CPU time and peak memory (RSS) after a few
# rounds, and the size of the metrics page. Then one capture over M modules (default 100),
# one module at a time: its time and how long each module's send queue was busy.
#   bench/watch_bench.sh [build/bin] [modules] [captured modules]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
count=${2:-1000}
captured=${3:-100}
for p in vanta-cli modsim data.db; do
  [[ -e $bin/$p ]] || { echo "$bin/$p not found; build vanta-cli and modsim first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { # udp or tcp
  python3 -c "import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM if sys.argv[1]=='udp' else socket.SOCK_STREAM); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])" "$1"
}
wait_for() { # file, text, count, tenths of a second
  for _ in $(seq "$4"); do
    [[ $(grep -c -- "$2" "$1" || true) -ge $3 ]] && return 0
    sleep 0.1
  done
  echo "timed out waiting for \"$2\" in $1" >&2; tail -5 "$1" >&2; exit 1
}
# CPU seconds (user + system) and peak RSS (MB) of a process.
usage() {
  local ticks; ticks=$(getconf CLK_TCK)
  awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"
  printf ' s CPU, %d MB peak RSS' $(( $(awk '/VmHWM/ { print $2 }' "/proc/$1/status") / 1024 ))
}

port=$(free_port udp)
"$bin/modsim" --count "$count" --port "$port" --db "$bin/data.db" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for "$work/sim.log" "^modsim:" 1 100

http=$(free_port tcp)
"$bin/vanta-cli" --port "$port" --bind 127.0.0.1 --wait 3000 --db "$bin/data.db" watch \
  --every 5s --state "$work/state" --listen "127.0.0.1:$http" >"$work/watch.log" 2>&1 &
watcher=$!
pids+=("$watcher")
wait_for "$work/watch.log" " appeared " "$count" 300
echo "$count modules"
echo "  first round: $(grep -c ' appeared ' "$work/watch.log") appeared; after it: $(usage "$watcher")"
sleep 11 # two more rounds
curl -s "http://127.0.0.1:$http/metrics" >"$work/metrics"
echo "  search round: $(awk '/^vanta_search_duration_seconds / { print $2 }' "$work/metrics") s" \
  "(wait 3 s), answers $(awk '/^vanta_search_answers / { print $2 }' "$work/metrics")"
echo "  after 3 rounds: $(usage "$watcher")"
echo "  metrics page: $(wc -c <"$work/metrics") bytes, $(grep -c '^vanta_' "$work/metrics") samples"
start=$(date +%s.%N)
for _ in $(seq 20); do curl -s "http://127.0.0.1:$http/metrics" >/dev/null; done
python3 -c "print('  metrics page served in %.1f ms (mean of 20)' % ((float('$(date +%s.%N)') - $start) * 50))"
echo "  inventory: $(du -k "$work/state/watch.db" | cut -f1) kB (+ WAL $(du -k "$work/state/watch.db-wal" 2>/dev/null | cut -f1 || echo 0) kB)"
kill "$watcher"; wait "$watcher" 2>/dev/null || true

# Capture: M modules, every settable command, the queue's interval kept (here 20 ms).
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null || true
"$bin/modsim" --count "$captured" --port "$port" --db "$bin/data.db" >"$work/sim2.log" 2>&1 &
pids+=($!)
wait_for "$work/sim2.log" "^modsim:" 1 100
"$bin/vanta-cli" --port "$port" --bind 127.0.0.1 --wait 1500 --interval 20 --db "$bin/data.db" \
  watch --every 1h --capture-every 1h --state "$work/state2" --listen off >"$work/cap.log" 2>&1 &
capturer=$!
pids+=("$capturer")
wait_for "$work/cap.log" "capture: " 1 6000
echo "capture over $captured modules (send interval 20 ms):"
sed -n 's/.*capture: /  /p' "$work/cap.log"
echo "  $(usage "$capturer"); history: $(git -C "$work/state2/history" rev-list --count HEAD) commits," \
  "$(ls "$work/state2/history"/*.txt | wc -l) files"
