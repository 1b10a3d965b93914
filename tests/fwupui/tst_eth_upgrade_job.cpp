// The Ethernet upgrade of several modules as a window job, against simulated modules in
// namespaces found by a real search: all upgraded at once through one server, each module
// ended by what really happened, and verified only when a later search finds it reporting a
// new version.

#include "FwUpNet.h"
#include "fwup/uFwUpSvr.h"
#include "jobsui/uUpgradeJobRunner.h"
#include "jobsui/uWindowJobs.h"
#include "model/uDevice.h"
#include "tests/support/SkipOrFail.h"
#include "transport/uUdpTrx.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Runs one job over three simulated modules that differ only in their start arguments, so that
// success, a rejected image and an unproven upgrade occur side by side. A search fills the
// transceiver's device list, the list becomes the job's targets, and the job gets its server and
// transceiver through callbacks. After the job's finished signal, its records are compared per
// module address, then the simulator's output and the server's state are checked.
class TstEthUpgradeJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradesTheModulesAndProvesThem()
    {
        TFwUpNet net(3);
        QString error;
        if (!net.Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QTemporaryDir dir;
        const QString file = MakeFirmware(dir.path(), "VNT1", 2048);
        TSimModule upgraded, otherTag, unchanged;
        // The simulators must listen on the port that setISearchPort gets below, or the search
        // finds none of them.
        const QStringList port{QStringLiteral("--port"), QStringLiteral("48899")};
        QVERIFY2(upgraded.Start(net, 1,
                                port + QStringList{QStringLiteral("--upgrade"),
                                                   QStringLiteral("version=V2.0.0")},
                                &error),
                 qPrintable(error));
        QVERIFY2(otherTag.Start(
                     net, 2,
                     port + QStringList{QStringLiteral("--upgrade"), QStringLiteral("wrong-tag")},
                     &error),
                 qPrintable(error));
        QVERIFY2(unchanged.Start(net, 3, port, &error), qPrintable(error));

        TUdpTrx trx;
        trx.setISearchPort(48899);
        trx.Search();
        QTRY_COMPARE_WITH_TIMEOUT(trx.GetDevices().Count(), 3, 10000);
        std::vector<TJobTarget> targets;
        for (int i = 0; i < 3; ++i) {
            // The list may be in any order, so nothing here ties index i to module i + 1; the
            // outcomes are looked up by address instead.
            TDevice *dev = trx.GetDevices().GetItem(i);
            targets.push_back(TJobTarget{dev, JobModuleOf(dev), {}, QString(), QString()});
        }
        // Shared with the callback, so the server can still be queried after the job has finished.
        auto svr = std::make_shared<TFwUpSvr>();
        TUpgradeServices services;
        services.EthServer = [svr] { return svr; };
        // Captures trx by address; trx is declared before the job and so is destroyed after it.
        services.Trx = [&trx] { return &trx; };
        services.iProofWaitS = 5;
        services.iSearchEveryMs = 500;
        TUpgradeJobRunner job(TUpgradeKind::Ethernet, file, targets, services);
        // Connected before Start, so that even an early finish is counted.
        QSignalSpy finished(&job, &TUpgradeJobRunner::finished);
        job.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 90000);

        QMap<QString, QString> outcome;
        // Joins state and reason with a space, as in "failed 2.…" for module 2.
        for (const TJobRecord &r : job.Records())
            outcome.insert(r.Module.sIp, JobStateWord(r.State) + QLatin1Char(' ') + r.sReason);
        QCOMPARE(outcome.value(TFwUpNet::ModuleIp(1)),
                 QStringLiteral("verified upgraded V1.0.0 \u2192 V2.0.0"));
        QVERIFY2(outcome.value(TFwUpNet::ModuleIp(2)).startsWith(QLatin1String("failed 2.")),
                 qPrintable(outcome.value(TFwUpNet::ModuleIp(2))));
        QCOMPARE(outcome.value(TFwUpNet::ModuleIp(3)),
                 QStringLiteral("failed not confirmed: still reports V1.0.0"));
        // Retried because the simulator is a separate process whose output can arrive late; 2048
        // is the size passed to MakeFirmware.
        QTRY_VERIFY(upgraded.Output().contains(QStringLiteral("ok 2048 bytes")));
        // Every module left the server, which then let its ports go.
        QVERIFY(!svr->GetbServerActive());
    }
};

QTEST_MAIN(TstEthUpgradeJob)
#include "tst_eth_upgrade_job.moc"
