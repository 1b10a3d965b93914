#pragma once
// The Wi-Fi commands of vanta-cli, over the same engine as the plug-in windows: a firmware
// upgrade through our download server for one or many modules at once, and the station
// settings with a restart. Each returns the process exit status.

#include "tools/cli/CliOptions.h"

#include <vector>

class TCliSession;
class TDevice;

int RunWifiUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                   const std::vector<TDevice *> &ADevs);
int RunWifiJoin(TCliSession &ASession, const TCliOptions &AOptions,
                const std::vector<TDevice *> &ADevs);
