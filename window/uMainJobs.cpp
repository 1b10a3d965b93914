// Fleet jobs in the window: the jobs pane, and the bulk actions that run as jobs (an edit of
// the grid or a quick action for several ticked modules, an import of settings).

#include "exchange/uImportPanel.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "jobs/uJobCommands.h"
#include "jobs/uSameValueGuard.h"
#include "jobsui/uSameValueAsk.h"
#include "jobsui/uSheetJobs.h"
#include "jobsui/uWindowJobs.h"
#include "log/uRichEditCtrl.h"
#include "model/uCommaText.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "transport/uTRX.h"
#include "ui/uJobsResStr.h"
#include "window/uJobsDockHeight.h"
#include "window/uMain.h"
#include "window/uMainExportImport.h"
#include "window/uTransportHost.h"

#include <QSet>

namespace {

std::vector<TDevice *> DevicesOf(TTrx *ATrx, bool AbTickedOnly)
{
    std::vector<TDevice *> devs;
    if (ATrx == nullptr)
        return devs;
    TDevices &all = ATrx->GetDevices();
    for (int i = 0; i < all.Count(); ++i)
        if (TDevice *dev = all.GetItem(i); dev != nullptr && (!AbTickedOnly || dev->DbChecked()))
            devs.push_back(dev);
    return devs;
}

// Without the database values compare exactly and every command counts as settable.
void CommandInfo(std::vector<TJobSetting> &ASettable, QHash<QString, QList<bool>> &AChoices)
{
    if (!GDmDatabase)
        return;
    TOrders orders;
    try {
        GDmDatabase->DefQueryOrders(orders);
    } catch (const std::exception &) {
        return;
    }
    JobCommandInfo(orders, ASettable, AChoices);
}

QHash<QString, QList<bool>> ChoiceFields()
{
    std::vector<TJobSetting> settable;
    QHash<QString, QList<bool>> choices;
    CommandInfo(settable, choices);
    return choices;
}

// A command the module only reports (its version, its MAC) is refused by every module: an
// import leaves it out and says so, rather than failing every module on it.
std::vector<TJobSetting> SettableOnly(const std::vector<TJobSetting> &ASettings,
                                      QStringList &ALeftOut)
{
    std::vector<TJobSetting> settable;
    QHash<QString, QList<bool>> choices;
    CommandInfo(settable, choices);
    if (settable.empty())
        return ASettings;
    QSet<QString> words;
    for (const TJobSetting &s : settable)
        words.insert(s.sCmd.toUpper());
    std::vector<TJobSetting> kept;
    for (const TJobSetting &s : ASettings) {
        if (words.contains(s.sCmd.toUpper()) || !choices.contains(s.sCmd.toUpper()))
            kept.push_back(s);
        else
            ALeftOut << s.sCmd;
    }
    return kept;
}

} // namespace

void TfrmMain::WireJobs()
{
    FJobs = new TWindowJobs(
        this, [this] { return FTransport ? FTransport->CurrentTrx() : nullptr; },
        [this] { return MainLog(); });
    FJobs->KnownDevices = [this] {
        return DevicesOf(FTransport ? FTransport->CurrentTrx() : nullptr, false);
    };
    FJobs->TickedDevices = [this] {
        return DevicesOf(FTransport ? FTransport->CurrentTrx() : nullptr, true);
    };
    // Beside the export and import files: the working folder.
    FJobs->sBackupRoot = QStringLiteral("Backups");
    // Pointers to devices are void once the list is cleared: a running job stops first.
    connect(this, &TfrmMain::devsCleared, FJobs, &TWindowJobs::DevicesGone);
    auto *sheets = new TSheetJobs(FJobs, this, [this] { return MainLog(); });
    sheets->Devices = FJobs->KnownDevices;
    sheets->CommandInfo = &CommandInfo;
    connect(this, &TfrmMain::devsCleared, sheets, &TSheetJobs::Forget);
    new TJobsDockHeight(this, FJobs);

    TImportPanel *import = FExportImport->ImportPanel();
    import->RunSettingsJob =
        [ this, import ](const std::vector<TJobSetting> &ASettings, bool AbCompareOnly) {
            TWindowJobRequest request;
    request.Action = AbCompareOnly ? TJobAction::Diff : TJobAction::Apply;
    request.sCommand = QStringLiteral("import");
    request.sFile = import->cxComboBoxImport->currentText().trimmed();
    request.Options.bVerify = true;
    request.Options.bSendAll = import->SendAll();
    if (!AbCompareOnly && import->BackUpFirst())
        request.Options.sBackupRoot = FJobs->sBackupRoot;
    QStringList leftOut;
    const std::vector<TJobSetting> settings = SettableOnly(ASettings, leftOut);
    if (!leftOut.isEmpty())
        MainLog()->AddWarn(GetResStr(resImportReadOnly).arg(leftOut.join(QStringLiteral(", "))));
    if (settings.empty())
        return false;
    return RunJobOnTicked(std::move(request), settings);
};
connect(FJobs, &TWindowJobs::finished, import, [this, import] {
    if (FJobs->LastCommand() != QLatin1String("import"))
        return;
    if (FJobs->LastAction() == TJobAction::Diff)
        import->ShowComparison(FJobs->Records());
    else
        import->ShowApplied(
            [records = FJobs->Records()] { return TWindowJobs::Summary(records);
});
});
connect(this, &TfrmMain::devsCleared, import, &TImportPanel::ForgetComparison);
}

void TfrmMain::WireJobsToGrid()
{
    FPfmBar->SendToMany = [this](const QString &AsText) {
        // A text a queued order cannot carry as it is (a lone CR ends "AT+Z") goes out the plain
        // way, unchanged, rather than altered to fit a job.
        TSaveOrder probe;
        probe.setSToSendText(AsText);
        if (!probe.WhyUnsendable(TWireCodec::Ascii).isEmpty())
            return false;
        TWindowJobRequest request;
        request.Action = TJobAction::Command;
        request.sCommand = QStringLiteral("quick");
        const QString shown = QString(AsText).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        RunJobOnTicked(std::move(request), {TJobSetting{shown, AsText}});
        return true;
    };
    FGrid->SaveToMany = [this](const QString &AsCmd, const QStringList &AFields) {
        TWindowJobRequest request;
        request.Action = TJobAction::Apply;
        request.sCommand = QStringLiteral("save");
        request.Options.bVerify = true;
        // Several modules at once: each one's values are kept before anything changes.
        request.Options.sBackupRoot = FJobs->sBackupRoot;
        // Joined as a save joins them, so a value holding a comma stays one value.
        RunJobOnTicked(std::move(request), {TJobSetting{AsCmd, JoinValueList(AFields)}});
        // Taken either way: a busy job is said in the log, never bypassed by plain saves.
        return true;
    };
}

bool TfrmMain::RunJobOnTicked(TWindowJobRequest ARequest, const std::vector<TJobSetting> &ASettings)
{
    const std::vector<TDevice *> ticked =
        DevicesOf(FTransport ? FTransport->CurrentTrx() : nullptr, true);
    // One name or one static address for several modules is sent only when the user means it.
    if (ARequest.Action == TJobAction::Apply &&
        !ConfirmSameValues(this, SameForSeveral(ASettings, ticked.size(), QString()), MainLog()))
        return false;
    ARequest.Options.ChoiceFields = ChoiceFields();
    for (TDevice *dev : ticked) {
        TJobTarget t;
        t.Dev = dev;
        t.Module = JobModuleOf(dev);
        t.Settings = ASettings;
        ARequest.Targets.push_back(t);
    }
    return FJobs->Run(std::move(ARequest));
}
