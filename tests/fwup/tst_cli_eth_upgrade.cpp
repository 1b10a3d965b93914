// vanta-cli eth-upgrade all: two simulated modules found by the search and upgraded at once,
// each followed by its own workflow; the JSON results and the exit status.

#include "FwUpNet.h"
#include "tests/support/SkipOrFail.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// The simulated modules' own search port, named on the command line so that a "Cfg.ini" left
// beside vanta-cli by another run cannot send the search elsewhere.
static const QString CSimPortArg = QStringLiteral("--port");
static const QString CSimPort = QStringLiteral("48899");

// Runs the real vanta-cli as a child process and judges it from outside: exit status, JSON on
// stdout, messages on stderr and what modsim printed. Each test declares its network before the
// child processes; locals are destroyed in reverse order, so the process objects go before the
// namespaces they run in.
class TstCliEthUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradesAllModules_data()
    {
        // The columns describe the second module only, as the first one is upgraded in each row.
        // secondDetail is the beginning of the expected text, not the whole of it.
        QTest::addColumn<QStringList>("secondBehaviour");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("secondFailedStep");
        QTest::addColumn<QString>("secondStatus");
        QTest::addColumn<QString>("secondDetail");
        QTest::newRow("both upgraded")
            << QStringList{QStringLiteral("--upgrade"), QStringLiteral("version=V2.0.0")} << 0 << 0
            << "ok"
            << "upgraded V1.0.0 \u2192 V2.0.0";
        // One failing module is enough for exit status 1, although the other one is upgraded.
        // Steps count from one here, so 2 is the check of the upgrade info.
        QTest::newRow("second has another firmware")
            << QStringList{QStringLiteral("--upgrade"), QStringLiteral("wrong-tag")} << 1 << 2
            << "failed"
            << "";
        // The transfer went well, but the module still runs its old firmware.
        QTest::newRow("second not confirmed") << QStringList{} << 1 << 0 << "failed"
                                              << "not confirmed: still reports V1.0.0";
    }
    void upgradesAllModules()
    {
        QFETCH(QStringList, secondBehaviour);
        QFETCH(int, exitCode);
        QFETCH(int, secondFailedStep);
        QFETCH(QString, secondStatus);
        QFETCH(QString, secondDetail);
        TFwUpNet net(2);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        const QString file = MakeFirmware(dir.path(), "VNT1", 2048);
        TSimModule sim1, sim2;
        QVERIFY2(sim1.Start(net, 1, {QStringLiteral("--upgrade"), QStringLiteral("version=V2.0.0")},
                            &error),
                 qPrintable(error));
        // Both modules have to be ready before the command line searches; one that came up later
        // could be missed, and the count of results would be wrong.
        QVERIFY2(sim2.Start(net, 2, secondBehaviour, &error), qPrintable(error));

        // Started from this process, the command line runs in the PC's namespace too.
        TChildProcess cli;
        const int code =
            cli.Run(BinPath(QStringLiteral("vanta-cli")),
                    {CSimPortArg, CSimPort, QStringLiteral("eth-upgrade"), QStringLiteral("all"), file,
                     QStringLiteral("--json"), QStringLiteral("--wait"), QStringLiteral("1500"),
                     QStringLiteral("--proof-wait"), QStringLiteral("5")},
                    90000);
        const QByteArray out = cli.Stdout();
        const QString err = QString::fromUtf8(cli.Stderr());
        // Checked ahead of the JSON and with stderr as the message, so that a run that broke off
        // early shows its reason instead of a bare count mismatch.
        QVERIFY2(code == exitCode, qPrintable(QStringLiteral("exit %1\n").arg(code) + err));

        // Output that is not JSON ends up as an empty array here, so it is the size check that
        // catches it.
        const QJsonArray results =
            QJsonDocument::fromJson(out).object().value(QStringLiteral("results")).toArray();
        QCOMPARE(results.size(), 2);
        for (const QJsonValue &r : results) {
            // The module is recognised by its address, as the order of the results is not
            // something to rely on.
            const bool second = r["module"]["ip"].toString() == TFwUpNet::ModuleIp(2);
            const int failed = second ? secondFailedStep : 0;
            QCOMPARE(r[QStringLiteral("failedStep")].toInt(), failed);
            QCOMPARE(r["status"].toString(), second ? secondStatus : QStringLiteral("ok"));
            const QString detail = r["detail"].toString();
            QVERIFY2(detail.startsWith(second ? secondDetail
                                              : QStringLiteral("upgraded V1.0.0 \u2192 V2.0.0")),
                     qPrintable(detail));
            // 2048 bytes fill four blocks of 512, and TFTP ends a transfer with a shorter block,
            // here an empty fifth one. The unconfirmed module is held to this as well: its
            // failedStep is 0 although its status is "failed".
            if (failed == 0)
                QCOMPARE(r[QStringLiteral("blocksAcked")].toInt(), 5);
        }
        // Progress per module on stderr.
        QVERIFY2(err.contains(QStringLiteral("%1 %2: 5/5 blocks")
                                  .arg(TFwUpNet::ModuleIp(1), TFwUpNet::ModuleMac(1))),
                 qPrintable(err));
        // The module's output comes through a pipe of its own and may arrive after the command
        // line has ended, hence the retry.
        QTRY_VERIFY(sim1.Output().contains(QStringLiteral("ok 2048 bytes")));
    }

    // The upgrade-mode datagram leaves from the local address that heard the module, also when
    // --bind names only some of the local addresses.
    void bindPicksTheSource_data()
    {
        QTest::addColumn<QString>("bind");
        QTest::newRow("one address") << TFwUpNet::PcIp(2);
        QTest::newRow("two addresses") << TFwUpNet::PcIp(2) + ',' + TFwUpNet::PcIp(1);
    }
    void bindPicksTheSource()
    {
        QFETCH(QString, bind);
        // Two links for a single module, so that there is a wrong local address to pick.
        TFwUpNet net(2);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        const QString file = MakeFirmware(dir.path(), "VNT1", 600);
        TSimModule sim;
        QVERIFY2(sim.Start(net, 2,
                           {QStringLiteral("--verbose"), QStringLiteral("--upgrade"),
                            QStringLiteral("version=V2.0.0")},
                           &error),
                 qPrintable(error));
        TChildProcess cli;
        const int code = cli.Run(BinPath(QStringLiteral("vanta-cli")),
                                 {CSimPortArg, CSimPort, QStringLiteral("--bind"), bind,
                                  QStringLiteral("eth-upgrade"),
                                  TFwUpNet::ModuleIp(2), file},
                                 60000);
        // The sender is read from what modsim reports, so the address is checked where the
        // datagram arrived.
        const QString datagram =
            QStringLiteral("upgrade-mode datagram of 30 bytes from %1").arg(TFwUpNet::PcIp(2));
        // Comes before the exit status, so that a wrong source address is reported as such and not
        // just as a failed run.
        QTRY_VERIFY2((sim.Output() + sim.Errors()).contains(datagram),
                     qPrintable(sim.Output() + sim.Errors() + QString::fromUtf8(cli.Stderr())));
        QVERIFY2(code == 0, qPrintable(QString::fromUtf8(cli.Stderr())));
    }

    // Without the right to bind ports below 1024 the command line says why, every time, names
    // itself and suggests the capability before root.
    void refusedPortSaysHowToAllowIt()
    {
        if (!HasProgram(QStringLiteral("setpriv")))
            VANTA_SKIP_OR_FAIL("setpriv (util-linux) is needed to run as an ordinary user");
        TFwUpNet net(1);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone. The command line runs as another
        // user below and needs read and search rights to reach the firmware file.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        const QString file = MakeFirmware(dir.path(), "VNT1", 100);
        TSimModule sim;
        QVERIFY2(sim.Start(net, 1, {}, &error), qPrintable(error));
        TChildProcess cli;
        // setpriv inherits the PC's namespace from this process and gives up root only then, so
        // the command line meets the right network but lacks the right to bind port 9.
        const int code =
            cli.Run(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), BinPath(QStringLiteral("vanta-cli")),
                     QStringLiteral("eth-upgrade"), TFwUpNet::ModuleIp(1), file},
                    30000);
        const QString err = QString::fromUtf8(cli.Stderr());
        QCOMPARE(code, 1);
        // The position is kept because the order of the two suggestions is tested. indexOf() gives
        // -1 for a missing text, so setcap >= 0 is needed as well: without it, a message that
        // names root alone would pass.
        const int setcap = err.indexOf(QStringLiteral("setcap cap_net_bind_service=+ep ") +
                                       BinPath(QStringLiteral("vanta-cli")));
        QVERIFY2(err.contains(QStringLiteral("UDP port 9 is reserved")) &&
                     err.contains(QStringLiteral("allow vanta-cli")) && setcap >= 0 &&
                     err.indexOf(QStringLiteral("root")) > setcap,
                 qPrintable(err));
        // The reason goes to stderr, while stdout still has to carry a result for the module.
        QVERIFY2(QString::fromUtf8(cli.Stdout()).contains(QStringLiteral("NOT STARTED")),
                 cli.Stdout().constData());
    }
};

QTEST_GUILESS_MAIN(TstCliEthUpgrade)
#include "tst_cli_eth_upgrade.moc"
