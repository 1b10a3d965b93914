/*
 * Declares the watch command's options to the parser and reads them into AOptions.Watch.
 * AddWatchOptions must run before parsing and ReadWatchOptions after it, once the command and the
 * search wait are known, since both take part in the checks. The first problem found ends the
 * reading with a message.
 */
#include "tools/cli/CliWatchArgs.h"

#include <QCommandLineParser>

namespace {

// Used both to declare the options and to refuse them with other commands, so a value option
// missing here is unknown to the parser.
const char *const CValueOptions[] = {"every",   "capture-every", "state",       "history",
                                     "desired", "listen",        "forget-after"};

// An option that was not given leaves AiMs as it is, so the caller's default stands.
bool ReadDuration(const QCommandLineParser &AParser, const char *AsName, qint64 &AiMs,
                  QString &AsError)
{
    const QString name = QString::fromLatin1(AsName);
    if (!AParser.isSet(name))
        return true;
    if (ParseWatchDuration(AParser.value(name), AiMs))
        return true;
    AsError = QStringLiteral("--%1: \"%2\" is no time (30s, 5m, 1h, 1d, 1500ms)")
                  .arg(name, AParser.value(name));
    return false;
}

} // namespace

void AddWatchOptions(QCommandLineParser &AParser)
{
    for (const char *name : CValueOptions)
        AParser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE")));
    AParser.addOption(QCommandLineOption(QStringLiteral("adopt-history")));
}

bool ReadWatchOptions(const QCommandLineParser &AParser, TCliOptions &AOptions, QString &AsError)
{
    if (AOptions.Command != TCliCommand::Watch) {
        for (const char *name : CValueOptions)
            if (AParser.isSet(QString::fromLatin1(name))) {
                AsError = QStringLiteral("--%1 belongs to watch").arg(QString::fromLatin1(name));
                return false;
            }
        if (AParser.isSet(QStringLiteral("adopt-history"))) {
            AsError = QStringLiteral("--adopt-history belongs to watch");
            return false;
        }
        return true;
    }
    TWatchOptions &w = AOptions.Watch;
    // Starts from the default in ms, so that without --forget-after the division below gives the
    // same seconds back.
    qint64 forgetMs = w.iForgetAfterS * 1000;
    if (!ReadDuration(AParser, "every", w.iEveryMs, AsError) ||
        !ReadDuration(AParser, "capture-every", w.iCaptureEveryMs, AsError) ||
        !ReadDuration(AParser, "forget-after", forgetMs, AsError))
        return false;
    // Whole seconds, at least 1: 2500ms becomes 2, and 500ms would become 0 but is raised to 1.
    w.iForgetAfterS = qMax<qint64>(1, forgetMs / 1000);
    // The round's own wait must fit inside its period, or rounds would pile up.
    if (w.iEveryMs <= AOptions.iWaitMs) {
        AsError = QStringLiteral("--every (%1 ms) must be longer than the search's --wait (%2 ms)")
                      .arg(w.iEveryMs)
                      .arg(AOptions.iWaitMs);
        return false;
    }
    w.sStateDir = AParser.value(QStringLiteral("state"));
    w.sHistoryDir = AParser.value(QStringLiteral("history"));
    w.sDesired = AParser.value(QStringLiteral("desired"));
    // Set only when given, since value() of an absent option is empty and would wipe the default
    // address.
    if (AParser.isSet(QStringLiteral("listen")))
        w.sListen = AParser.value(QStringLiteral("listen"));
    w.bAdoptHistory = AParser.isSet(QStringLiteral("adopt-history"));
    // Checked after the durations are read: these options have an effect only when a capture
    // period is set.
    for (const char *name : {"history", "desired", "adopt-history"})
        if (AParser.isSet(QString::fromLatin1(name)) && w.iCaptureEveryMs == 0) {
            AsError = QStringLiteral("--%1 needs --capture-every").arg(QString::fromLatin1(name));
            return false;
        }
    return true;
}
