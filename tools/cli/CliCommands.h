#pragma once
// The commands of vanta-cli over one session; each returns the process exit status.

#include "tools/cli/CliOptions.h"

constexpr int CExitOk = 0;
constexpr int CExitFailed = 1; // a module failed, nothing matched, or stdout failed
constexpr int CExitUsage = 2;
// Ended by signal N: 128 + N, as a shell reports it (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
constexpr int CExitSignalBase = 128;

int RunCliCommand(const TCliOptions &AOptions);
// The command's name as the JSON document gives it.
QString CliCommandName(TCliCommand ACommand);
