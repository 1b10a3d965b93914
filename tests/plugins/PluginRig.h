#pragma once
// What the plug-in tests share: a folder laid out like the program's own (plug-ins, the
// download server), simulated modules found by a real network transceiver on loopback, and a
// plug-in host wired to a device menu, a quick-action tool bar and a main log as the main
// window wires it.

#include "../transport/UdpRig.h"
#include "log/uRichEditCtrl.h"
#include "pluginhost/uPluginHost.h"
#include "tests/support/ModsimProcess.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>

class QMenu;
class QToolBar;

class TPluginRig
{
public:
    TPluginRig();

    // Links the named files of the build's program folder and of the test plug-in folder into
    // the rig's folder.
    bool Install(const QStringList &AFromBin, const QStringList &AFromProbe, QString *AError);
    QString Folder() const { return FDir.path(); }

    // Starts modsim with the arguments and finds its modules by a search.
    bool StartModules(int AiCount, const QStringList &AArgs, QString *AError);
    TDevice *Module(int AiNumber); // 1-based, by address 127.0.0.(n+1)... of the base
    static QString MacOf(int AiNumber);

    void LoadPlugins() { Host.LoadPlugins(FDir.path()); }
    // Picks the device-menu entry of the plug-in for the module, as the user does after
    // opening that module's menu.
    QDialog *OpenFromMenu(const QString &AsCaption, int AiModule);
    // Presses the tool bar button of the plug-in with the module's parameters shown (0: none
    // shown).
    QDialog *OpenFromToolBar(const QString &AsName, int AiModule);
    // Ticks exactly the given modules.
    void Tick(const QList<int> &AModules);

    // The main log's lines of one kind.
    QStringList Lines(TeLineType AType);
    QStringList Hints() { return Lines(ltHint); }
    // The transport's log as text, and the raw texts the modules sent.
    QString TrafficLog() { return Udp->LogText(); }

    QMainWindow Window;
    QMenu *DevMenu = nullptr;
    QToolBar *QuickBar = nullptr;
    TLogSink MainSink;
    TRichEditCtrl MainLog{&MainSink};
    std::unique_ptr<TUdpRig> Udp;
    ModsimProcess Sim;
    TPluginHost Host;
    QString sMenuMac;
    QStringList RawTexts;

private:
    QTemporaryDir FDir;
    QString FsBase = QStringLiteral("127.0.0.2");
    std::vector<TLogEntry> FMainEntries;
};
