/*
 * Takes a settings sheet through two jobs: a comparison that changes nothing, then the send.
 * OpenSheetFile reads and checks the sheet, plans each module's values and runs a Diff job,
 * keeping its request in FPlanned. JobFinished shows the differences when that job ends, and
 * SendSheet runs the same request again as Apply. FbComparing tells the comparison's end from that
 * of other jobs.
 */
#include "jobsui/uSheetJobs.h"

#include "jobs/uModuleSettings.h"
#include "jobs/uSameValueGuard.h"
#include "jobsui/uJobsPane.h"
#include "jobsui/uSameValueAsk.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "ui/uDialogs.h"
#include "ui/uJobsResStr.h"

#include <QFileInfo>

// The job window object becomes the parent, so it must outlive nothing here: this object is
// deleted with it. Its pane must already exist for the connections.
TSheetJobs::TSheetJobs(TWindowJobs *AJobs, QWidget *AWindow, std::function<TRichEditCtrl *()> ALog)
    : QObject(AJobs), FJobs(AJobs), FWindow(AWindow), FLog(std::move(ALog))
{
    connect(FJobs->Pane(), &TJobsPane::sheetRequested, this, &TSheetJobs::OpenSheet);
    connect(FJobs->Pane(), &TJobsPane::sheetSendRequested, this, &TSheetJobs::SendSheet);
    connect(FJobs, &TWindowJobs::finished, this, &TSheetJobs::JobFinished);
}

bool TSheetJobs::OpenSheet()
{
    if (FJobs->IsRunning())
        return false;
    const QString file = TDialogs::OpenFileName(FWindow, GetResStr(resCptJobsSheetFile), QString(),
                                                QStringLiteral("CSV (*.csv);;* (*)"));
    return !file.isEmpty() && OpenSheetFile(file);
}

bool TSheetJobs::OpenSheetFile(const QString &AsFileName)
{
    if (FJobs->IsRunning())
        return false;
    // Comes before the reading, so a sheet that is then refused leaves no earlier comparison open
    // to be sent.
    Forget();
    TEachOwnRequest eachOwn;
    eachOwn.bSheet = true;
    QString error;
    if (!ReadSettingsSheet(AsFileName, TWireCodec::Ascii, eachOwn.Sheet, error)) {
        Refuse(error);
        return false;
    }
    std::vector<TJobSetting> settable;
    QHash<QString, QList<bool>> choices;
    if (CommandInfo)
        CommandInfo(settable, choices);
    // The read before the send queries every command of the sheet: an action there would run.
    if (!settable.empty() &&
        !OnlySettableColumns(eachOwn.Sheet, settable,
                             QStringLiteral("\"%1\" (row)").arg(AsFileName), error)) {
        Refuse(error);
        return false;
    }

    const std::vector<TDevice *> devs = Devices ? Devices() : std::vector<TDevice *>();
    std::vector<TJobModule> modules;
    // The plan is given the addresses already held: this PC's first, then one per known device.
    std::vector<TAddressHolder> holders = ThisPcAddressHolders();
    for (TDevice *dev : devs) {
        modules.push_back(JobModuleOf(dev));
        holders.push_back({dev->DsIp(), dev->DsMac()});
    }
    std::vector<TModuleValues> values;
    QStringList rowsWithoutModule;
    if (!PlanModuleValues(modules, eachOwn, holders, LocalSubnets(), values, rowsWithoutModule,
                          error)) {
        Refuse(error);
        return false;
    }
    // Modules that are skipped or cannot start receive nothing, so their values cannot clash: of
    // three modules with one skipped, two are compared.
    std::vector<std::vector<TJobSetting>> own;
    for (const TModuleValues &v : values)
        if (v.sSkip.isEmpty() && v.sNotStarted.isEmpty())
            own.push_back(v.Settings);
    TRichEditCtrl *log = FLog ? FLog() : nullptr;
    if (!ConfirmSameValues(FWindow, SameAcrossModules(own, QString()), log))
        return false;

    TWindowJobRequest request;
    request.Action = TJobAction::Diff;
    request.sCommand = QStringLiteral("sheet");
    request.sFile = QFileInfo(AsFileName).absoluteFilePath();
    request.Options.bVerify = true;
    request.Options.ChoiceFields = choices;
    // devs, modules and values run in parallel by index. Skipped and refused modules stay among
    // the targets with their reason, so the result can account for them.
    for (size_t i = 0; i < devs.size(); ++i) {
        TJobTarget t;
        t.Dev = devs[i];
        t.Module = modules[i];
        t.Settings = values[i].Settings;
        t.sRefused = values[i].sNotStarted;
        t.sSkip = values[i].sSkip;
        request.Targets.push_back(t);
        if (log != nullptr && !values[i].sNote.isEmpty())
            log->AddWarn(GetResStr(resJobSheetNote).arg(modules[i].sMac, values[i].sNote));
    }
    if (log != nullptr)
        for (const QString &mac : rowsWithoutModule)
            log->AddWarn(GetResStr(resJobSheetNoModule).arg(mac));
    // Kept whole for SendSheet, so what is sent is what was compared, even if the file changes
    // meanwhile.
    FPlanned = request;
    // If the job does not start, no end of a job is awaited.
    FbComparing = FJobs->Run(request);
    return FbComparing;
}

bool TSheetJobs::SendSheet()
{
    if (FJobs->IsRunning() || !FJobs->Pane()->HasSheetDifferences())
        return false;
    TWindowJobRequest request = FPlanned;
    request.Action = TJobAction::Apply;
    // Each module's values are kept before any of them changes.
    request.Options.sBackupRoot = FJobs->sBackupRoot;
    // Forgotten before the run, so a second click finds no comparison and returns false; sending
    // again takes a new comparison.
    FJobs->Pane()->ForgetSheet();
    return FJobs->Run(std::move(request));
}

void TSheetJobs::Forget()
{
    // A comparison still running will then end without its differences being shown.
    FbComparing = false;
    FJobs->Pane()->ForgetSheet();
}

void TSheetJobs::JobFinished()
{
    // The signal comes for other jobs too, an Apply of the sheet among them, and those must not
    // fill the table.
    if (!FbComparing)
        return;
    FbComparing = false;
    if (FJobs->LastCommand() == QLatin1String("sheet") && FJobs->LastAction() == TJobAction::Diff)
        FJobs->Pane()->ShowSheetDifferences(FJobs->Records());
}

void TSheetJobs::Refuse(const QString &AsWhy)
{
    // The log is optional; the dialog appears either way.
    if (TRichEditCtrl *log = FLog ? FLog() : nullptr)
        log->AddWarn(GetResStr(resJobSameRefused).arg(AsWhy));
    TDialogs::Error(FWindow, AsWhy);
}
