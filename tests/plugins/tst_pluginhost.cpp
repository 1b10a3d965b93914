// The host side of the plug-in contract, with the delivered plug-ins, a probe plug-in and files
// in the folder that are no plug-ins: entries and buttons, the subscription around a modal
// window, module texts to the window and the parser, and what a window asks of the host.

#include "PluginRig.h"
#include "base/uGlobals.h"
#include "model/uDevice.h"
#include "plugins/framework/uNotifyManager.h"
#include "plugins/framework/uPluginTexts.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

class TestPluginHost : public QObject
{
    Q_OBJECT
    TPluginRig rig;

    QStringList MenuCaptions()
    {
        QStringList captions;
        for (QAction *item : rig.DevMenu->actions())
            captions << item->text();
        return captions;
    }

private Q_SLOTS:
    void initTestCase()
    {
        GShowStream = true;
        QString error;
        // No download server in this folder: Skylift reports it at its creation.
        QVERIFY2(rig.Install({QStringLiteral("Skylift.so"), QStringLiteral("Linkwell.so")},
                             {QStringLiteral("Probe.so"), QStringLiteral("libNotAPlugin.so")},
                             &error),
                 qPrintable(error));
        QFile junk(rig.Folder() + QStringLiteral("/broken.so"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library at all");
        junk.close();
        QVERIFY2(rig.StartModules(2, {}, &error), qPrintable(error));
        rig.LoadPlugins();
    }

    void foreignLibrariesAreSkippedWithOneHintEach()
    {
        const QStringList hints = rig.Hints();
        for (const QString &file :
             {QStringLiteral("libNotAPlugin.so"), QStringLiteral("broken.so")}) {
            const QStringList about = hints.filter(file);
            QCOMPARE(about.size(), 1);
            QVERIFY2(about.first().contains(QStringLiteral("not a plug-in")),
                     qPrintable(about.first()));
        }
        QCOMPARE(hints.filter(QStringLiteral("Probe.so")).size(), 0);
    }

    void missingDownloadServerIsReported()
    {
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w);
                b && b->text().contains(QStringLiteral("file loss")))
                box = b;
        QVERIFY(box);
        QCOMPARE(box->text(), rig.Folder() + QStringLiteral("/Feedpost file loss"));
        box->close();
    }

