#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the normal build, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

echo "== Build and test"
scripts/build.sh build -DVANTA_WERROR=ON
ctest --test-dir build --output-on-failure

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DVANTA_WERROR=ON -DVANTA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure

echo "== Fuzzing (bounded)"
scripts/fuzz.sh "${VANTA_FUZZ_SECONDS:-30}"
