#!/usr/bin/env bash
# tftp-serve against tftpd-hpa, atftpd and dnsmasq on the same files and clients, in a private
# network namespace, with the shared comparison harness; prints the figures as one table.
#   usage: bench/tftp/compare.sh [--no-loss] [--no-install]
# env: HARNESS (default ../shared/bench beside the work tree), RUNS (5), LOSS_RUNS (1),
#      LOSS_CLIENTS ("hpa"). Needs root. Raw harness output goes to $OUT (printed at the end).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
: "${HARNESS:=$(cd "$repo/.." && pwd)/shared/bench}"
[[ -d $HARNESS ]] || HARNESS=/work/shared/bench
loss=1 install=1
for a in "$@"; do
  case $a in --no-loss) loss= ;; --no-install) install= ;; *) echo "unknown option $a" >&2; exit 2 ;; esac
done
[[ $(id -u) -eq 0 ]] || { echo "needs root (network namespace)" >&2; exit 1; }

work=${TMPDIR:-/tmp}/vanta-bench
mkdir -p "$work"
if [[ -n $install ]]; then "$here/install_peers.sh"; fi

serve=$repo/build/bin/tftp-serve
[[ -x $serve ]] || cmake --build "$repo/build" --target tftp-serve

# A namespace of our own: others may run the harness at the same time.
export NETNS=tftpbench$$
export RUNS=${RUNS:-5}
OUT=${OUT:-$work/tftp-compare-$$.tsv}
: >"$OUT"
ours="$serve \$ROOT \$PORT 127.0.0.1"
# dnsmasq's preset reads its configuration from and writes its pid to /dev/null; a /dev/null
# that some process replaced by a plain file breaks that, so it gets files of its own here.
: >"$work/dnsmasq-empty.conf"
dnsmasq_cmd=$("$HARNESS/servers.sh" dnsmasq '$ROOT' '$PORT' |
  sed -e "s#--conf-file=/dev/null#--conf-file=$work/dnsmasq-empty.conf#" \
      -e "s#--pid-file=/dev/null#--pid-file=$work/dnsmasq-$$.pid#")
export FILES=f16m.bin CLIENTS="curl curl-b1468 atftp-b1468 atftp-b1468-w32"
OURS=$ours PEERS="tftpd-hpa atftpd" "$HARNESS/compare.sh" | tee -a "$OUT"
if command -v dnsmasq >/dev/null; then
  SERVER_NAME=dnsmasq SERVER_CMD=$dnsmasq_cmd "$HARNESS/tftp_bench.sh" | tee -a "$OUT"
fi
if [[ -n $loss ]]; then
  for s in ours tftpd-hpa atftpd dnsmasq; do
    case $s in ours) cmd=$ours ;; dnsmasq) cmd=$dnsmasq_cmd ;; *) cmd= ;; esac
    SERVER_NAME=$s SERVER_CMD=$cmd FILE=f1m.bin CLIENTS=${LOSS_CLIENTS:-hpa} \
      RUNS=${LOSS_RUNS:-1} "$HARNESS/tftp_loss.sh" | tee -a "$OUT" || true
  done
fi
echo
python3 "$here/table.py" "$OUT"
echo "(raw lines: $OUT)"
