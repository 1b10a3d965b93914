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
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class TstDevFwUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradesFromTheDialog()
    {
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
        GetLocalIpList(ips);
        GIniFwUp.setFwUpChkMac(false); // verify the MAC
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

        SetFwUpOpenFileFn([file](QWidget *, const QString &, const QString &AsFilter) {
            return AsFilter.contains(QLatin1String("*.bin")) ? file : QString();
        });
        QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("cxButtonEditFileEllipsis")),
                          Qt::LeftButton);
        SetFwUpOpenFileFn({});
        QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxButtonEditFile"))->text(), file);

        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(!start->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(step3->text(), QStringLiteral("3. Transfer the file(success)"),
                                  30000);
        QVERIFY(start->isEnabled());
        QCOMPARE(dlg->findChild<QToolButton *>(QStringLiteral("RzPathBar1Item0"))->text(),
                 QStringLiteral("1. Enter upgrade state(success)"));
        QCOMPARE(bar->maximum(), 3);
        QCOMPARE(bar->value(), 3);
        QTRY_VERIFY(sim.Output().contains(QStringLiteral("ok 1500 bytes")));
        QCOMPARE(GIniFwUp.FwUpDevMac(), TFwUpNet::ModuleMac(1));
        QCOMPARE(GIniFwUp.FwUpDevIp(), TFwUpNet::ModuleIp(1));
        QCOMPARE(GIniFwUp.FwUpLoIp(), TFwUpNet::PcIp(1));
        QCOMPARE(GIniFwUp.FwUpPath(), file);

        QVERIFY(svr->GetbServerActive());
        dlg->close();
        QTRY_VERIFY(dlg.isNull());
        QVERIFY(!svr->GetbServerActive());
    }
};

QTEST_MAIN(TstDevFwUp)
#include "tst_devfwup.moc"
