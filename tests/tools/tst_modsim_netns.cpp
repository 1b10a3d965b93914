// The module simulator inside a network namespace, as the end-to-end tests use it: one module on
// a real interface address, found by a limited broadcast that crosses a veth pair from a second
// namespace. Needs root and iproute2; skipped otherwise.

#include "ModsimProcess.h"

#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;

bool run(const QString &program, const QStringList &args, QByteArray *output = nullptr,
         const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(kWaitMs))
        return false;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kWaitMs))
        p.kill();
    p.waitForFinished(kWaitMs);
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Two namespaces joined by a veth pair: "host" with .1 and "module" with .2. Removed on exit.
class NamespacePair
{
public:
    NamespacePair()
    {
        const QString tag = QString::number(::getpid());
        host = QStringLiteral("msimh") + tag;
        module = QStringLiteral("msimm") + tag;
    }
    bool create()
    {
        const QString ip = QStringLiteral("ip");
        return run(ip, {"netns", "add", host}) && run(ip, {"netns", "add", module}) &&
               run(ip, {"-n", host, "link", "add", "vh", "type", "veth", "peer", "name", "vm",
                        "netns", module}) &&
               run(ip, {"-n", host, "addr", "add", hostIp + "/24", "dev", "vh"}) &&
               run(ip, {"-n", module, "addr", "add", moduleIp + "/24", "dev", "vm"}) &&
               run(ip, {"-n", host, "link", "set", "vh", "up"}) &&
               run(ip, {"-n", module, "link", "set", "vm", "up"});
    }
    ~NamespacePair()
    {
        run(QStringLiteral("ip"), {"netns", "del", host});
        run(QStringLiteral("ip"), {"netns", "del", module});
    }
    // Sends one datagram from the host namespace (source port = port) and returns what came
    // back within socat's two-second wait.
    QByteArray exchange(const QString &to, quint16 port, const QByteArray &data) const
    {
        QByteArray out;
        run(QStringLiteral("ip"),
            {"netns", "exec", host, "socat", "-t", "2", "-",
             QStringLiteral("UDP-DATAGRAM:%1:%2,broadcast,bind=%3:%2")
                 .arg(to)
                 .arg(port)
                 .arg(hostIp)},
            &out, data);
        return out;
    }

    QString host, module;
    const QString hostIp = QStringLiteral("10.231.7.1");
    const QString moduleIp = QStringLiteral("10.231.7.2");
};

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
    if (::geteuid() != 0)
        QSKIP("network namespaces need root");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("needs iproute2 and socat");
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
    NamespacePair ns;
    QVERIFY(ns.create());
    const quint16 port = 48899;
    ModsimProcess sim;
    QVERIFY2(sim.start(args + QStringList{"--addr", ns.moduleIp, "--port", QString::number(port)},
                       {"ip", "netns", "exec", ns.module}),
             qPrintable(sim.errors()));
    QVERIFY(sim.readyLine().startsWith(
        QStringLiteral("modsim: 1 modules on %1..%1 port %2").arg(ns.moduleIp).arg(port)));

    QCOMPARE(ns.exchange(QStringLiteral("255.255.255.255"), port, "VANTA-FIND"),
             QByteArray("10.231.7.2,02A5C0000001,Vanta-Sim-0001,V1.0.0"));
    QCOMPARE(ns.exchange(ns.moduleIp, port, "AT+WANN\r\n"),
             QByteArray("+OK=STATIC,10.231.7.2,255.0.0.0,127.0.0.1\r\n\r\n"));
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstModsimNetns)
#include "tst_modsim_netns.moc"
