#pragma once
// Proof of an upgrade: a module that accepted new firmware restarts; it counts as upgraded only
// once the search finds it again by its MAC reporting another version than before.

#include "tools/cli/CliReport.h"

#include <vector>

class TCliSession;

// Searches again and again, for at most AiWaitS seconds, until every result that ended ok
// (and has a MAC) is found reporting a new version. Those found so stay ok, with
// "upgraded A → B"; the others fail ("not confirmed: still reports A") or time out ("not
// confirmed: not found again within S s"). Every proved result carries versionBefore and
// versionAfter (empty when not found); a signal leaves them interrupted. Nothing happens when
// AiWaitS is 0.
void ProveUpgrades(TCliSession &ASession, int AiWaitS, std::vector<TCliResult> &AResults);
