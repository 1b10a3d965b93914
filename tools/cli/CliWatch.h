#pragma once
// vanta-cli watch: searches on a schedule, keeps the inventory and its events, serves metrics,
// and (with --capture-every) keeps every module's settings in a git history. Runs until a
// signal; returns the exit status.

#include "tools/cli/CliOptions.h"

int RunWatch(const TCliOptions &AOptions);
