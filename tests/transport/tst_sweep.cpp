// The unicast sweep against the module simulator on loopback addresses, and the conflicts the
// registry flags as answers come in: real sockets, the transceiver the window and vanta-cli use.

#include "UdpRig.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uUnicastSweep.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct TSweepRun
{
    std::vector<std::pair<quint64, quint64>> Progress;
    std::vector<TSweepSummary> Finished;
};

void Follow(TUnicastSweep &ASweep, TSweepRun &ARun)
{
    QObject::connect(
        &ASweep, &TUnicastSweep::progress, &ASweep,
        [&ARun](quint64 ADone, quint64 ATotal) { ARun.Progress.emplace_back(ADone, ATotal); });
    QObject::connect(&ASweep, &TUnicastSweep::finished, &ASweep,
                     [&ARun](const TSweepSummary &ASummary) { ARun.Finished.push_back(ASummary); });
}

TAddressTargets Targets(const QString &AsText)
{
    TAddressTargets targets;
    QString why;
    if (!targets.Add(AsText, why))
        qFatal("%s", qPrintable(why));
    return targets;
}

} // namespace

class TstSweep : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsEveryModuleOnceAndTalksToIt();
    void keepsItsPaceAndStops();
    void conflictsAreFlaggedWhereAnswersRegister();
    void oneModuleThroughTwoBindingsIsOneDevice();
    void searchAnswerIsNoReplyToACommand();
};

void TstSweep::findsEveryModuleOnceAndTalksToIt()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY2(sim.start({"--base", "127.61.0.2", "--count", "12", "--port", QString::number(port)}),
             qPrintable(sim.errors()));
    TUdpRig rig(port, 300, 2);
    std::vector<TDevice *> announced;
    rig.Trx.RegisterOnNewDev([&announced](TDevice *ADev) { announced.push_back(ADev); });
    TUnicastSweep sweep(&rig.Trx);
    sweep.setRate(5000);
    sweep.setLinger(std::chrono::milliseconds(500));
    TSweepRun run;
    Follow(sweep, run);
    QString why;
    // Overlapping entries: every address still gets one datagram.
    const TAddressTargets targets = Targets(QStringLiteral("127.61.0.0/26, 127.61.0.10-20"));
    QVERIFY2(sweep.Start(targets, why), qPrintable(why));
    QVERIFY(!sweep.Start(targets, why)); // one at a time
    QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), size_t(1), 10000);

    const TSweepSummary summary = run.Finished.front();
    QCOMPARE(summary.iTotal, 62ull);
    QCOMPARE(summary.iSent, 62ull);
    QCOMPARE(summary.iAnswered, 12);
    QVERIFY(!summary.bStopped);
    QCOMPARE(run.Progress.back(), std::make_pair(62ull, 62ull));
    for (size_t i = 1; i < run.Progress.size(); ++i)
        QVERIFY(run.Progress[i].first > run.Progress[i - 1].first);

    QCOMPARE(rig.Trx.Devices().Count(), 12);
    QCOMPARE(announced.size(), size_t(12));
    QSet<QString> addresses;
    for (TDevice *dev : announced) {
        addresses.insert(dev->DsIp());
        QCOMPARE(dev->Subnet(), QStringLiteral("127.61.0.0/26"));
        QCOMPARE(dev->Conflicts(), TConflicts(ckNone));
        QCOMPARE(dev->BindIP(), QStringLiteral("127.0.0.1"));
    }
    QCOMPARE(addresses.size(), 12);

    // Commands to a swept module go to its address and are answered.
    TDevice *dev = rig.DeviceAt(QStringLiteral("127.61.0.7"));
    QVERIFY(dev != nullptr);
    TQueryOrder *order = rig.QueueQuery(dev, QStringLiteral("MID"), 1);
    rig.Trx.StartQueue(dev);
    QTRY_COMPARE(order->OrderStatus(), osSuccess);
    QCOMPARE(order->Params().sParamsQueried(), QStringLiteral("Vanta-Sim-0006"));
    QVERIFY(sim.stop());
}

