/*
 * Reads the desired settings, picks those of one module and lists the commands on which a capture
 * differs from them. Commands that only the capture holds are no drift. Command words are put in
 * upper case on both sides before they are compared.
 */
#include "watch/uDrift.h"

#include "jobs/uJobCommands.h"
#include "jobs/uJobValues.h"

QStringList DriftedCommands(const std::vector<TJobSetting> &ADesired,
                            const std::vector<TJobSetting> &ACaptured,
                            const QHash<QString, QList<bool>> &AChoiceFields)
{
    QHash<QString, QString> held;
    for (const TJobSetting &s : ACaptured)
        held.insert(s.sCmd.toUpper(), s.sValues);
    QStringList drift;
    for (const TJobSetting &want : ADesired) {
        const QString cmd = want.sCmd.toUpper();
        const auto it = held.constFind(cmd);
        // A command missing from the capture counts as drift. One without an entry in
        // AChoiceFields is compared with an empty list of flags.
        if (it == held.cend() || !SameModuleValues(*it, want.sValues, AChoiceFields.value(cmd)))
            drift << cmd;
    }
    return drift;
}

const std::vector<TJobSetting> *TDesiredSettings::For(const QString &AsMac) const
{
    if (!bSheet)
        return &Settings;
    const TSheetRow *row = Sheet.RowOf(AsMac);
    // The pointer leads into this object, so it must not outlive it or a new read into it.
    return row != nullptr ? &row->Settings : nullptr;
}

bool ReadDesiredSettings(const QString &AsFileName, const std::vector<TJobSetting> &ASettable,
                         TDesiredSettings &ADesired, QString &AsError)
{
    ADesired = TDesiredSettings();
    const QString where = QStringLiteral("\"%1\"").arg(AsFileName);
    ADesired.bSheet = AsFileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    // The check of the commands runs only after a successful read, so AsError keeps the first
    // failure.
    if (!ADesired.bSheet)
        return ReadSettingsFile(AsFileName, TWireCodec::Ascii, ADesired.Settings, AsError) &&
               OnlySettableCommands(ADesired.Settings, ASettable, where, AsError);
    if (!ReadSettingsSheet(AsFileName, TWireCodec::Ascii, ADesired.Sheet, AsError))
        return false;
    return OnlySettableColumns(ADesired.Sheet, ASettable, where, AsError);
}
