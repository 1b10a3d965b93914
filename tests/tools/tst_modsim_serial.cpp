// The module simulator on a real pseudo-terminal pair made by socat: transparent mode, the
// "+++" / "a" handshake, AT commands in configuration mode, "AT+ENTM", a paused reply, and the
// line vanishing under it.

#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SocatPty.h"

#include <QSerialPort>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;

} // namespace

class TstModsimSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void configurationMode();
    void pauseCutsTheReply();
    void endsWhenTheLineVanishes();

private:
    bool startModule(SocatPty &pty, ModsimProcess &sim, const QStringList &extra);
    // Sends text and checks that exactly the expected bytes come back.
    void expectReply(const QByteArray &sent, const QByteArray &expected);

    QSerialPort *FHost = nullptr;
    QByteArray FGot;
};

void TstModsimSerial::initTestCase()
{
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
}

bool TstModsimSerial::startModule(SocatPty &pty, ModsimProcess &sim, const QStringList &extra)
{
    // The module on end A, the host on end B.
    if (!pty.start() || !sim.start(QStringList{"--serial", pty.endA()} + extra))
        return false;
    delete FHost;
    FHost = new QSerialPort(pty.endB(), this);
    FGot.clear();
    connect(FHost, &QSerialPort::readyRead, this, [this] { FGot += FHost->readAll(); });
    return FHost->open(QIODevice::ReadWrite) && FHost->setBaudRate(115200);
}

void TstModsimSerial::expectReply(const QByteArray &sent, const QByteArray &expected)
{
    FGot.clear();
    FHost->write(sent);
    QTRY_VERIFY_WITH_TIMEOUT(FGot.size() >= expected.size(), kWaitMs);
    QCOMPARE(FGot, expected);
}

void TstModsimSerial::configurationMode()
{
    SocatPty pty;
    ModsimProcess sim;
    QVERIFY2(startModule(pty, sim, {}), qPrintable(sim.errors()));
    QCOMPARE(sim.readyLine(),
             QStringLiteral("modsim: 1 modules on serial %1 at 115200 baud").arg(pty.endA()));

    // Transparent: the command is data and gets nothing, so "a" is the first answer.
    FHost->write("AT+VER\r\n");
    expectReply("+++", "a");
    expectReply("a", "+ok");
    expectReply("AT+VER\r\n", "+OK=V1.0.0\r\n\r\n");
    expectReply("AT+UART=9600,8,1,NONE,NFC\r\nAT+UART\r\n",
                "+OK\r\n\r\n+OK=9600,8,1,NONE,NFC\r\n\r\n");
    expectReply("AT+NOSUCH\r\n", "+ERR=-2\r\n\r\n");
    expectReply("AT+ENTM\r\n", "+OK\r\n\r\n");

    // Back in transparent mode; the handshake works again and the values were kept.
    FHost->write("AT+UART\r\n");
    expectReply("+++", "a");
    expectReply("a", "+ok");
    expectReply("AT+UART\r\n", "+OK=9600,8,1,NONE,NFC\r\n\r\n");
    QVERIFY(sim.stop());
}

void TstModsimSerial::pauseCutsTheReply()
{
    SocatPty pty;
    ModsimProcess sim;
    QVERIFY2(startModule(pty, sim, {"--serial-cmd-mode", "--echo", "--pause-ms", "400"}),
             qPrintable(sim.errors()));
    FHost->write("AT+VER\r\n");
    // The echo comes first and alone; the answer follows after the pause.
    QTRY_VERIFY_WITH_TIMEOUT(!FGot.isEmpty(), kWaitMs);
    QCOMPARE(FGot, QByteArray("AT+VER\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(FGot, QByteArray("AT+VER\r\n+OK=V1.0.0\r\n\r\n"), kWaitMs);
    QVERIFY(sim.stop());
}

// Once the far end of its pseudo-terminal is gone, nothing can reach the module: the simulator
// ends instead of waking up for ever on the hung-up line.
void TstModsimSerial::endsWhenTheLineVanishes()
{
    SocatPty pty;
    ModsimProcess sim;
    QVERIFY2(startModule(pty, sim, {}), qPrintable(sim.errors()));
    expectReply("+++", "a");
    const QString proc = QStringLiteral("/proc/%1").arg(sim.pid());
    delete FHost;
    FHost = nullptr;
    pty.kill();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(proc), kWaitMs);
    QVERIFY(sim.errors().contains(QStringLiteral("the line is gone")));
}

QTEST_GUILESS_MAIN(TstModsimSerial)
#include "tst_modsim_serial.moc"
