/*
 * Wires a plug-in host to a window, a log and simulated modules, so that tests can press its menu
 * and tool bar entries and read what was logged. The constructor connects the widgets, Install
 * links plug-in files into a temporary folder, and StartModules creates the transceiver and
 * searches until enough modules are found. OpenFromToolBar and Tick use that transceiver, so
 * StartModules must have succeeded before them.
 */
#include "PluginRig.h"

#include "model/uDevice.h"
#include "tests/support/FreePort.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

TPluginRig::TPluginRig()
{
    DevMenu = new QMenu(&Window);
    DevMenu->setObjectName(QStringLiteral("pmDev"));
    DevMenu->addAction(QStringLiteral("Read"))->setObjectName(QStringLiteral("miRead"));
    QuickBar = Window.addToolBar(QStringLiteral("quick"));
    QuickBar->setObjectName(QStringLiteral("tbQuick"));
    QuickBar->addAction(QStringLiteral("Restart"))->setObjectName(QStringLiteral("btnPfm_Z"));
    MainSink.setTap([this](const TLogEntry &AEntry) { FMainEntries.push_back(AEntry); });
    Host.SetDevMenu(DevMenu);
    Host.SetQuickBar(QuickBar);
    Host.SetLog(&MainLog);
    // The host reads sMenuMac at the time it asks, so OpenFromMenu has to set it before triggering
    // an entry.
    Host.SetMenuMacSource([this] { return sMenuMac; });
}

bool TPluginRig::Install(const QStringList &AFromBin, const QStringList &AFromProbe,
                         QString *AError)
{
    const QDir bin(qEnvironmentVariable("VANTA_BIN_DIR"));
    const QDir probe(QStringLiteral(VANTA_PROBE_DIR));
    const auto link = [&](const QDir &AFrom, const QString &AsName) {
        const QString from = AFrom.filePath(AsName);
        // The existence check is needed because a symbolic link to a missing file can be created
        // without an error.
        if (!QFile::exists(from) || !QFile::link(from, QDir(FDir.path()).filePath(AsName))) {
            *AError = QStringLiteral("cannot install %1").arg(from);
            return false;
        }
        return true;
    };
    for (const QString &name : AFromBin)
        if (!link(bin, name))
            return false;
    for (const QString &name : AFromProbe)
        if (!link(probe, name))
            return false;
    return true;
}

bool TPluginRig::StartModules(int AiCount, const QStringList &AArgs, QString *AError)
{
    // The simulator and the transceiver must share this port, or the search would reach no module.
    const quint16 port = FreeUdpPort();
    if (!Sim.start(QStringList{QStringLiteral("--count"), QString::number(AiCount),
                               QStringLiteral("--base"), FsBase, QStringLiteral("--port"),
                               QString::number(port)} +
                   AArgs)) {
        *AError = QStringLiteral("modsim did not start: %1").arg(Sim.errors());
        return false;
    }
    // A long interval: the tests start the queue themselves.
    Udp = std::make_unique<TUdpRig>(port, 3600000, 0);
    Udp->Trx.RegisterOnRcvStr([this](TDevice *ADev, const QString &AsStr) {
        RawTexts << AsStr;
        Host.OnDevRcvStr(ADev, AsStr);
    });
    Host.SetSend(&Udp->Trx, false);
    Udp->Trx.Search();
    // qWait runs the event loop, which lets replies arrive while this loop polls for up to ten
    // seconds.
    const QDeadlineTimer deadline(10000);
    while (Udp->Trx.Devices().Count() < AiCount && !deadline.hasExpired())
        QTest::qWait(20);
    if (Udp->Trx.Devices().Count() < AiCount) {
        *AError = QStringLiteral("search found %1 of %2 modules")
                      .arg(Udp->Trx.Devices().Count())
                      .arg(AiCount);
        return false;
    }
    return true;
}

QString TPluginRig::MacOf(int AiNumber)
{
    // The number becomes six upper-case hex digits: 10 gives 02A5C000000A.
    return QStringLiteral("02A5C0%1").arg(AiNumber, 6, 16, QLatin1Char('0')).toUpper();
}

TDevice *TPluginRig::Module(int AiNumber)
{
    return Udp ? Udp->Trx.Devices().GetDevByMac(MacOf(AiNumber)) : nullptr;
}

// Returns the window the host has open after the trigger, or null if that is not a dialog. A
// caption that matches no entry triggers nothing.
QDialog *TPluginRig::OpenFromMenu(const QString &AsCaption, int AiModule)
{
    sMenuMac = MacOf(AiModule);
    for (QAction *item : DevMenu->actions())
        if (item->text() == AsCaption)
            item->trigger();
    return qobject_cast<QDialog *>(Host.OpenWindow());
}

QDialog *TPluginRig::OpenFromToolBar(const QString &AsName, int AiModule)
{
    Udp->Trx.SetCurrentDev(AiModule > 0 ? Module(AiModule) : nullptr);
    if (QAction *button = Window.findChild<QAction *>(AsName))
        button->trigger();
    return qobject_cast<QDialog *>(Host.OpenWindow());
}

// Clears every tick first, so earlier calls leave none behind. Each number must belong to a found
// module.
void TPluginRig::Tick(const QList<int> &AModules)
{
    TDevices &devs = Udp->Trx.Devices();
    for (int i = 0; i < devs.Count(); ++i)
        devs.GetItem(i)->setDbChecked(false);
    for (int number : AModules)
        Module(number)->setDbChecked(true);
}

// Flushes first so that waiting entries reach the tap. Entries pile up over the rig's life, so
// earlier lines are returned again.
QStringList TPluginRig::Lines(TeLineType AType)
{
    MainSink.Flush();
    QStringList lines;
    for (const TLogEntry &entry : FMainEntries)
        if (entry.LineType == AType)
            lines << entry.Msg;
    return lines;
}
