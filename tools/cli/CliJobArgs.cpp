/*
 * Recognises the fleet job words, moves their arguments into the options and refuses options that
 * do not fit the command. One table ties words to commands for parsing and for the later checks.
 * ParseJobArgs already looks at the sheet and the other per-module options, so these must be in
 * AOptions before it runs. CheckJobOptions judges the finished options and needs the command to be
 * set.
 */
#include "tools/cli/CliJobArgs.h"

#include <array>
#include <utility>

namespace {

// The count must equal the number of rows: a spare entry would hold a null word, which compares
// equal to an empty argument.
constexpr std::array<std::pair<const char *, TCliCommand>, 5> CJobWords{{
    {"backup", TCliCommand::Backup},
    {"diff", TCliCommand::Diff},
    {"apply", TCliCommand::Apply},
    {"retry", TCliCommand::Retry},
    {"restore", TCliCommand::Restore},
}};

} // namespace

bool IsJobCommandWord(const QString &AsWord)
{
    for (const auto &w : CJobWords)
        if (AsWord == QLatin1String(w.first))
            return true;
    return false;
}

bool IsJobCommand(TCliCommand ACommand)
{
    for (const auto &w : CJobWords)
        if (ACommand == w.second)
            return true;
    return false;
}

bool ParseJobArgs(const QString &AsWord, QStringList &AArgs, TCliOptions &AOptions,
                  const std::function<bool(bool)> &ATakeTarget, QString &AsError)
{
    // A word outside the table leaves Command as it was, so the caller has to ask IsJobCommandWord
    // first.
    for (const auto &w : CJobWords)
        if (AsWord == QLatin1String(w.first))
            AOptions.Command = w.second;
    const bool retry = AOptions.Command == TCliCommand::Retry;
    // Retry takes no TARGET, as its modules come from the report. When the target is refused,
    // AsError is not set here.
    if (!retry && !ATakeTarget(true))
        return false;
    const bool folder =
        AOptions.Command == TCliCommand::Backup || AOptions.Command == TCliCommand::Restore;
    // Each module's own values may stand in for the file every module gets.
    const bool fileOptional = AOptions.Command == TCliCommand::Apply && AOptions.EachOwn();
    // Only the sheet excludes a FILE; the other per-module options may be combined with one.
    if (fileOptional && !AOptions.sSheetFile.isEmpty() && !AArgs.isEmpty()) {
        AsError = QStringLiteral("apply takes a FILE or --sheet, not both");
        return false;
    }
    // sFile is left untouched here, and an empty one later makes the job run on the per-module
    // values alone.
    if (fileOptional && AArgs.isEmpty())
        return true;
    // An argument given as "" counts as missing, so backup all "" ends with "backup needs a DIR".
    if (AArgs.isEmpty() || AArgs.first().isEmpty()) {
        AsError = QStringLiteral("%1 needs %2")
                      .arg(AsWord, retry    ? QStringLiteral("a REPORT (the JSON of a job)")
                                   : folder ? QStringLiteral("a DIR")
                                            : QStringLiteral("a FILE"));
        return false;
    }
    (folder ? AOptions.sDir : AOptions.sFile) = AArgs.takeFirst();
    // One argument is consumed; extra ones stay in AArgs for the caller to judge.
    return true;
}

bool CheckJobOptions(const TCliOptions &AOptions, QString &AsError)
{
    const bool apply = AOptions.Command == TCliCommand::Apply;
    const std::array<std::pair<const char *, bool>, 7> applyOnly{{
        {"--verify", AOptions.bVerify},
        {"--send-all", AOptions.bSendAll},
        {"--sheet", !AOptions.sSheetFile.isEmpty()},
        {"--assign-ip", !AOptions.sAssignIp.isEmpty()},
        {"--gateway", !AOptions.sGateway.isEmpty()},
        {"--name", !AOptions.sNameTemplate.isEmpty()},
        {"--restart", AOptions.bRestart},
    }};
    // Retry is refused these too, since it takes such settings from the report: retry with
    // --verify ends with "--verify belongs to apply".
    for (const auto &o : applyOnly) {
        if (o.second && !apply) {
            AsError = QStringLiteral("%1 belongs to apply").arg(QLatin1String(o.first));
            return false;
        }
    }
    // Retry is left out because its backup folder also comes from the report.
    if (!AOptions.sBackupDir.isEmpty() && !apply && AOptions.Command != TCliCommand::Restore) {
        AsError = QStringLiteral("--backup belongs to apply and restore");
        return false;
    }
    if (!AOptions.sSheetOut.isEmpty() && AOptions.Command != TCliCommand::Backup) {
        AsError = QStringLiteral("--sheet-out belongs to backup");
        return false;
    }
    // The loop above has already limited --gateway to apply, so only its partner is tested.
    if (!AOptions.sGateway.isEmpty() && AOptions.sAssignIp.isEmpty()) {
        AsError = QStringLiteral("--gateway goes with --assign-ip");
        return false;
    }
    if ((AOptions.bRestart || AOptions.EachOwn()) && AOptions.bSerial) {
        AsError = QStringLiteral("--restart, --sheet, --assign-ip and --name find modules by "
                                 "their MAC on the network, not with --serial");
        return false;
    }
    // A retry skips the same-value check, so the option would have no effect there.
    if (AOptions.bAllowSame && !apply && AOptions.Command != TCliCommand::Set) {
        AsError = QStringLiteral("--allow-same belongs to set and apply");
        return false;
    }
    const bool upgrade =
        AOptions.Command == TCliCommand::EthUpgrade || AOptions.Command == TCliCommand::WifiUpgrade;
    // Retry is accepted because the report it reads may be that of an upgrade.
    if (!AOptions.sExpectVersion.isEmpty() && !upgrade && AOptions.Command != TCliCommand::Retry) {
        AsError = QStringLiteral("--expect-version belongs to eth-upgrade, wifi-upgrade and retry");
        return false;
    }
    // A new row in CJobWords is accepted here at once, but the message lists the commands by hand
    // and must be extended with it.
    if (!AOptions.sReportFile.isEmpty() && !IsJobCommand(AOptions.Command) && !upgrade) {
        AsError = QStringLiteral("--report belongs to backup, diff, apply, retry, restore, "
                                 "eth-upgrade and wifi-upgrade");
        return false;
    }
    return true;
}
