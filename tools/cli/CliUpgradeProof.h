#pragma once
// Proof of an upgrade: a module that accepted new firmware restarts; it counts as upgraded only
// once the search finds it again by its MAC reporting another version than before, or, with a
// version to expect, reporting that one (the same as before only after it was gone a round).

#include "tools/cli/CliReport.h"

#include <vector>

class TCliSession;

// Searches again and again, for at most AiWaitS seconds, until every result that ended ok
// (and has a MAC) is proved (jobs/uUpgradeProof). Those proved stay ok, with "upgraded A → B";
// the others fail ("not confirmed: still reports A") or time out ("not confirmed: not found
// again within S s"). A module whose MAC another module reports too is not proved: not started.
// Every proved result carries versionBefore and versionAfter (empty when not found); a signal
// leaves them interrupted. Nothing happens when AiWaitS is 0.
void ProveUpgrades(TCliSession &ASession, int AiWaitS, const QString &AsExpectVersion,
                   std::vector<TCliResult> &AResults);
