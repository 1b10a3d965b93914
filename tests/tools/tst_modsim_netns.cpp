// The module simulator inside a network namespace, as the end-to-end tests use it: one module on
// a real interface address, found by a limited broadcast that crosses a veth pair from a second
// namespace. Needs root and iproute2; skipped otherwise.

#include "tests/support/ChildProcess.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SocatPty.h"

#include <QtTest>

namespace {

// Sends one datagram from the near namespace (source port = port) and returns what came back
// within socat's two-second wait.
QByteArray exchange(const NetnsPair &ns, const QString &to, quint16 port, const QByteArray &data)
{
    QByteArray out;
    RunCommand(QStringLiteral("ip"),
               {"netns", "exec", ns.Near, "socat", "-t", "2", "-",
                QStringLiteral("UDP-DATAGRAM:%1:%2,broadcast,bind=%3:%2")
                    .arg(to)
                    .arg(port)
                    .arg(ns.NearIp)},
               &out, 10000, data);
    return out;
}

} // namespace

class TstModsimNetns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void moduleOnInterfaceAddress_data();
    void moduleOnInterfaceAddress();
};

void TstModsimNetns::initTestCase()
{
    if (const QString why = NetnsPair::Unavailable(); !why.isEmpty())
        VANTA_SKIP_OR_FAIL(qPrintable(why));
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
}

void TstModsimNetns::moduleOnInterfaceAddress_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("wildcard socket") << QStringList{"--any"};
    QTest::newRow("address socket plus broadcast socket") << QStringList{};
}

void TstModsimNetns::moduleOnInterfaceAddress()
{
    QFETCH(QStringList, args);
    NetnsPair ns(QStringLiteral("m"), QStringLiteral("10.231.7"));
    QString error;
    QVERIFY2(ns.Make(&error), qPrintable(error));
    const quint16 port = 48899;
    ModsimProcess sim;
    QVERIFY2(sim.start(args + QStringList{"--addr", ns.FarIp, "--port", QString::number(port)},
                       NetnsPair::Exec(ns.Far)),
             qPrintable(sim.errors()));
    QVERIFY(sim.readyLine().startsWith(
        QStringLiteral("modsim: 1 modules on %1..%1 port %2").arg(ns.FarIp).arg(port)));

    QCOMPARE(exchange(ns, QStringLiteral("255.255.255.255"), port, "VANTA-FIND"),
             QByteArray("10.231.7.2,02A5C0000001,Vanta-Sim-0001,V1.0.0"));
    QCOMPARE(exchange(ns, ns.FarIp, port, "AT+WANN\r\n"),
             QByteArray("+OK=STATIC,10.231.7.2,255.0.0.0,127.0.0.1\r\n\r\n"));
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstModsimNetns)
#include "tst_modsim_netns.moc"
