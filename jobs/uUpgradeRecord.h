#pragma once
// An upgrade as a job record, whoever drove it (the window's jobs or the command line): the
// version is the one value an upgrade changes, so its report reads like any other job's.

#include "jobs/uJobRecord.h"

#include <QString>

// The record of a module about to be upgraded: its version as the one command read.
TJobRecord NewUpgradeRecord(const TJobModule &AModule);
