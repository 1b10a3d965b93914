#!/usr/bin/env bash
# The peer servers and clients for the comparison, from Debian, without starting any service:
# a policy-rc.d that refuses every start is in place only while installing. atftpd conflicts
# with tftpd-hpa, so it is unpacked beside the harness's data instead of installed.
set -euo pipefail
work=${TMPDIR:-/tmp}/vanta-bench
pkgs=(tftpd-hpa dnsmasq-base tftp-hpa atftp curl)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  policy=/usr/sbin/policy-rc.d
  ours=
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"; chmod +x "$policy"; ours=1
  fi
  trap '[[ -n $ours ]] && rm -f "$policy"' EXIT
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ ! -x $work/atftpd_pkg/root/usr/sbin/atftpd ]]; then
  mkdir -p "$work/atftpd_pkg"
  ( cd "$work/atftpd_pkg" && rm -f atftpd_*.deb && apt-get download atftpd >/dev/null 2>&1 &&
    dpkg -x atftpd_*.deb root )
fi
