// vanta-cli: search, read, set and send from a shell, over the same transceivers, send queue,
// parser and command database as the main program.

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "store/uSettings.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/CliReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

// The log console writes into a text document, which needs the GUI part of Qt; without a
// display the off-screen platform serves. Without --verbose no log is kept at all.
std::unique_ptr<QCoreApplication> MakeApp(int &argc, char **argv)
{
    bool verbose = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--verbose") == 0)
            verbose = true;
    if (!verbose)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Qt's own remarks (such as a missing XDG_RUNTIME_DIR of the off-screen platform) are no
// concern of a script reading our output; real warnings still reach stderr.
void QtMessages(QtMsgType AType, const QMessageLogContext &, const QString &AsMsg)
{
    if (AType == QtDebugMsg || AType == QtInfoMsg ||
        AsMsg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "vanta-cli: %s\n", AsMsg.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(QtMessages);
    std::unique_ptr<QCoreApplication> app = MakeApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vanta-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTA_CLI_VERSION));

    // Read only: the command line never writes the settings back.
    LoadAllSettings(GetCfgIniFile());
    TCliDefaults defaults;
    defaults.sSearchWord = GIniSearch.SearchWord();
    defaults.iSearchPort = static_cast<quint16>(GIniSearch.SearchPort());
    defaults.iUdpIntervalMs = GIniOpt.ATUdpSendIntervalMs();
    defaults.iUartIntervalMs = GIniOpt.ATUartSendIntervalMs();
    defaults.iReSendNum = GIniOpt.ATMaxReSendNum();

    TCliOptions options;
    const TCliParseResult parsed =
        ParseCliOptions(QCoreApplication::arguments(), defaults, options);
    switch (parsed.Kind) {
    case TCliParseResult::prExit: {
        const bool version = QCoreApplication::arguments().contains(QStringLiteral("--version"));
        const QString text =
            version ? QStringLiteral("vanta-cli %1\n").arg(VANTA_CLI_VERSION) : CliUsageText();
        std::fputs(text.toUtf8().constData(), stdout);
        return CExitOk;
    }
    case TCliParseResult::prUsage:
        CliMessage(parsed.sError);
        std::fputs("Try 'vanta-cli --help'.\n", stderr);
        return CExitUsage;
    case TCliParseResult::prRun:
        break;
    }
    return RunCliCommand(options);
}