    void entriesAfterTheBuiltInOnes()
    {
        // Name order of the files; a window without the action operation gets no entry, one
        // without a caption shows its service name.
        QCOMPARE(MenuCaptions(), (QStringList{QStringLiteral("Read"), QStringLiteral("ProbeMenu"),
                                              QStringLiteral("固件升级")}));
        rig.Host.BuildPluginToolBar();
        rig.Host.BuildPluginToolBar(); // later reads make nothing twice
        // Each plug-in button has its 6 px spacer ahead of it, made once.
        QStringList names;
        for (QAction *a : rig.QuickBar->actions()) {
            QWidget *w = rig.QuickBar->widgetForAction(a);
            names << (a->objectName().isEmpty() && w ? w->objectName() : a->objectName());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("btnPfm_Z"), QStringLiteral("Linkwell_Spacer"),
                                     QStringLiteral("Linkwell"), QStringLiteral("ProbeBtn_Spacer"),
                                     QStringLiteral("ProbeBtn")}));
        auto *linkwell = rig.Window.findChild<QAction *>(QStringLiteral("Linkwell"));
        QVERIFY(linkwell);
        QCOMPARE(linkwell->text(), QStringLiteral("配网"));
        auto *button = qobject_cast<QToolButton *>(rig.QuickBar->widgetForAction(linkwell));
        QVERIFY(button);
        QVERIFY(button->font().bold());
        QCOMPARE(rig.Window.findChild<QAction *>(QStringLiteral("ProbeBtn"))->text(),
                 QStringLiteral("Probe bar"));
    }

    // The host hands its language over; entries and buttons take it at once, and go back to
    // their design texts when the host is gone.
    void captionsFollowTheHostsLanguage()
    {
        rig.Host.BuildPluginToolBar();
        auto *linkwell = rig.Window.findChild<QAction *>(QStringLiteral("Linkwell"));
        QVERIFY(linkwell);
        SetPluginTexts({{QStringLiteral("resCptLinkwell"), QStringLiteral("WLAN-Einrichtung")}});
        rig.Host.RetranslateCaptions();
        QCOMPARE(linkwell->text(), QStringLiteral("WLAN-Einrichtung"));
        QVERIFY2(MenuCaptions().contains(QStringLiteral("Wi-Fi firmware upgrade")),
                 qPrintable(MenuCaptions().join(QLatin1Char('|'))));
        ClearPluginTexts();
        rig.Host.RetranslateCaptions();
        QCOMPARE(linkwell->text(), QStringLiteral("配网"));
        QVERIFY(MenuCaptions().contains(QStringLiteral("固件升级")));
    }

    void toolButtonBeforeAnyMenuDoesNothing()
    {
        QVERIFY(!rig.OpenFromToolBar(QStringLiteral("ProbeBtn"), 0));
        QCOMPARE(NotifyManager().TotalSubscriptions(), 0);
    }

    void pickSubscribesAndCloseUnsubscribes()
    {
        TDevice *dev = rig.Module(2);
        QVERIFY(dev);
        QDialog *window = rig.OpenFromMenu(QStringLiteral("ProbeMenu"), 2);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->property("mac").toString(), dev->DsMac());
        const int hostId = NotifyManager().IdByName(QStringLiteral("Dll2Dev/") + dev->DsMac());
        QCOMPARE(dev->NotifyId(), hostId);
        QVERIFY(NotifyManager().IsSubscribed(hostId, &rig.Host));
        QCOMPARE(
            NotifyManager().SubscriberCount(NotifyManager().IdByName(dev->DsMac() + "/Dev2Dll")),
            1);

        window->reject();
        QCOMPARE(dev->NotifyId(), -1);
        QCOMPARE(NotifyManager().TotalSubscriptions(), 0);
        QVERIFY(!rig.Host.OpenWindow());
    }

    void moduleReplyReachesWindowAndParser()
    {
        TDevice *dev = rig.Module(1);
        QDialog *window = rig.OpenFromToolBar(QStringLiteral("ProbeBtn"), 1);
        QVERIFY(window);
        TQueryOrder *order = rig.Udp->QueueQuery(dev, QStringLiteral("VER"), 1);
        rig.Udp->Trx.StartQueue(dev);
        QTRY_VERIFY(window->property("received")
                        .toStringList()
                        .join(QString())
                        .contains(QStringLiteral("+OK=V1.0.0")));
        QTRY_COMPARE(order->OrderStatus(), osSuccess);
        QCOMPARE(order->Params().sParamsQueried(), QStringLiteral("V1.0.0"));
        window->reject();
    }

    void logAndStrRequests()
    {
        TDevice *dev = rig.Module(1);
        QDialog *window = rig.OpenFromMenu(QStringLiteral("ProbeMenu"), 1);
        QVERIFY(window);
        const QString name = QStringLiteral("Dll2Dev/") + dev->DsMac();
        const int hintsBefore = rig.Hints().size();
        NotifyManager().Send(name,
                             TPluginParams{{QString(), QStringLiteral("Log")},
                                           {QString(), QStringLiteral("plug-in says hello")}});
        QCOMPARE(rig.Hints().mid(hintsBefore), QStringList{QStringLiteral("plug-in says hello")});

        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Other")},
                                                 {QString(), QStringLiteral("AT+ENTM\r\n")}});
        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Str")},
                                                 {QString(), QStringLiteral("AT+MAC\r\n")}});
        QTRY_VERIFY(window->property("received")
                        .toStringList()
                        .join(QString())
                        .contains(QStringLiteral("+OK=") + dev->DsMac()));
        QCOMPARE(rig.TrafficLog().count(QStringLiteral("AT+ENTM")), 0);

        // A station command's key never reaches the log, whichever way it was sent.
        NotifyManager().Send(
            name, TPluginParams{{QString(), QStringLiteral("Str")},
                                {QString(), QStringLiteral("AT+WSTA=Lab,s3cret-key\r\n")}});
        QTRY_VERIFY(rig.TrafficLog().contains(QStringLiteral("AT+WSTA=Lab,******")));
        QVERIFY(!rig.TrafficLog().contains(QStringLiteral("s3cret")));
        window->reject();

        // Without an open window the host listens to no plug-in.
        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Log")},
                                                 {QString(), QStringLiteral("late")}});
        QVERIFY(!rig.Hints().contains(QStringLiteral("late")));
    }
};

QTEST_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
