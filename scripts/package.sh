#!/usr/bin/env bash
# Builds the Debian package (build/vanta_VERSION_ARCH.deb) from the programs of the build.
# Usage: scripts/package.sh [BUILD_DIR]   then: apt install ./build/vanta_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/deps.sh
scripts/build.sh "$dir" -DVANTA_WERROR=ON -- $(scripts/build.sh --program-targets)
(cd "$dir" && cpack -G DEB)
ls "$dir"/vanta_*.deb
