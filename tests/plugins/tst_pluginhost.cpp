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

// Loads a folder of good, foreign and badly protected libraries once, then checks what the host
// reported, which entries and buttons it made, and how it passes texts between a module and an
// open plug-in window. Qt Test runs the slots in the order they are declared: the first ones read
// what loading left behind, the later ones open windows on the same rig. The log is shared, so
// where a number of lines matters later on, only those added since a noted size are compared. Two
// named channels carry the traffic, "Dll2Dev/" plus the MAC towards the host and the MAC plus
// "/Dev2Dll" towards the window.
class TestPluginHost : public QObject
{
    Q_OBJECT
    TPluginRig rig;

    // Holds the host's built-in entries too, in the order the menu shows them.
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
                             {QStringLiteral("Probe.so"), QStringLiteral("libNotAPlugin.so"),
                              QStringLiteral("WrongRoot.so")},
                             &error),
                 qPrintable(error));
        const auto owner = QFile::ReadOwner | QFile::WriteOwner;
        // Two files that cannot be loaded, differing in their rights: the first may be written by
        // group and others and must draw a warning, the second may only be read by the group and
        // must not.
        for (const auto &[name, rights] :
             {std::pair{QStringLiteral("broken.so"), owner | QFile::WriteGroup | QFile::WriteOther},
              std::pair{QStringLiteral("quiet.so"), owner | QFile::ReadGroup}}) {
            QFile junk(rig.Folder() + QLatin1Char('/') + name);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a library at all");
            junk.close();
            QVERIFY(junk.setPermissions(rights));
        }
        // The folder is writable by its group but not by everyone, so the warning has to name the
        // group. The owner keeps the execute right, without which the files inside could not be
        // reached. All rights are set before LoadPlugins, whose warnings are tested later.
        QVERIFY(QFile::setPermissions(rig.Folder(), owner | QFile::ExeOwner | QFile::ReadGroup |
                                                        QFile::WriteGroup | QFile::ExeGroup));
        QVERIFY2(rig.StartModules(2, {}, &error), qPrintable(error));
        rig.LoadPlugins();
    }

    void foreignLibrariesAreSkippedWithOneHintEach()
    {
        const QStringList hints = rig.Hints();
        for (const QString &file : {QStringLiteral("libNotAPlugin.so"), QStringLiteral("broken.so"),
                                    QStringLiteral("quiet.so")}) {
            // The filter picks the hints that contain the file name, so a second hint about the
            // same file would fail the test.
            const QStringList about = hints.filter(file);
            QCOMPARE(about.size(), 1);
            QVERIFY2(about.first().contains(QStringLiteral("not a plug-in")),
                     qPrintable(about.first()));
        }
        // A plug-in that loads properly leaves no hint at all.
        QCOMPARE(hints.filter(QStringLiteral("Probe.so")).size(), 0);
    }

    // Its code ran, so a refused plug-in is no mere stray file; and code that others may
    // replace would run inside the program.
    void rejectedCodeAndUnsafeRightsAreWarnedAbout()
    {
        const QStringList warnings = rig.Lines(ltWarn);
        // Comparing the filtered lines with a list of one demands exactly one such warning, with
        // nothing before or after the expected text.
        QCOMPARE(warnings.filter(QStringLiteral("Plug-in WrongRoot.so loaded but rejected: its "
                                                "root object offers no Vanta plug-in interface")),
                 QStringList{QStringLiteral("Plug-in WrongRoot.so loaded but rejected: its root "
                                            "object offers no Vanta plug-in interface")});
        // The refusal is logged as a warning and must not appear a second time as a hint.
        QCOMPARE(rig.Hints().filter(QStringLiteral("WrongRoot.so")).size(), 0);
        const QStringList unsafe = warnings.filter(QStringLiteral("may be changed by other users"));
        // The file is writable by its group and by others; the message names only the wider
        // circle, everyone.
        QCOMPARE(unsafe
                     .filter(QStringLiteral("/broken.so may be changed by other users "
                                            "(writable by everyone)"))
                     .size(),
                 1);
        // The folder is reported with a slash at its end and apart from the files in it.
        QCOMPARE(unsafe
                     .filter(QStringLiteral("Plug-in folder ")
                                 .append(rig.Folder())
                                 .append(QStringLiteral("/ may be changed by other users "
                                                        "(writable by its group)")))
                     .size(),
                 1);
        // A right to read does not let others change the file, so it gives no warning.
        QCOMPARE(unsafe.filter(QStringLiteral("quiet.so")).size(), 0);
    }

    void missingDownloadServerIsReported()
    {
        QMessageBox *box = nullptr;
        // The box stands open without blocking and is not handed to the test, so it is looked up
        // by its text among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w);
                b && b->text().contains(QStringLiteral("file loss")))
                box = b;
        QVERIFY(box);
        QCOMPARE(box->text(), rig.Folder() + QStringLiteral("/Feedpost file loss"));
        // Closed here so that it does not stay open beside the windows of the later tests.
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
            // An action without a name of its own is listed under the name of the widget it
            // carries, so both kinds of tool bar entry can be compared by name.
            names << (a->objectName().isEmpty() && w ? w->objectName() : a->objectName());
        }
        // The built-in button stays first, and after two builds each plug-in button and its spacer
        // are there once, Linkwell.so ahead of Probe.so. Skylift has a menu entry but no button.
        QCOMPARE(names, (QStringList{QStringLiteral("btnPfm_Z"), QStringLiteral("Linkwell_Spacer"),
                                     QStringLiteral("Linkwell"), QStringLiteral("ProbeBtn_Spacer"),
                                     QStringLiteral("ProbeBtn")}));
        // The action's object name is the service name, which stays the same in every language;
        // only the text is translated.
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
        // Makes the button when this test is run alone; after the test before it, this changes
        // nothing.
        rig.Host.BuildPluginToolBar();
        auto *linkwell = rig.Window.findChild<QAction *>(QStringLiteral("Linkwell"));
        QVERIFY(linkwell);
        // The table holds a text for one caption only. The upgrade entry, for which it has none,
        // is expected in English and not in its Chinese design text.
        SetPluginTexts({{QStringLiteral("resCptLinkwell"), QStringLiteral("WLAN-Einrichtung")}});
        rig.Host.RetranslateCaptions();
        QCOMPARE(linkwell->text(), QStringLiteral("WLAN-Einrichtung"));
        QVERIFY2(MenuCaptions().contains(QStringLiteral("Wi-Fi firmware upgrade")),
                 qPrintable(MenuCaptions().join(QLatin1Char('|'))));
        // Emptying the table brings the design texts back once the captions are written again, and
        // leaves the later tests with the texts they started with.
        ClearPluginTexts();
        rig.Host.RetranslateCaptions();
        QCOMPARE(linkwell->text(), QStringLiteral("配网"));
        QVERIFY(MenuCaptions().contains(QStringLiteral("固件升级")));
    }

    // The rows set the module shown against the ones ticked. A shown module wins, as with 1 shown
    // and 2 ticked, where the window opens for 1. With none shown exactly one tick is needed; none
    // or two give a warning and no window.
    void toolButtonTakesTheShownOrTheOneTickedModule_data()
    {
        QTest::addColumn<int>("shown"); // 0: no module's parameters shown
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("expected"); // 0: no window, a warning instead
        QTest::addColumn<QString>("warning");
        // The module whose menu was opened last (module 2 here) is never taken.
        QTest::newRow("nothing shown or ticked")
            << 0 << QList<int>{} << 0 << QStringLiteral("Probe bar: read the module");
        QTest::newRow("one ticked") << 0 << QList<int>{1} << 1 << QString();
        QTest::newRow("the shown one before the ticked one")
            << 1 << QList<int>{2} << 1 << QString();
        QTest::newRow("two ticked")
            << 0 << QList<int>{1, 2} << 0 << QStringLiteral("Probe bar: 2 modules are ticked");
    }
    void toolButtonTakesTheShownOrTheOneTickedModule()
    {
        QFETCH(int, shown);
        QFETCH(QList<int>, ticked);
        QFETCH(int, expected);
        QFETCH(QString, warning);
        // A decoy: no row expects module 2, so a host that fell back on the menu's module would be
        // found out.
        rig.sMenuMac = TPluginRig::MacOf(2);
        rig.Tick(ticked);
        const qsizetype warningsBefore = rig.Lines(ltWarn).size();
        QDialog *window = rig.OpenFromToolBar(QStringLiteral("ProbeBtn"), shown);
        // Cleared before the first check, because a failing check leaves the function at once and
        // the ticks would stay for the next row.
        rig.Tick({});
        const QStringList warnings = rig.Lines(ltWarn).mid(warningsBefore);
        if (expected == 0) {
            QVERIFY(!window);
            QCOMPARE(warnings.size(), 1);
            // Only the start is compared, which names the button and the reason; the wording after
            // it is free.
            QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
            // A refused click must leave no subscription behind, since no window is there to end
            // it.
            QCOMPARE(NotifyManager().TotalSubscriptions(), 0);
            return;
        }
        QVERIFY(window);
        QCOMPARE(window->property("mac").toString(), TPluginRig::MacOf(expected));
        QCOMPARE(warnings, QStringList());
        window->reject();
    }

    // Opening subscribes the host to the module's "Dll2Dev/" name and the window to its "/Dev2Dll"
    // name, and the device keeps the host's id meanwhile. Closing undoes all three.
    void pickSubscribesAndCloseUnsubscribes()
    {
        TDevice *dev = rig.Module(2);
        QVERIFY(dev);
        QDialog *window = rig.OpenFromMenu(QStringLiteral("ProbeMenu"), 2);
        QVERIFY(window);
        // The window is modal for the user, yet opening it returns to the caller; otherwise the
        // test could not go on from here.
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->property("mac").toString(), dev->DsMac());
        const int hostId = NotifyManager().IdByName(QStringLiteral("Dll2Dev/") + dev->DsMac());
        // The device carries the id for as long as the window is open; -1 stands for no window.
        QCOMPARE(dev->NotifyId(), hostId);
        QVERIFY(NotifyManager().IsSubscribed(hostId, &rig.Host));
        QCOMPARE(
            NotifyManager().SubscriberCount(NotifyManager().IdByName(dev->DsMac() + "/Dev2Dll")),
            1);

        window->reject();
        // Checked without waiting: everything must be undone by the time reject returns.
        QCOMPARE(dev->NotifyId(), -1);
        QCOMPARE(NotifyManager().TotalSubscriptions(), 0);
        QVERIFY(!rig.Host.OpenWindow());
    }

    void moduleReplyReachesWindowAndParser()
    {
        TDevice *dev = rig.Module(1);
        QDialog *window = rig.OpenFromToolBar(QStringLiteral("ProbeBtn"), 1);
        QVERIFY(window);
        // One reply has to serve two receivers: the window gets the raw text while the parser
        // completes this order. Neither may take it from the other.
        TQueryOrder *order = rig.Udp->QueueQuery(dev, QStringLiteral("VER"), 1);
        rig.Udp->Trx.StartQueue(dev);
        // The received texts are joined before the search, as a reply may come in several pieces.
        QTRY_VERIFY(window->property("received")
                        .toStringList()
                        .join(QString())
                        .contains(QStringLiteral("+OK=V1.0.0")));
        QTRY_COMPARE(order->OrderStatus(), osSuccess);
        // The window sees "+OK=V1.0.0", the order only the value, "V1.0.0".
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
        // The values have no names and count by position: the kind of request, the text, and for a
        // log line an optional outcome as the third.
        NotifyManager().Send(name,
                             TPluginParams{{QString(), QStringLiteral("Log")},
                                           {QString(), QStringLiteral("plug-in says hello")}});
        // The line must be there as soon as Send returns, once and unchanged.
        QCOMPARE(rig.Hints().mid(hintsBefore), QStringList{QStringLiteral("plug-in says hello")});
        // An outcome named with the line gives it the colour of a success or a failure.
        for (const auto &[outcome, type] :
             {std::pair{QStringLiteral("Ok"), ltOk}, std::pair{QStringLiteral("Fail"), ltWarn}}) {
            const QString text = QStringLiteral("outcome ") + outcome;
            NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Log")},
                                                     {QString(), text},
                                                     {QString(), outcome}});
            QVERIFY2(rig.Lines(type).contains(text), qPrintable(text));
            // With an outcome the line goes under that type only and is not logged a second time
            // as a hint.
            QVERIFY(!rig.Hints().contains(text));
        }

        // A kind the host does not know must send nothing. It goes out ahead of the valid request,
        // so by the time that one is answered a wrongly forwarded command would already stand in
        // the log.
        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Other")},
                                                 {QString(), QStringLiteral("AT+ENTM\r\n")}});
        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Str")},
                                                 {QString(), QStringLiteral("AT+MAC\r\n")}});
        QTRY_VERIFY(window->property("received")
                        .toStringList()
                        .join(QString())
                        .contains(QStringLiteral("+OK=") + dev->DsMac()));
        // Checked only after the MAC answer has arrived, which shows that the channel was working.
        QCOMPARE(rig.TrafficLog().count(QStringLiteral("AT+ENTM")), 0);

        // A station command's key never reaches the log, whichever way it was sent.
        NotifyManager().Send(
            name, TPluginParams{{QString(), QStringLiteral("Str")},
                                {QString(), QStringLiteral("AT+WSTA=Lab,s3cret-key\r\n")}});
        // Waiting for the masked line first proves that the command was logged; only then does the
        // missing key mean anything.
        QTRY_VERIFY(rig.TrafficLog().contains(QStringLiteral("AT+WSTA=Lab,******")));
        QVERIFY(!rig.TrafficLog().contains(QStringLiteral("s3cret")));
        window->reject();

        // Without an open window the host listens to no plug-in.
        NotifyManager().Send(name, TPluginParams{{QString(), QStringLiteral("Log")},
                                                 {QString(), QStringLiteral("late")}});
        // No wait is needed, because a log request takes effect within Send, as the first one in
        // this test shows.
        QVERIFY(!rig.Hints().contains(QStringLiteral("late")));
    }
};

// Brings up a QApplication, without which no widget can be created.
QTEST_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