void TstSweep::keepsItsPaceAndStops()
{
    TUdpRig rig(FreeUdpPort(), 300, 2);
    TUnicastSweep sweep(&rig.Trx);
    sweep.setRate(0);
    QCOMPARE(sweep.Rate(), TUnicastSweep::CMinRate);
    sweep.setRate(1 << 30);
    QCOMPARE(sweep.Rate(), TUnicastSweep::CMaxRate);

    constexpr int rate = 400;
    sweep.setRate(rate);
    TSweepRun run;
    Follow(sweep, run);
    QString why;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(sweep.Start(Targets(QStringLiteral("127.61.4.0/22")), why), qPrintable(why));
    QTRY_VERIFY(!run.Progress.empty());
    // Never a burst: no more went out than the pace allows for the time gone (plus the first).
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(
        run.Progress.front().first <= quint64(rate * elapsed / 1000 + 10),
        qPrintable(
            QStringLiteral("%1 sent after %2 ms").arg(run.Progress.front().first).arg(elapsed)));
    sweep.Stop();
    QCOMPARE(run.Finished.size(), size_t(1));
    QVERIFY(run.Finished.front().bStopped);
    QVERIFY(!sweep.Running());
    const quint64 sent = sweep.Summary().iSent;
    QVERIFY(sent < 1022);
    QTest::qWait(100);
    QCOMPARE(sweep.Summary().iSent, sent);
    QCOMPARE(run.Finished.size(), size_t(1));
    sweep.Stop(); // nothing runs: no second report
    QCOMPARE(run.Finished.size(), size_t(1));
}

void TstSweep::conflictsAreFlaggedWhereAnswersRegister()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    // 1 plain; 2 reports module 1's address (another MAC on one IP, and a sender that is not
    // the address it reports); 3 carries module 4's MAC (a cloned configuration).
    QVERIFY2(sim.start({"--base", "127.61.8.2", "--count", "4", "--port", QString::number(port),
                        "--module", "2:said-ip=127.61.8.2", "--module", "3:mac=02A5C0000004"}),
             qPrintable(sim.errors()));
    TUdpRig rig(port, 300, 2);
    std::vector<TDevice *> changed;
    rig.Trx.RegisterOnDevChanged([&changed](TDevice *ADev) { changed.push_back(ADev); });
    TUnicastSweep sweep(&rig.Trx);
    sweep.setLinger(std::chrono::milliseconds(500));
    TSweepRun run;
    Follow(sweep, run);
    QString why;
    QVERIFY2(sweep.Start(Targets(QStringLiteral("127.61.8.2-5")), why), qPrintable(why));
    QTRY_COMPARE(run.Finished.size(), size_t(1));
    QCOMPARE(rig.Trx.Devices().Count(), 4);

    TDevice *first = rig.DeviceAt(QStringLiteral("127.61.8.2"));
    TDevice *sameIp = rig.DeviceAt(QStringLiteral("127.61.8.3"));
    TDevice *clone = rig.DeviceAt(QStringLiteral("127.61.8.4"));
    TDevice *original = rig.DeviceAt(QStringLiteral("127.61.8.5"));
    QVERIFY(first && sameIp && clone && original);
    QCOMPARE(first->Conflicts(), TConflicts(ckIp));
    QCOMPARE(sameIp->Conflicts(), TConflicts(ckIp | ckSource));
    QCOMPARE(clone->Conflicts(), TConflicts(ckMac));
    QCOMPARE(original->Conflicts(), TConflicts(ckMac));
    QCOMPARE(ConflictWord(sameIp->Conflicts()), QStringLiteral("ip"));
    QCOMPARE(ConflictWords(sameIp->Conflicts()), (QStringList{"ip", "nat"}));
    // The module flagged by another's answer is told again; the newcomer is announced as new,
    // not as changed.
    // (Which of a pair answered first decides which one is the changed one.)
    QCOMPARE(changed.size(), size_t(2));
    const QSet<TDevice *> told(changed.begin(), changed.end());
    QCOMPARE(told.contains(first) + told.contains(sameIp), 1);
    QCOMPARE(told.contains(clone) + told.contains(original), 1);
    // One warning line per device and kind.
    QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("Address conflict")), 2);
    QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("MAC conflict")), 2);
    QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("answered from 127.61.8.3")), 1);

    // A second sweep hears the same answers again: nothing new, no new warning.
    QVERIFY(sweep.Start(Targets(QStringLiteral("127.61.8.2-5")), why));
    QTRY_COMPARE(run.Finished.size(), size_t(2));
    QCOMPARE(rig.Trx.Devices().Count(), 4);
    QCOMPARE(run.Finished.back().iAnswered, 0);
    QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("Address conflict")), 2);
    QVERIFY(sim.stop());
}

