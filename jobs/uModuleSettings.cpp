/*
 * Works out which settings each module gets when modules receive values of their own, and why some
 * get none. PlanModuleValues starts from the common settings, adds the module's sheet row, then
 * generated addresses and names, and last checks static addresses against their present holders.
 * AValues runs parallel to AModules, index by index. A false return with AsError rejects the plan
 * for all modules, while sSkip, sNotStarted and sNote concern a single one.
 */
#include "jobs/uModuleSettings.h"

#include "base/uProFun.h"

#include <QSet>
#include <algorithm>

namespace {

bool Gives(const std::vector<TJobSetting> &ASettings, const QString &AsCmd)
{
    // Letter case is ignored, so "wann" in a file and a generated "WANN" count as the same
    // command.
    return std::any_of(ASettings.begin(), ASettings.end(), [&](const TJobSetting &s) {
        return s.sCmd.compare(AsCmd, Qt::CaseInsensitive) == 0;
    });
}

// Adds a generated setting unless the module's settings give the command already.
bool AddGenerated(TModuleValues &AValues, const QString &AsCmd, const QString &AsValues,
                  const QString &AsOption, QString &AsError)
{
    if (Gives(AValues.Settings, AsCmd)) {
        AsError = QStringLiteral("AT+%1 is given by %2 and by the file or sheet: give it once")
                      .arg(AsCmd, AsOption);
        return false;
    }
    AValues.Settings.push_back({AsCmd, AsValues, 0});
    return true;
}

} // namespace

bool PlanModuleValues(const std::vector<TJobModule> &AModules, const TEachOwnRequest &ARequest,
                      const std::vector<TAddressHolder> &AHolders,
                      const std::vector<TLocalSubnet> &ASubnets,
                      std::vector<TModuleValues> &AValues, QStringList &ARowsWithoutModule,
                      QString &AsError)
{
    AValues.assign(AModules.size(), TModuleValues());
    ARowsWithoutModule.clear();
    // Holds the MACs of modules left out below too, so that a sheet row for a repeated MAC is not
    // listed as having no module.
    QSet<QString> macs;
    std::vector<size_t> taking; // modules that take part, in MAC order below
    for (size_t i = 0; i < AModules.size(); ++i) {
        const TJobModule &m = AModules[i];
        const QString mac = SheetMac(m.sMac);
        macs.insert(mac);
        TModuleValues &v = AValues[i];
        v.Settings = ARequest.Common;
        // A sheet, a number and a name are each for one module: a MAC two modules report
        // names neither of them.
        if (m.bMacRepeated || mac.isEmpty()) {
            // Such a module stays out of taking and therefore uses up no address and no number.
            v.sNotStarted = m.bMacRepeated
                                ? QStringLiteral("another module reports the MAC %1 too: its "
                                                 "own values cannot be told apart")
                                      .arg(m.sMac)
                                : QStringLiteral("the module has no MAC to give it its own "
                                                 "values by");
            continue;
        }
        if (ARequest.bSheet) {
            const TSheetRow *row = ARequest.Sheet.RowOf(mac);
            if (row == nullptr) {
                // The common settings are dropped as well: a module without a row gets nothing at
                // all.
                v.sSkip = QStringLiteral("not in the sheet");
                v.Settings.clear();
                continue;
            }
            for (const TJobSetting &s : row->Settings) {
                if (Gives(v.Settings, s.sCmd)) {
                    AsError = QStringLiteral("AT+%1 is given by the file and by the sheet: give "
                                             "it once")
                                  .arg(s.sCmd);
                    return false;
                }
                v.Settings.push_back(s);
            }
        }
        taking.push_back(i);
    }
    if (ARequest.bSheet)
        for (const TSheetRow &r : ARequest.Sheet.Rows)
            if (!macs.contains(r.sMac))
                ARowsWithoutModule << r.sMac;
    // Numbers and addresses follow the MACs, not the order of AModules, so the same modules get
    // the same ones however they are listed. MACs ending in 0A, 02 and 07 at indexes 0, 1 and 2,
    // otherwise equal, give taking 1, 2, 0: module 1 gets the first address.
    std::sort(taking.begin(), taking.end(), [&](size_t AA, size_t AB) {
        return SheetMac(AModules[AA].sMac) < SheetMac(AModules[AB].sMac);
    });
    QStringList addresses;
    if (ARequest.bAddresses &&
        !SequenceAddresses(ARequest.Addresses, int(taking.size()), addresses, AsError))
        return false;
    // Here n is the place in the MAC order and i the index into AModules and AValues. Addresses
    // are taken from 0, names are numbered from 1.
    for (size_t n = 0; n < taking.size(); ++n) {
        const size_t i = taking[n];
        if (ARequest.bAddresses &&
            !AddGenerated(AValues[i], QStringLiteral("WANN"),
                          StaticAddressValues(ARequest.Addresses, addresses.at(int(n))),
                          QStringLiteral("--assign-ip"), AsError))
            return false;
        if (!ARequest.sNameTemplate.isEmpty() &&
            !AddGenerated(
                AValues[i], QStringLiteral("MID"),
                NameFromTemplate(ARequest.sNameTemplate, int(n) + 1, SheetMac(AModules[i].sMac)),
                QStringLiteral("--name"), AsError))
            return false;
    }
    // A static address held by someone else now would clash the moment the module restarts.
    for (size_t i = 0; i < AModules.size(); ++i) {
        if (!AValues[i].sSkip.isEmpty() || !AValues[i].sNotStarted.isEmpty())
            continue;
        // Runs after all settings are gathered, so an address from the file or the sheet is
        // checked like a generated one.
        for (const TJobSetting &s : AValues[i].Settings) {
            const QString ip = StaticAddressOf(s.sCmd, s.sValues);
            if (ip.isEmpty())
                continue;
            for (const TAddressHolder &h : AHolders) {
                // A module may keep the address it holds itself, which equal MACs show. A holder
                // without a MAC stands for this PC and clashes whenever the address matches.
                if (h.sIp != ip ||
                    (!h.sMac.isEmpty() && SheetMac(h.sMac) == SheetMac(AModules[i].sMac)))
                    continue;
                AsError = QStringLiteral("%1 for %2 is in use by %3; nothing was sent")
                              .arg(ip, SheetMac(AModules[i].sMac),
                                   h.sMac.isEmpty() ? QStringLiteral("this PC")
                                                    : QStringLiteral("the module ") + h.sMac);
                return false;
            }
            // Being out of reach gives only a note, not a refusal, and none when the module
            // already has this address.
            if (ip != AModules[i].sIp && !InLocalSubnet(ip, ASubnets))
                AValues[i].sNote = QStringLiteral("the new address %1 is outside every local "
                                                  "subnet: the module will be out of reach")
                                       .arg(ip);
        }
    }
    return true;
}

bool EachOwnSucceeded(const std::vector<TJobRecord> &ARecords)
{
    // all_of is true for an empty list, hence the separate test. Skipped passes here although
    // IsJobSuccess rejects it, as a module may have no row in the sheet.
    return !ARecords.empty() &&
           std::all_of(ARecords.begin(), ARecords.end(), [](const TJobRecord &ARecord) {
               return IsJobSuccess(ARecord.State) || ARecord.State == TJobState::Skipped;
           });
}

std::vector<TAddressHolder> ThisPcAddressHolders()
{
    QStringList local;
    GetLocalIpList(local);
    std::vector<TAddressHolder> holders;
    // The empty MAC is what makes PlanModuleValues name the holder as this PC.
    for (const QString &ip : local)
        holders.push_back({ip, QString()});
    return holders;
}
