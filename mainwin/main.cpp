// Vanta: configures serial-to-network modules by AT commands, over the network or a serial line.

#include "mainwin/uDemoRun.h"
#include "mainwin/uDialogs.h"
#include "mainwin/uMain.h"
#include "mainwin/uVantaApp.h"
#include "store/uDmDatabase.h"
#include "store/uIniFile.h"
#include "store/uSettings.h"

#include <QCommandLineParser>
#include <cstdio>
#include <memory>

// Reads the options, loads the settings, builds the window, opens the database, then runs the
// event loop until the window's session ends. The order matters: settings are loaded before the
// window is built, and saved after it is destroyed but before the database goes. A bad port
// returns 2, a database that cannot be opened returns 1, otherwise the loop's code is returned.
int main(int argc, char *argv[])
{
    TVantaApp app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures serial-to-network modules."));
    parser.addHelpOption();
    const QCommandLineOption bind(
        QStringLiteral("bind"),
        QStringLiteral("Search and talk only through this local address (repeatable); "
                       "e.g. 127.0.0.1 for simulated modules on loopback."),
        QStringLiteral("address"));
    const QCommandLineOption screenshot(
        QStringLiteral("demo-screenshot"),
        QStringLiteral("Search, read the first module, save a screenshot to the file, quit."),
        QStringLiteral("file"));
    const QCommandLineOption quitShown(QStringLiteral("quit-when-shown"),
                                       QStringLiteral("Quit as soon as the window is shown."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Search port for this run (kept at the end)."),
                                  QStringLiteral("port"));
    parser.addOptions({bind, port, screenshot, quitShown});
    parser.process(app);

    // Settings first: nothing of the window exists yet.
    LoadAllSettings();
    if (parser.isSet(port)) {
        // toInt gives 0 for text that is not a number, so "abc" fails the range test just as 0 or
        // 70000 does.
        const int value = parser.value(port).toInt();
        if (value < 1 || value > 65535) {
            std::fprintf(stderr, "Vanta: --port needs a number from 1 to 65535\n");
            return 2;
        }
        // Must follow LoadAllSettings, or the stored port would replace this one.
        GIniSearch.setSearchPort(value);
    }
    auto form = std::make_unique<TfrmMain>(parser.values(bind));
    GDmDatabase = std::make_unique<TDmDatabase>();
    try {
        GDmDatabase->DataModuleCreate();
    } catch (const std::exception &e) {
        TDialogs::Error(nullptr, QString::fromLocal8Bit(e.what()));
        return 1;
    }
    if (parser.isSet(screenshot))
        new TDemoRun(form.get(), parser.value(screenshot));
    if (parser.isSet(quitShown))
        TDemoRun::QuitWhenShown(form.get());
    form->show();
    const int code = app.exec();

    // Whatever the window's destruction still changes in the settings is caught by the save that
    // follows.
    form.reset();
    try {
        SaveAllSettings();
    } catch (const EIniFileError &e) {
        // A failed save is only reported; the exit code stays the loop's.
        TDialogs::Error(nullptr, QString::fromLocal8Bit(e.what()));
    }
    GDmDatabase.reset();
    return code;
}
