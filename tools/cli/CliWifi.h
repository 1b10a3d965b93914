#pragma once
// The Wi-Fi commands of vanta-cli, over the same engine as the plug-in windows: a firmware
// upgrade through our download server for one or many modules at once, and the station
// settings with a restart. Each returns the process exit status.

#include "tools/cli/CliOptions.h"

#include <vector>

class TCliSession;
class TDevice;
struct TCliReport;

// Ends every download server and reports what it has on SIGINT, SIGTERM or SIGHUP; the exit
// status is then 128 + the signal's number.
int RunWifiUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                   const std::vector<TDevice *> &ADevs, TCliReport &AReport);
// Fields are quoted as the module's replies quote them; --open sends "none" as the key.
int RunWifiJoin(TCliSession &ASession, const TCliOptions &AOptions,
                const std::vector<TDevice *> &ADevs, TCliReport &AReport);
