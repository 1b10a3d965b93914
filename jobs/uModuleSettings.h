#pragma once
// Each module its own values: what an apply sends to each of its modules when a sheet, an
// address sequence or a name template is given (on top of a file's settings for all of them),
// and the checks that keep commissioning from doing harm before anything is sent.

#include "jobs/uAddressSequence.h"
#include "jobs/uJobRecord.h"
#include "jobs/uSettingsSheet.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TEachOwnRequest
{
    std::vector<TJobSetting> Common; // every module's (a settings file)
    bool bSheet = false;
    TSettingsSheet Sheet;
    bool bAddresses = false;
    TAddressSequence Addresses;
    QString sNameTemplate;
    bool Any() const { return bSheet || bAddresses || !sNameTemplate.isEmpty(); }
};

struct TModuleValues
{
    std::vector<TJobSetting> Settings;
    QString sSkip;       // not empty: the module takes no part (it has no row in the sheet)
    QString sNotStarted; // not empty: nothing may go to it, and why
    QString sNote;       // a warning that stays with its record
};

// Who holds an address now: a module the search heard, or this PC (no MAC).
struct TAddressHolder
{
    QString sIp;
    QString sMac;
};

// The addresses this PC holds now (no MAC): a module must not be given one.
std::vector<TAddressHolder> ThisPcAddressHolders();

// Per module of AModules (in their order) its values. Modules are numbered for the address
// sequence and the name template in MAC order, counting only those that take part. False, with
// why, when the whole apply must be refused: a command given twice (by the file or the sheet
// and by --assign-ip or --name), addresses that run past their subnet, or a static address that
// another module or this PC (AHolders) holds now. ARowsWithoutModule gets the sheet's MACs that
// are none of AModules. A new static address outside every local subnet (ASubnets) is noted:
// the module would drop out of reach.
bool PlanModuleValues(const std::vector<TJobModule> &AModules, const TEachOwnRequest &ARequest,
                      const std::vector<TAddressHolder> &AHolders,
                      const std::vector<TLocalSubnet> &ASubnets,
                      std::vector<TModuleValues> &AValues, QStringList &ARowsWithoutModule,
                      QString &AsError);

// Every module ended as asked; a module the sheet has no row for was asked nothing, so its skip
// is no failure. False without records.
bool EachOwnSucceeded(const std::vector<TJobRecord> &ARecords);
