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
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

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

// With stdout closed, the first socket or file opened would become descriptor 1 and receive the
// results. A descriptor that refuses writes holds the place instead, so the output's write
// fails and the exit status says so.
void HoldClosedStdout()
{
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

// The command a refused command line names, for the JSON document.
QString CommandWordOf(const QStringList &AArgs)
{
    for (const TCliCommand c :
         {TCliCommand::Search, TCliCommand::Read, TCliCommand::Set, TCliCommand::Send,
          TCliCommand::EthUpgrade, TCliCommand::WifiUpgrade, TCliCommand::WifiJoin,
          TCliCommand::Backup, TCliCommand::Diff, TCliCommand::Apply, TCliCommand::Retry,
          TCliCommand::Restore, TCliCommand::Watch})
        if (AArgs.contains(CliCommandName(c)))
            return CliCommandName(c);
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    HoldClosedStdout();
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
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? CExitOk : CExitFailed;
    }
    case TCliParseResult::prUsage: {
        CliMessage(parsed.sError);
        std::fputs("Try 'vanta-cli --help'.\n", stderr);
        const QStringList args = QCoreApplication::arguments();
        if (args.contains(QStringLiteral("--json"))) {
            TCliReport report;
            report.sCommand = CommandWordOf(args);
            report.sMessage = parsed.sError;
            report.bRefused = true;
            PrintReport(report, true);
        }
        return CExitUsage;
    }
    case TCliParseResult::prRun:
        break;
    }
    return RunCliCommand(options);
}
