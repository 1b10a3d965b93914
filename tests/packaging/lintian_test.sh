#!/usr/bin/env bash
# Packs the build as scripts/package.sh does and holds the package to lintian: any error or
# warning fails; info and pedantic tags are shown, not judged. Then checks what lintian does
# not: the library dependencies were computed, and no maintainer script runs at install time.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack"; }
debs=("$out"/vanta_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single vanta_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb")"

lintian --info --pedantic --display-experimental --fail-on error,warning "$deb" \
  >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log" >&2; fail "lintian"; }
cat "$out/lintian.log"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6network6 libqt6serialport6 \
           libsqlite3-0 qt6-qpa-plugins; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib"
done
# The plug-in framework is ours, found by RUNPATH: it must neither be a dependency nor make
# the package run ldconfig.
if grep -q vantaplugin <<<"$names"; then fail "Depends names the private library"; fi
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm|preinst|prerm|triggers' || true)
[ -z "$scripts" ] || fail "maintainer scripts in the package: $scripts"
contents=$(dpkg-deb --contents "$deb")
grep -q ' \./usr/lib/vanta/libvantaplugin\.so$' <<<"$contents" ||
  fail "plug-in framework not in usr/lib/vanta"