void TstSweep::oneModuleThroughTwoBindingsIsOneDevice()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY2(sim.start({"--base", "127.61.9.2", "--count", "2", "--port", QString::number(port)}),
             qPrintable(sim.errors()));
    // Two local addresses: the broadcast leaves through both and every module answers both.
    TUdpRig rig(port, 300, 2, {QStringLiteral("127.0.0.1"), QStringLiteral("127.61.9.200")});
    int changed = 0;
    rig.Trx.RegisterOnDevChanged([&changed](TDevice *) { ++changed; });
    rig.Trx.Search();
    QTRY_VERIFY(rig.Trx.Devices().Count() == 2 &&
                rig.Trx.Devices().GetItem(0)->Paths().size() == 2 &&
                rig.Trx.Devices().GetItem(1)->Paths().size() == 2);
    QTest::qWait(200);
    QCOMPARE(rig.Trx.Devices().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        TDevice *dev = rig.Trx.Devices().GetItem(i);
        QCOMPARE(dev->Conflicts(), TConflicts(ckPaths));
        // Commands take the path heard first.
        QCOMPARE(dev->BindIP(), dev->Paths().front().IP);
        QVERIFY(dev->Paths().front().IP != dev->Paths().back().IP);
        TQueryOrder *order = rig.QueueQuery(dev, QStringLiteral("VER"), 1);
        rig.Trx.StartQueue(dev);
        QTRY_COMPARE(order->OrderStatus(), osSuccess);
    }
    QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("heard through 2 paths")), 2);
    QCOMPARE(changed, 2); // each module told again once, with its second path
    QVERIFY(sim.stop());
}

void TstSweep::searchAnswerIsNoReplyToACommand()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    // Every answer of the module comes 400 ms late.
    QVERIFY2(sim.start({"--base", "127.61.10.2", "--count", "1", "--port", QString::number(port),
                        "--module", "1:delay=400"}),
             qPrintable(sim.errors()));
    TUdpRig rig(port, 3000, 1);
    rig.Trx.Search();
    QTRY_COMPARE(rig.Trx.Devices().Count(), 1);
    TDevice *dev = rig.Trx.Devices().GetItem(0);
    // A second search, then a read: the search answer arrives while the read waits for its
    // own answer, and must not be taken for it.
    rig.Trx.Search();
    QTest::qWait(100);
    TQueryOrder *order = rig.QueueQuery(dev, QStringLiteral("MID"), 1);
    rig.Trx.StartQueue(dev);
    QTRY_VERIFY_WITH_TIMEOUT(order->OrderStatus() == osSuccess || order->OrderStatus() == osFailure,
                             3000);
    QCOMPARE(order->OrderStatus(), osSuccess);
    QCOMPARE(order->Params().sParamsQueried(), QStringLiteral("Vanta-Sim-0001"));
    QCOMPARE(rig.Trx.Devices().Count(), 1);
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstSweep)
#include "tst_sweep.moc"
