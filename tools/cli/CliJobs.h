#pragma once
// vanta-cli's fleet jobs: backup, diff, apply, retry and restore over the session's transceiver
// and queues, each module followed by the job engine and reported once at the end.

#include "tools/cli/CliOptions.h"

// Returns the exit status: 0 only when every module ended ok or verified.
int RunCliJob(const TCliOptions &AOptions);
