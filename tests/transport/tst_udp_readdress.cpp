// Modules re-addressed between two searches without clearing the list, as in commissioning
// (modules ship with one default address): the first row is kept but stale, no conflict is
// raised by it, a write to the module now at the address is decided by that module's answer,
// and a write to the stale row never lands on the module that took its address. Real sockets
// on loopback against the simulator.

#include "UdpRig.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QtTest>

namespace {

const QString kOld = QStringLiteral("127.0.0.2");
const QString kMacFirst = QStringLiteral("02A5C00A0001");

// Searches once and ends the round when AiCount modules are listed.
bool SearchRound(TUdpRig &ARig, int AiCount)
{
    ARig.Trx.Search();
    const bool all = QTest::qWaitFor([&] { return ARig.Trx.Devices().Count() == AiCount; }, 5000);
    ARig.Trx.EndSearchRound();
    return all;
}

TSaveOrder *RunSave(TUdpRig &ARig, TDevice *ADev, const QString &AsValue)
{
    TSaveOrder *save = ADev->Orders().AddSave(QStringLiteral("MID"), AsValue);
    save->setOrderStatus(osUnExecuted);
    ARig.Trx.Enqueue(ADev, save);
    ARig.Trx.StartQueue(ADev);
    const bool decided = QTest::qWaitFor(
        [save] {
            return save->OrderStatus() != osUnExecuted && save->OrderStatus() != osWaitResult;
        },
        5000);
    return decided ? save : nullptr;
}

} // namespace

class TstUdpReaddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readdressedWithoutClearingTheList_data();
    void readdressedWithoutClearingTheList();
};

void TstUdpReaddress::readdressedWithoutClearingTheList_data()
{
    QTest::addColumn<QString>("newIp");
    QTest::addColumn<QString>("newMac");
    QTest::newRow("another module took the old address") << kOld << QStringLiteral("02A5C00A0002");
    QTest::newRow("the module moved to another address")
        << QStringLiteral("127.0.0.3") << kMacFirst;
}

void TstUdpReaddress::readdressedWithoutClearingTheList()
{
    QFETCH(QString, newIp);
    QFETCH(QString, newMac);
    const quint16 port = FreeUdpPort();
    TUdpRig rig(port, 200, 2);
    const QStringList common{"--port", QString::number(port), "--verbose"};

    ModsimProcess first;
    QVERIFY2(first.start(common + QStringList{"--addr", kOld, "--mac", kMacFirst}),
             qPrintable(first.errors()));
    QVERIFY(SearchRound(rig, 1));
    QVERIFY(first.stop());

    ModsimProcess second;
    QVERIFY2(second.start(common + QStringList{"--addr", newIp, "--mac", newMac}),
             qPrintable(second.errors()));
    QVERIFY(SearchRound(rig, 2));
    TDevice *stale = rig.Trx.Devices().GetItem(0);
    TDevice *now = rig.Trx.Devices().GetItem(1);
    QVERIFY(stale->Stale());
    QVERIFY(!now->Stale());
    // The stale row takes part in no conflict: the new module is no duplicate of anything.
    QCOMPARE(stale->Conflicts() & (ckIp | ckMac), TConflicts(ckNone));
    QCOMPARE(now->Conflicts() & (ckIp | ckMac), TConflicts(ckNone));

    // The module at the address answers its own write, and it is reported as its own.
    TSaveOrder *mine = RunSave(rig, now, QStringLiteral("Hall111"));
    QVERIFY(mine != nullptr);
    QCOMPARE(mine->OrderStatus(), osSuccess);

    // A write to the stale row: where another module answers now, it is not sent at all; where
    // nobody does, it times out. Never ok.
    TSaveOrder *old = RunSave(rig, stale, QStringLiteral("Hall222"));
    QVERIFY(old != nullptr);
    QVERIFY(old->OrderStatus() != osSuccess);

    QVERIFY(second.stop());
    const QString seen = second.errors();
    QVERIFY2(seen.contains(QStringLiteral("AT+MID=Hall111")), qPrintable(seen));
    QVERIFY2(!seen.contains(QStringLiteral("AT+MID=Hall222")), qPrintable(seen));
}

QTEST_GUILESS_MAIN(TstUdpReaddress)
#include "tst_udp_readdress.moc"
