// vanta-cli eth-upgrade all: two simulated modules found by the search and upgraded at once,
// each followed by its own workflow; the JSON results and the exit status.

#include "FwUpNet.h"
#include "tests/support/SkipOrFail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TstCliEthUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradesAllModules_data()
    {
        QTest::addColumn<QStringList>("secondBehaviour");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("secondFailedStep");
        QTest::newRow("both upgraded") << QStringList{} << 0 << 0;
        QTest::newRow("second has another firmware")
            << QStringList{QStringLiteral("--upgrade"), QStringLiteral("wrong-tag")} << 1 << 2;
    }
    void upgradesAllModules()
    {
        QFETCH(QStringList, secondBehaviour);
        QFETCH(int, exitCode);
        QFETCH(int, secondFailedStep);
        TFwUpNet net(2);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        const QString file = MakeFirmware(dir.path(), "VNT1", 2048);
        TSimModule sim1, sim2;
        QVERIFY2(sim1.Start(net, 1, {}, &error), qPrintable(error));
        QVERIFY2(sim2.Start(net, 2, secondBehaviour, &error), qPrintable(error));

        // Started from this process, the command line runs in the PC's namespace too.
        TChildProcess cli;
        const int code =
            cli.Run(BinPath(QStringLiteral("vanta-cli")),
                    {QStringLiteral("eth-upgrade"), QStringLiteral("all"), file,
                     QStringLiteral("--json"), QStringLiteral("--wait"), QStringLiteral("1500")},
                    90000);
        const QByteArray out = cli.Stdout();
        const QString err = QString::fromUtf8(cli.Stderr());
        QCOMPARE(code, exitCode);

        const QJsonArray results =
            QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray();
        QCOMPARE(results.size(), 2);
        for (const QJsonValue &r : results) {
            const bool second = r[QStringLiteral("ip")].toString() == TFwUpNet::ModuleIp(2);
            const int failed = second ? secondFailedStep : 0;
            QCOMPARE(r[QStringLiteral("failedStep")].toInt(), failed);
            QCOMPARE(r[QStringLiteral("ok")].toBool(), failed == 0);
            if (failed == 0)
                QCOMPARE(r[QStringLiteral("blocksAcked")].toInt(), 5);
        }
        // Progress per module on stderr.
        QVERIFY2(err.contains(QStringLiteral("%1 %2: 5/5 blocks")
                                  .arg(TFwUpNet::ModuleIp(1), TFwUpNet::ModuleMac(1))),
                 qPrintable(err));
        QTRY_VERIFY(sim1.Output().contains(QStringLiteral("ok 2048 bytes")));
    }
};

QTEST_GUILESS_MAIN(TstCliEthUpgrade)
#include "tst_cli_eth_upgrade.moc"
