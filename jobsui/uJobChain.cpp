/*
 * Joins a job and its retries into one list of rows. Start empties the base rows, Continue takes
 * the rows reached so far as the new base, and Merge lays the running job's records over that
 * base. JobIndex answers for the latest Merge, so it has to be called after it.
 */
#include "jobsui/uJobChain.h"

#include "ui/uJobsResStr.h"
#include "ui/uResStrings.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Upper case makes the same MAC match however it is written; a module without a MAC is matched by
// its IP.
QString ModuleKey(const TJobModule &AModule)
{
    return AModule.sMac.isEmpty() ? AModule.sIp : AModule.sMac.toUpper();
}

QString CommandCaption(const QString &AsCommand)
{
    if (AsCommand == QLatin1String("import"))
        return GetResStr(resCptActionImport);
    if (AsCommand == QLatin1String("restore"))
        return GetResStr(resCptJobsRestore);
    if (AsCommand == QLatin1String("save"))
        return GetResStr(resJobTitleSave);
    if (AsCommand == QLatin1String("quick"))
        return GetResStr(resJobTitleQuick);
    if (AsCommand == QLatin1String("sheet"))
        return GetResStr(resJobTitleSheet);
    if (AsCommand.endsWith(QLatin1String("upgrade")))
        return GetResStr(resJobTitleUpgrade);
    return AsCommand;
}

} // namespace

void TJobChain::Start(const QString &AsCommand, const QString &AsFile, const QDateTime &AStarted)
{
    FsCommand = AsCommand;
    FsFile = AsFile;
    FStarted = AStarted;
    FRetried = QDateTime();
    FBase.clear();
}

void TJobChain::Continue(const std::vector<TJobRecord> &ASoFar, const QDateTime &AStarted)
{
    FBase = ASoFar;
    FRetried = AStarted;
}

const std::vector<TJobRecord> &TJobChain::Merge(const std::vector<TJobRecord> &AJob)
{
    // Starting from FBase each time lets Merge run repeatedly during a job without adding rows
    // twice.
    FMerged = FBase;
    FFrom.assign(FBase.size(), -1);
    QHash<QString, size_t> rows;
    for (size_t i = 0; i < FMerged.size(); ++i)
        rows.insert(ModuleKey(FMerged[i].Module), i);
    for (size_t j = 0; j < AJob.size(); ++j) {
        const auto found = rows.constFind(ModuleKey(AJob[j].Module));
        // A module the base does not know gets a row at the end; in a first run that is every
        // record.
        if (found == rows.cend()) {
            FMerged.push_back(AJob[j]);
            FFrom.push_back(int(j));
            continue;
        }
        TJobRecord &row = FMerged[*found];
        const QString earliest = row.sBackupFile;
        row = AJob[j];
        // If the first run saved a.txt and the retry b.txt, the row keeps a.txt; if the first
        // saved none, b.txt stays.
        if (!earliest.isEmpty())
            row.sBackupFile = earliest;
        FFrom[*found] = int(j);
    }
    return FMerged;
}

int TJobChain::JobIndex(size_t AiRow) const
{
    return AiRow < FFrom.size() ? FFrom[AiRow] : -1;
}

QString TJobChain::Title() const
{
    const QString when = FStarted.toString(QStringLiteral("HH:mm:ss"));
    QString title = FsFile.isEmpty()
                        ? GetResStr(resJobTitle).arg(CommandCaption(FsCommand), when)
                        : GetResStr(resJobTitleFile)
                              .arg(CommandCaption(FsCommand), when, QFileInfo(FsFile).fileName());
    // The time is filled in before it is appended, so a %1 inside a file name is left alone.
    if (FRetried.isValid())
        title += GetResStr(resJobTitleRetried).arg(FRetried.toString(QStringLiteral("HH:mm:ss")));
    return title;
}
