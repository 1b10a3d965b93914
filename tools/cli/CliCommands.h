#pragma once
// The four commands of vanta-cli over one session; each returns the process exit status
// (0 all succeeded, 1 something failed or nothing matched).

#include "tools/cli/CliOptions.h"

constexpr int CExitOk = 0;
constexpr int CExitFailed = 1;
constexpr int CExitUsage = 2;

int RunCliCommand(const TCliOptions &AOptions);
