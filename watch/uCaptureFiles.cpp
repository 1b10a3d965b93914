/*
 * Compares a module's captured settings with its file in the history folder and rewrites the file
 * only when a command changed, appeared or vanished. KeepCapture fills one TCaptureChange per
 * module, and CaptureCommitMessage turns those into the commit text.
 */
#include "watch/uCaptureFiles.h"

#include "jobs/uBackupFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

QString ModuleLine(const TCaptureChange &AChange)
{
    if (AChange.bNew)
        return QStringLiteral("%1: first capture (%2 commands)")
            .arg(AChange.sMac)
            .arg(AChange.Commands.size());
    return AChange.sMac + QStringLiteral(": ") + AChange.Commands.join(QStringLiteral(", "));
}

} // namespace

bool KeepCapture(const QString &AsDir, const TJobModule &AModule,
                 const std::vector<TJobSetting> &ASettings, TCaptureChange &AChange,
                 QString &AsError)
{
    AChange = TCaptureChange();
    AChange.sMac = AModule.sMac;
    const QString path = QDir(AsDir).filePath(BackupFileName(AModule));
    std::vector<TJobSetting> before;
    QString unreadable;
    // A file that exists but cannot be read counts as a first capture: each command is listed as
    // changed, and the read error does not reach AsError.
    AChange.bNew =
        !QFileInfo::exists(path) || !ReadSettingsFile(path, TWireCodec::System, before, unreadable);
    QHash<QString, QString> old;
    for (const TJobSetting &s : before)
        old.insert(s.sCmd.toUpper(), s.sValues);
    for (const TJobSetting &s : ASettings) {
        const QString cmd = s.sCmd.toUpper();
        if (AChange.bNew || !old.contains(cmd) || old.value(cmd) != s.sValues)
            AChange.Commands << cmd;
        old.remove(cmd);
    }
    // Each captured command was removed from the hash above, so what is left was in the file but
    // not in this capture. QHash has no fixed order, so neither have these names.
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        AChange.Commands << it.key();
    // A module without a file and without settings also ends here, and no file is made.
    if (AChange.Commands.isEmpty())
        return true;
    return WriteSettingsFile(path, ASettings, AsError);
}

QString CaptureCommitMessage(const std::vector<TCaptureChange> &AChanges)
{
    if (AChanges.size() == 1)
        return ModuleLine(AChanges.front());
    QStringList macs;
    QStringList lines;
    for (const TCaptureChange &c : AChanges) {
        macs << c.sMac;
        lines << ModuleLine(c);
    }
    // The subject stays one short line; the body names every module and command.
    QString subject = QStringLiteral("%1 modules: ").arg(AChanges.size());
    const int CShown = 4;
    subject += macs.mid(0, CShown).join(QStringLiteral(", "));
    if (macs.size() > CShown)
        subject += QStringLiteral(", ...");
    return subject + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}
