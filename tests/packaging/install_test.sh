#!/usr/bin/env bash
# Installs the build into a staging folder and runs the installed programs from there, as a
# user whose settings folder is new: the window starts (offscreen) and keeps its settings in
# $XDG_CONFIG_HOME/Vanta, the command line answers, and the desktop files validate.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage/root cmake --install "$build" --prefix /usr >"$stage/install.log" ||
  { cat "$stage/install.log" >&2; fail "cmake --install"; }
root=$stage/root/usr
for f in bin/Vanta bin/vanta-cli bin/Feedpost bin/tftp-serve bin/modsim share/vanta/data.db \
         share/applications/org.vanta.Vanta.desktop share/metainfo/org.vanta.Vanta.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.vanta.Vanta.svg \
         share/bash-completion/completions/vanta-cli share/man/man1/vanta-cli.1.gz \
         share/doc/vanta/copyright share/doc/vanta/changelog.Debian.gz; do
  [ -e "$root/$f" ] || fail "$f is not installed"
done
plugins=$(find "$root" -path '*/vanta/plugins/Skylift.so' -o -path '*/vanta/plugins/Linkwell.so' | wc -l)
[ "$plugins" -eq 2 ] || fail "plug-ins are not under lib/vanta/plugins"
find "$root" -path '*/lib/*vanta/libvantaplugin.so' | grep -q . || fail "plug-in framework not under lib/vanta"

# The installed programs must not reach back into the build folder.
export HOME=$stage/home XDG_CONFIG_HOME=$stage/config QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$HOME"
version=$("$root/bin/vanta-cli" --version) || fail "vanta-cli --version"
echo "vanta-cli --version: $version"
"$root/bin/Vanta" --version >/dev/null || fail "Vanta --version"
(cd "$HOME" && timeout 60 "$root/bin/Vanta" --quit-when-shown --bind 127.0.0.1) \
  >"$stage/vanta.log" 2>&1 || { cat "$stage/vanta.log" >&2; fail "installed Vanta did not start"; }
[ -f "$XDG_CONFIG_HOME/Vanta/Cfg.ini" ] || fail "Cfg.ini not in \$XDG_CONFIG_HOME/Vanta"
[ -f "$XDG_CONFIG_HOME/Vanta/data.db" ] || fail "data.db not seeded into \$XDG_CONFIG_HOME/Vanta"
[ ! -e "$HOME/SoftCfg.ini" ] || fail "SoftCfg.ini written into the working folder"
[ ! -e "$root/bin/Cfg.ini" ] || fail "Cfg.ini written beside the installed executable"
"$root/bin/modsim" --help >/dev/null || fail "installed modsim"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/org.vanta.Vanta.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/share/metainfo/org.vanta.Vanta.metainfo.xml" ||
    fail "AppStream metadata"
fi
echo "installed tree runs: $(find "$stage/root" -type f | wc -l) files"
