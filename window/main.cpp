// Vanta: configures serial-to-network modules by AT commands, over the network or a serial line.

#include "base/uProFun.h"
#include "store/uDmDatabase.h"
#include "store/uIniFile.h"
#include "store/uSettings.h"
#include "ui/uDialogs.h"
#include "window/uDemoRun.h"
#include "window/uMain.h"
#include "window/uVantaApp.h"

#include <QCommandLineParser>
#include <cstdio>
#include <memory>

namespace {

struct TVantaOptions
{
    QCommandLineOption bind{
        QStringLiteral("bind"),
        QStringLiteral("Search and talk only through this local address (repeatable); "
                       "e.g. 127.0.0.1 for simulated modules on loopback."),
        QStringLiteral("address")};
    QCommandLineOption screenshot{
        QStringLiteral("demo-screenshot"),
        QStringLiteral("Search, read the first module, save a screenshot to the file, quit."),
        QStringLiteral("file")};
    QCommandLineOption quitShown{QStringLiteral("quit-when-shown"),
                                 QStringLiteral("Quit as soon as the window is shown.")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Search port for this run (kept at the end)."),
                            QStringLiteral("port")};
    QCommandLineOption help;
    QCommandLineOption version;

    explicit TVantaOptions(QCommandLineParser &AParser)
        : help(AParser.addHelpOption()), version(AParser.addVersionOption())
    {
        AParser.setApplicationDescription(
            QStringLiteral("Configures serial-to-network modules."));
        AParser.addOptions({bind, port, screenshot, quitShown});
    }
};

// Help and version need no display: they are answered before the window system is touched
// (a QApplication without a display aborts for want of a platform plug-in). The raw command
// line may still hold the window system's own options ("-platform offscreen"), unknown here:
// they are ignored for this answer and checked once the application object has taken its own.
void AnswerHelpOrVersion(int &argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const TVantaOptions options(parser);
    parser.parse(args);
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    if (!helpAll && !parser.isSet(options.help) && !parser.isSet(options.version))
        return;
    const QCoreApplication core(argc, argv); // names the program in the usage line
    if (helpAll)
        parser.process(core); // the window system's options are listed too
    if (parser.isSet(options.version))
        parser.showVersion();
    parser.showHelp(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Vanta"));
    QCoreApplication::setApplicationVersion(
        GetFileVersionStr(GetProcessPath(QCoreApplication::applicationPid())));
    AnswerHelpOrVersion(argc, argv);

    TVantaApp app(argc, argv);
    QCommandLineParser parser;
    const TVantaOptions options(parser);
    parser.process(app);

    // Settings first: nothing of the window exists yet.
    LoadAllSettings();
    if (parser.isSet(options.port)) {
        const int value = parser.value(options.port).toInt();
        if (value < 1 || value > 65535) {
            std::fprintf(stderr, "Vanta: --port needs a number from 1 to 65535\n");
            return 2;
        }
        GIniSearch.setSearchPort(value);
    }
    auto form = std::make_unique<TfrmMain>(parser.values(options.bind));
    GDmDatabase = std::make_unique<TDmDatabase>();
    try {
        GDmDatabase->DataModuleCreate();
    } catch (const std::exception &e) {
        TDialogs::Error(nullptr, QString::fromLocal8Bit(e.what()));
        return 1;
    }
    if (parser.isSet(options.screenshot))
        new TDemoRun(form.get(), parser.value(options.screenshot));
    if (parser.isSet(options.quitShown))
        TDemoRun::QuitWhenShown(form.get());
    form->show();
    const int code = app.exec();

    form.reset();
    try {
        SaveAllSettings();
    } catch (const EIniFileError &e) {
        TDialogs::Error(nullptr, QString::fromLocal8Bit(e.what()));
    }
    GDmDatabase.reset();
    return code;
}
