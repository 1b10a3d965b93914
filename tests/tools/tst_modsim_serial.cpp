// The module simulator on a real pseudo-terminal pair made by socat: transparent mode, the
// "+++" / "a" handshake, AT commands in configuration mode, "AT+ENTM", and a paused reply.

#include "ModsimProcess.h"

#include <QFile>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;

// socat's two pseudo-terminals, reached through links in a temporary folder.
class PtyPair
{
public:
    bool start()
    {
        if (!FDir.isValid())
            return false;
        const QString link = QStringLiteral("pty,raw,echo=0,link=%1");
        FSocat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                               link.arg(moduleEnd()), link.arg(hostEnd())});
        return FSocat.waitForStarted(kWaitMs);
    }
    bool ready() const { return QFile::exists(moduleEnd()) && QFile::exists(hostEnd()); }
    QString moduleEnd() const { return FDir.filePath(QStringLiteral("module")); }
    QString hostEnd() const { return FDir.filePath(QStringLiteral("host")); }
    ~PtyPair()
    {
        FSocat.terminate();
        if (!FSocat.waitForFinished(kWaitMs))
            FSocat.kill();
        FSocat.waitForFinished(kWaitMs);
    }

private:
    QTemporaryDir FDir;
    QProcess FSocat;
};

} // namespace

class TstModsimSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void configurationMode();
    void pauseCutsTheReply();

private:
    bool startModule(PtyPair &pty, ModsimProcess &sim, const QStringList &extra);
    // Sends text and checks that exactly the expected bytes come back.
    void expectReply(const QByteArray &sent, const QByteArray &expected);

    QSerialPort *FHost = nullptr;
    QByteArray FGot;
};

void TstModsimSerial::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
}

bool TstModsimSerial::startModule(PtyPair &pty, ModsimProcess &sim, const QStringList &extra)
{
    if (!pty.start())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!pty.ready() && clock.elapsed() < kWaitMs)
        QTest::qWait(20);
    if (!pty.ready() || !sim.start(QStringList{"--serial", pty.moduleEnd()} + extra))
        return false;
    delete FHost;
    FHost = new QSerialPort(pty.hostEnd(), this);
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
    PtyPair pty;
    ModsimProcess sim;
    QVERIFY2(startModule(pty, sim, {}), qPrintable(sim.errors()));
    QCOMPARE(sim.readyLine(),
             QStringLiteral("modsim: 1 modules on serial %1 at 115200 baud").arg(pty.moduleEnd()));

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
    PtyPair pty;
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

QTEST_GUILESS_MAIN(TstModsimSerial)
#include "tst_modsim_serial.moc"
