/*
 * Links the command line and the session to the job engine for runs where modules get values of
 * their own. ReadEachOwn turns options into a request, PlanEachOwn resolves it against the found
 * modules and known addresses into a table by MAC, and SessionFindAgain wraps later searches as a
 * callback; WriteBackupSheet goes the other way, from records to a sheet. Failures return false
 * with a text in AsError, while warnings do not stop the run.
 */
#include "tools/cli/CliEachOwn.h"

#include "jobs/uFindAgain.h"
#include "jobs/uSettingsSheet.h"
#include "model/uDevice.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"

#include <QFileInfo>

bool ReadEachOwn(const TCliOptions &AOptions, TWireCodec ACodec,
                 const std::vector<TJobSetting> &ACommon, const std::vector<TJobSetting> &ASettable,
                 TEachOwnRequest &ARequest, TJobReportHead &AHead, QString &AsError)
{
    ARequest.Common = ACommon;
    AHead.bEachOwn = true;
    if (!AOptions.sSheetFile.isEmpty()) {
        ARequest.bSheet = true;
        AHead.sSheet = QFileInfo(AOptions.sSheetFile).absoluteFilePath();
        if (!ReadSettingsSheet(AOptions.sSheetFile, ACodec, ARequest.Sheet, AsError,
                               &AHead.sFileSha256))
            return false;
        // Checked right after reading, so a column that cannot be set stops the run before any
        // planning.
        if (!OnlySettableColumns(ARequest.Sheet, ASettable,
                                 QStringLiteral("\"%1\" (row)").arg(AOptions.sSheetFile), AsError))
            return false;
    }
    if (!AOptions.sAssignIp.isEmpty()) {
        ARequest.bAddresses = true;
        if (!ParseAddressSequence(AOptions.sAssignIp, AOptions.sGateway, ARequest.Addresses,
                                  AsError))
            return false;
    }
    ARequest.sNameTemplate = AOptions.sNameTemplate;
    return true;
}

bool PlanEachOwn(TCliSession &ASession, const std::vector<TJobModule> &ATargets,
                 const TEachOwnRequest &ARequest, QHash<QString, TModuleValues> &AByMac,
                 QStringList &ARowsWithoutModule, QString &AsError)
{
    // Taken from all modules heard and not just the targets, so addresses outside the run count as
    // held too.
    std::vector<TAddressHolder> holders = ThisPcAddressHolders();
    for (const TDevice *dev : ASession.Heard())
        holders.push_back({dev->DsIp(), dev->DsMac()});
    std::vector<TModuleValues> values;
    if (!PlanModuleValues(ATargets, ARequest, holders, LocalSubnets(), values, ARowsWithoutModule,
                          AsError))
        return false;
    AByMac.clear();
    // values runs parallel to ATargets. Lookups must use SheetMac as well, and a MAC listed twice
    // would keep only its last entry.
    for (size_t i = 0; i < ATargets.size(); ++i) {
        AByMac.insert(SheetMac(ATargets[i].sMac), values[i]);
        if (!values[i].sNote.isEmpty())
            CliMessage(QStringLiteral("warning: %1: %2").arg(ATargets[i].sMac, values[i].sNote));
    }
    for (const QString &mac : ARowsWithoutModule)
        CliMessage(QStringLiteral("the sheet's row of %1 names no module found").arg(mac));
    return true;
}

TFindAgain SessionFindAgain(TCliSession &ASession, int AiWaitS)
{
    // The session is captured by reference and must outlive the returned function. ADone is called
    // before the function returns, with the search limited to AiWaitS * 1000 ms, so 90 becomes
    // 90000.
    return [&ASession, AiWaitS](const std::vector<TJobModule> &AWanted,
                                std::function<void(std::vector<TFoundAgain>)> ADone) {
        ADone(FindAgainBySearch(
            AWanted, AiWaitS * 1000,
            [&ASession](const std::function<bool(TDevice *)> &AOnHeard) {
                ASession.SearchAfresh(AOnHeard);
            },
            [&ASession] { return ASession.Interrupted(); }));
    };
}

bool WriteBackupSheet(const QString &AsFileName, const std::vector<TJobRecord> &ARecords,
                      QString &AsError)
{
    QStringList leftOut;
    const TSettingsSheet sheet = SheetOfBackup(ARecords, leftOut);
    for (const QString &why : leftOut)
        CliMessage(QStringLiteral("not in the sheet: %1").arg(why));
    return WriteSettingsSheet(AsFileName, sheet, AsError);
}
