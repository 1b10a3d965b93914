#pragma once
// The difference a sheet would make, per module and command, before anything is sent: what the
// module holds and what its row gives. A module not read or not in the sheet says so, so that
// nothing looks equal that was never compared.

#include "jobs/uJobRecord.h"

#include <vector>

class QTreeWidget;

struct TSheetDiffCount
{
    int iCommands = 0; // commands whose values differ
    int iModules = 0;  // modules holding a value other than their row's
};

TSheetDiffCount FillSheetDifferences(QTreeWidget *ATree, const std::vector<TJobRecord> &ARecords);
