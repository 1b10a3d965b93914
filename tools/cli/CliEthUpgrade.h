#pragma once
// vanta-cli eth-upgrade: the Ethernet upgrade of one module or of every module found, all at
// once through one upgrade server, each module followed by its own workflow.

#include "tools/cli/CliOptions.h"

#include <vector>

class TCliSession;
class TDevice;
struct TCliReport;

// Progress and the reason of anything that could not start on stderr; one result per module in
// AReport. Returns the exit status: 0 every module upgraded, 1 any failed or did not start.
int RunEthUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                  const std::vector<TDevice *> &ADevs, TCliReport &AReport);
