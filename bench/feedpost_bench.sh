#!/usr/bin/env bash
# Time for one client to receive a 16 MiB file over loopback from Feedpost and from socat serving
# the same file; median of several runs each, and their ratio.
#   bench/feedpost_bench.sh [path/to/Feedpost] [runs]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
feedpost=${1:-}
if [[ -z $feedpost ]]; then
  for candidate in "$here"/build-feedpost/bin/Feedpost "$here"/build/bin/Feedpost; do
    [[ -x $candidate ]] && { feedpost=$candidate; break; }
  done
fi
[[ -x ${feedpost:-} ]] || { echo "Feedpost binary not found; pass its path" >&2; exit 1; }
runs=${2:-5}
command -v socat >/dev/null || { echo "socat is needed" >&2; exit 1; }

work=$(mktemp -d)
feedpost_pid=""
cleanup() {
  [[ -n $feedpost_pid ]] && kill "$feedpost_pid" 2>/dev/null && wait "$feedpost_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

file=$work/image.bin
head -c $((16 * 1024 * 1024)) /dev/urandom >"$file"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Connects (retrying while the server starts, at most 5 s), reads to EOF, prints
# "<seconds> <bytes>" measured from connect to EOF.
receive() {
  python3 - "$1" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
deadline = time.monotonic() + 5
while True:
    try:
        start = time.perf_counter()
        s = socket.create_connection(("127.0.0.1", port))
        break
    except ConnectionRefusedError:
        if time.monotonic() > deadline:
            raise
        time.sleep(0.01)
buf = bytearray(1 << 18)
view = memoryview(buf)
total = 0
while True:
    n = s.recv_into(view)
    if n == 0:
        break
    total += n
elapsed = time.perf_counter() - start
s.close()
print(f"{elapsed:.6f} {total}")
PY
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

size=$(stat -c %s "$file")
port=$(free_port)
"$feedpost" "$port" "$file" >/dev/null &
feedpost_pid=$!

feedpost_times=() socat_times=()
for ((i = 0; i < runs; i++)); do
  read -r t bytes < <(receive "$port")
  [[ $bytes -eq $((size + 12)) ]] || { echo "Feedpost sent $bytes bytes, expected $((size + 12))" >&2; exit 1; }
  feedpost_times+=("$t")

  sport=$(free_port)
  socat -u "FILE:$file" "TCP-LISTEN:$sport,reuseaddr,bind=127.0.0.1" &
  socat_pid=$!
  read -r t bytes < <(receive "$sport")
  wait "$socat_pid"
  [[ $bytes -eq $size ]] || { echo "socat sent $bytes bytes, expected $size" >&2; exit 1; }
  socat_times+=("$t")
done

fp=$(printf '%s\n' "${feedpost_times[@]}" | median)
sc=$(printf '%s\n' "${socat_times[@]}" | median)
echo "16 MiB over loopback, median of $runs runs"
printf 'Feedpost: %8.1f ms   (runs: %s)\n' "$(echo "$fp * 1000" | bc -l)" "${feedpost_times[*]}"
printf 'socat:    %8.1f ms   (runs: %s)\n' "$(echo "$sc * 1000" | bc -l)" "${socat_times[*]}"
printf 'ratio Feedpost/socat: %.2f (target <= 1.50)\n' "$(echo "$fp / $sc" | bc -l)"
