// The upgrade dialog, offscreen, driven by its object names against a simulated module in a
// namespace: the file chosen through the open dialog, start, the three steps, the progress bar,
// the settings it keeps, and closing it stops the server.

#include "FwUpNet.h"
#include "base/uGlobals.h"
#include "base/uProFun.h"
#include "fwup/uFwUpSvr.h"
#include "fwupui/uDevFwUp.h"
#include "fwupui/uFwUpFileDialog.h"
#include "store/uSettings.h"
#include "tests/support/SkipOrFail.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Each test opens the dialog on a server object that it also holds itself, works the widgets found
// by object name, and then reads labels, settings and server state. Because the test keeps its own
// share of the server, it can still ask after the dialog is gone whether the server was stopped.
// Two tests need only loopback addresses and check that a start is refused; the last one runs a
// whole upgrade against a simulated module in a network namespace.
class TstDevFwUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Start with a file the upgrade cannot use: the reason next to the field, every time, and
    // no port held afterwards.
    void refusedStartShowsWhyNextToTheField_data()
    {
        QTest::addColumn<int>("fileSize"); // -1: none typed; -2: a name that does not exist
        QTest::addColumn<QString>("message");
        QTest::newRow("empty path") << -1 << "Choose the firmware file";
        QTest::newRow("missing file") << -2 << "File not found";
        QTest::newRow("3-byte file") << 3 << "The file has 3 bytes";
    }
    void refusedStartShowsWhyNextToTheField()
    {
        QFETCH(int, fileSize);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path;
        // For -1 neither branch runs and the path stays empty, which is the row for no file
        // chosen.
        if (fileSize == -2)
            path = dir.filePath(QStringLiteral("nope.bin"));
        if (fileSize >= 0) {
            path = dir.filePath(QStringLiteral("fw.bin"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(fileSize, 'V')) == fileSize);
        }
        auto svr = std::make_shared<TFwUpSvr>();
        // QPointer becomes null when the dialog is deleted. The wait after close() relies on that,
        // since deletion may come only when the event loop runs again.
        QPointer<TFrmDevFwUp> dlg = TFrmDevFwUp::Open(nullptr, svr, TFwUpNet::ModuleMac(1),
                                                      TFwUpNet::ModuleIp(1), TFwUpNet::PcIp(1));
        dlg->findChild<QLineEdit *>(QStringLiteral("cxButtonEditFile"))->setText(path);
        auto *label = dlg->findChild<QLabel *>(QStringLiteral("lblFwUpMessage"));
        QVERIFY(label != nullptr);
        for (int press = 0; press < 2; ++press) { // said again on each press
            // Clearing the text first means that the message found after the click was set by this
            // press and not left from the one before.
            label->clear();
            QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cxButtonStartUp")),
                              Qt::LeftButton);
            QVERIFY2(label->text().contains(message), qPrintable(label->text()));
            QVERIFY(label->isVisible());
        }
        // A long message must not stretch the dialog, so its width is checked while the message is
        // showing.
        QCOMPARE(dlg->width(), 580);
        // Checked before the dialog closes, so that closing cannot be what stopped the server.
        QVERIFY(!svr->GetbServerActive());
        dlg->close();
        QTRY_VERIFY(dlg.isNull());
    }

    // A module behind a router: said when the dialog opens and again at Start, which starts
    // nothing (its BOOTP broadcast would never reach us); a module on our segment has no note.
    void moduleBehindRouterIsToldBeforeStart()
    {
        QTemporaryDir dir;
        // The firmware file is a usable one, so the refusal below comes from the module's address
        // and not from the file.
        const QString file = MakeFirmware(dir.path(), "VNT1", 64);
        auto svr = std::make_shared<TFwUpSvr>();
        QPointer<TFrmDevFwUp> dlg =
            TFrmDevFwUp::Open(nullptr, svr, QStringLiteral("02A5C0000001"),
                              QStringLiteral("10.99.0.5"), QStringLiteral("127.0.0.1"));
        auto *label = dlg->findChild<QLabel *>(QStringLiteral("lblFwUpMessage"));
        QVERIFY(label->isVisible());
        QVERIFY2(label->text().contains(QStringLiteral("10.99.0.5")) &&
                     label->text().contains(QStringLiteral("another network")),
                 qPrintable(label->text()));
        dlg->findChild<QLineEdit *>(QStringLiteral("cxButtonEditFile"))->setText(file);
        // The note from opening is wiped, so the text found after the click must come from Start.
        label->clear();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cxButtonStartUp")),
                          Qt::LeftButton);
        QVERIFY2(label->text().contains(QStringLiteral("another network")),
                 qPrintable(label->text()));
        QVERIFY(!svr->GetbServerActive());
        // Typing an address on our segment takes the note away.
        auto *ip = dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevIp"));
        ip->selectAll();
        QTest::keyClicks(ip, QStringLiteral("127.0.0.9"));
        QVERIFY(label->isHidden());
        dlg->close();
        QTRY_VERIFY(dlg.isNull());
    }

    void upgradesFromTheDialog()
    {
        // Declared first, so it is destroyed last and the namespace outlives the simulated module
        // and the dialog that use it.
        TFwUpNet net(1);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        const QString file = MakeFirmware(dir.path(), "VNT1", 1500);
        TSimModule sim;
        QVERIFY2(sim.Start(net, 1, {}, &error), qPrintable(error));

        auto svr = std::make_shared<TFwUpSvr>();
        QStringList ips;
        // The list is read after the namespace is made, so that it holds the PC's new address. The
        // dialog receives that address's index in the list, which would be -1 if it were absent.
        GetLocalIpList(ips);
        // The flag works in reverse: false means that the MAC is checked, and the box for not
        // checking it must show unticked below. It is set before the dialog opens, so the dialog
        // starts from it.
        GIniFwUp.setFwUpChkMac(false); // verify the MAC
        // The MAC is passed in lower case on purpose: the field, and later the saved setting, must
        // show it in the spelling ModuleMac gives.
        QPointer<TFrmDevFwUp> dlg =
            TFrmDevFwUp::Open(nullptr, svr, TFwUpNet::ModuleMac(1).toLower(), TFwUpNet::ModuleIp(1),
                              TFwUpNet::PcIp(1), int(ips.indexOf(TFwUpNet::PcIp(1))));
        QVERIFY(dlg->isVisible());
        auto *mac = dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevMac"));
        auto *start = dlg->findChild<QPushButton *>(QStringLiteral("cxButtonStartUp"));
        auto *bar = dlg->findChild<QProgressBar *>(QStringLiteral("ProgressBarFwUp"));
        auto *step3 = dlg->findChild<QToolButton *>(QStringLiteral("RzPathBar1Item2"));
        QVERIFY(mac && start && bar && step3);
        QCOMPARE(mac->text(), TFwUpNet::ModuleMac(1));
        QVERIFY(!dlg->findChild<QCheckBox *>(QStringLiteral("cxCheckBoxNoChkMac"))->isChecked());

        // This function takes the place of the file dialog, which would otherwise wait for a user.
        // It returns the file only if the filter offers *.bin; otherwise the empty result makes
        // the path check below fail.
        SetFwUpOpenFileFn([file](QWidget *, const QString &, const QString &AsFilter) {
            return AsFilter.contains(QLatin1String("*.bin")) ? file : QString();
        });
        QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("cxButtonEditFileEllipsis")),
                          Qt::LeftButton);
        // The replacement is global, so it is removed as soon as the click has used it.
        SetFwUpOpenFileFn({});
        QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxButtonEditFile"))->text(), file);

        QTest::mouseClick(start, Qt::LeftButton);
        // Read right after the click, while the upgrade is still running: the button must be off
        // at once so that a second start cannot overlap the first. It is on again when step 3
        // reports success.
        QVERIFY(!start->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(step3->text(), QStringLiteral("3. Transfer the file(success)"),
                                  30000);
        QVERIFY(start->isEnabled());
        QCOMPARE(dlg->findChild<QToolButton *>(QStringLiteral("RzPathBar1Item0"))->text(),
                 QStringLiteral("1. Enter upgrade state(success)"));
        // The notes of all three steps fit the dialog's own width.
        QCOMPARE(dlg->width(), 580);
        QCOMPARE(step3->toolTip(), step3->text());
        QVERIFY(dlg->findChild<QLabel *>(QStringLiteral("lblFwUpMessage"))->isHidden());
        QCOMPARE(bar->maximum(), 3);
        QCOMPARE(bar->value(), 3);
        // The module's output can arrive later than the dialog's success note, so it is waited
        // for. Its 1500 bytes match the size of the firmware made above.
        QTRY_VERIFY(sim.Output().contains(QStringLiteral("ok 1500 bytes")));
        QCOMPARE(GIniFwUp.FwUpDevMac(), TFwUpNet::ModuleMac(1));
        QCOMPARE(GIniFwUp.FwUpDevIp(), TFwUpNet::ModuleIp(1));
        QCOMPARE(GIniFwUp.FwUpLoIp(), TFwUpNet::PcIp(1));
        QCOMPARE(GIniFwUp.FwUpPath(), file);

        // The server keeps running after a successful transfer; it is closing the dialog that
        // stops it.
        QVERIFY(svr->GetbServerActive());
        dlg->close();
        QTRY_VERIFY(dlg.isNull());
        QVERIFY(!svr->GetbServerActive());
    }
};

// Widgets need a QApplication, which this macro creates when the widgets module is in use.
QTEST_MAIN(TstDevFwUp)
#include "tst_devfwup.moc"
