#!/usr/bin/env bash
# The attribution checker over many seeds: every result the tool reports held up to what the
# (simulated) module really holds, under late, repeated, lost and stray answers. Prints, per
# kind of hostility, how many results were ok, failed or uncertain, and wrong; exits 1 on any
# wrong one. Usage: scripts/checker-soak.sh [SEEDS_SCRIPTED] [SEEDS_CLI]  (defaults 3000, 5)
# Run after a build (scripts/build.sh build, or scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripted=${1:-3000}
cli=${2:-5}
bin=build/tests/bin
for t in tst_attribution tst_cli_checker; do
  [ -x "$bin/$t" ] || { echo "$bin/$t is missing: build first (scripts/build.sh build)" >&2; exit 2; }
done
# Many seeds make one row run far past Qt Test's five minutes per function; the row bounds
# itself, so the watchdog only waits.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-86400000}
export VANTA_BIN_DIR=${VANTA_BIN_DIR:-$PWD/build/bin}
status=0
echo "== The transceiver against a scripted hostile link, $scripted seeds per row"
VANTA_CHECKER_SEEDS=$scripted "$bin/tst_attribution" -silent noResultIsWrong 2>&1 |
  grep -E 'QINFO|FAIL|Totals' | sed 's/^QINFO *: *TstAttribution::noResultIsWrong//' || status=1
echo "== vanta-cli against hostile modsim (set, read, backup, restore), $cli seeds per row"
VANTA_CHECKER_SEEDS=$cli "$bin/tst_cli_checker" -silent 2>&1 |
  grep -E 'QINFO|FAIL|Totals' | sed 's/^QINFO *: *TstCliChecker::noReportedResultIsWrong//' || status=1
[ $status -eq 0 ] && echo "No wrong result." || echo "WRONG RESULTS: see the FAIL lines above." >&2
exit $status
