/*
 * Lists the importable files of a folder and sends lines one at a time, keeping a tally that
 * ImportSummary turns into text. Run loops in the caller's thread; Stop, called from an event
 * handled during a wait, only sets a flag that the loop reads before the next line.
 */
#include "exchange/uParamImport.h"

#include "base/uPublic.h"
#include "ui/uExImResStr.h"

#include <QDir>
#include <algorithm>

QStringList ImportFileList(const QString &AsFolder)
{
    QStringList list;
    const QStringList names =
        QDir(AsFolder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        list << QStringLiteral("./") + name;
    return list;
}

QString ImportSummary(const TImportTally &ATally)
{
    // Lines that reached 2 and 3 modules show "2-3"; equal extremes show one number.
    const QString modules =
        ATally.iMinModules == ATally.iMaxModules
            ? QString::number(ATally.iMaxModules)
            : QStringLiteral("%1-%2").arg(ATally.iMinModules).arg(ATally.iMaxModules);
    const QString counts =
        GetResStr(resImportSent).arg(ATally.iSent).arg(modules).arg(ATally.iFailed);
    if (!ATally.bStopped)
        return counts;
    return GetResStr(resImportStoppedAt).arg(ATally.iDone).arg(ATally.iCount).arg(counts);
}

TImportRunner::TImportRunner(TSendFn ASend, TWaitFn AWait, QObject *AParent)
    : QObject(AParent), FSend(std::move(ASend)), FWait(std::move(AWait))
{
    if (!FWait)
        FWait = [](int AiMs) { return DelayMs(AiMs); };
}

bool TImportRunner::Run(const QStringList &ALines, int AiIntervalMs)
{
    if (FbRunning)
        return false;
    // Set before the first wait, whose event loop could otherwise let a second Run in.
    FbRunning = true;
    FbStop = false;
    FTally = TImportTally();
    FTally.iCount = static_cast<int>(ALines.size());
    while (FTally.iDone < FTally.iCount && !FbStop) {
        const int modules = FSend(ALines.at(FTally.iDone) + QStringLiteral("\r\n"));
        ++FTally.iDone;
        if (modules > 0) {
            // The first sent line sets the minimum; compared with the initial 0 it would stay 0.
            // Failed lines do not touch either extreme.
            FTally.iMinModules =
                FTally.iSent == 0 ? modules : std::min(FTally.iMinModules, modules);
            FTally.iMaxModules = std::max(FTally.iMaxModules, modules);
            ++FTally.iSent;
        } else {
            ++FTally.iFailed;
        }
        Q_EMIT Progress(FTally.iDone, FTally.iCount);
        // A wait cut short ends the run like a stop.
        if (!FWait(AiIntervalMs))
            FbStop = true;
    }
    // A stop asked during the last line's wait has nothing left to stop.
    FTally.bStopped = FbStop && FTally.iDone < FTally.iCount;
    FbRunning = false;
    Q_EMIT Finished(FTally.bStopped);
    return true;
}
