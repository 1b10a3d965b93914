// The serial transceiver end to end over a real pseudo-terminal pair: the implicit device, port
// settings, query and save against the module simulator, replies cut by a pause, and the wait
// after a send.

#include "base/uGlobals.h"
#include "base/uResStr.h"
#include "log/uLogSink.h"
#include "log/uRichEditCtrl.h"
#include "tests/support/LogProbe.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SocatPty.h"
#include "transport/uUartTrx.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

constexpr int CWaitMs = 10000;

struct Outcome
{
    QString sCmdWord;
    TOrderStatus Status;
    QString sValues; // queried values of a query
};

// A transceiver as the main window sets it up, with its events recorded.
struct TrxProbe
{
    explicit TrxProbe(const TTrxSettings &ASettings = {}) : trx(nullptr, ASettings)
    {
        trx.SetQueueParams(400, 3);
        trx.CreatLogCtrl(&log.sink);
        trx.RegisterOnRcvQuery([this](TDevice *, TQueryOrder *AOrder) {
            outcomes.push_back(
                {AOrder->sCmdWord(), AOrder->OrderStatus(), AOrder->Params().sParamsQueried()});
        });
        trx.RegisterOnRcvSave([this](TDevice *, TSaveOrder *AOrder) {
            outcomes.push_back({AOrder->sCmdWord(), AOrder->OrderStatus(), QString()});
        });
        trx.RegisterOnRcvStr([this](TDevice *, const QString &AsStr) { texts << AsStr; });
    }
    bool open(const QString &APath, quint32 ABaud = 115200)
    {
        TrOpenCom param;
        param.sComName = APath;
        param.BaudRate = ABaud;
        trx.SetTrxParam(param);
        return trx.SetIsActive(true);
    }
    void queueQuery(const QString &AsWord)
    {
        TDevice *dev = trx.GetCurrentDev();
        TQueryOrder *query = dev->Orders().AddQuery(AsWord);
        query->Params().Add();
        trx.Enqueue(dev, query);
    }
    void queueSave(const QString &AsWord, const QString &AsValues)
    {
        TDevice *dev = trx.GetCurrentDev();
        TSaveOrder *save = dev->Orders().AddSave(AsWord, AsValues);
        trx.Enqueue(dev, save);
    }
    QStringList messages(TeLineType AType) { return log.messages(AType); }

    LogProbe log;
    TUartTrx trx;
    std::vector<Outcome> outcomes;
    QStringList texts;
};

} // namespace

class TstSerial : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void implicitDevice();
    void activeStateAndSettings();
    void queryAndSaveThroughModule();
    void pausedReplyIsJudgedOnFirstChunk();
    void pausedReplyFailsOnFirstChunk();
    void waitFollowsOnlyASuccessfulSend_data();
    void waitFollowsOnlyASuccessfulSend();
    void debugModeLogsTrafficTwice();
    void keysMaskedInSerialLog();
    void vanishedPortTellsItClosed();

private:
    bool startModule(const QStringList &AExtra);

    std::unique_ptr<SocatPty> FPty;
    std::unique_ptr<ModsimProcess> FModule;
};

void TstSerial::initTestCase()
{
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
    QVERIFY2(QFile::exists(ModsimProcess::program()), "modsim is not built");
}

void TstSerial::init()
{
    FPty = std::make_unique<SocatPty>();
    QVERIFY2(FPty->start(), qPrintable(FPty->errors()));
}

void TstSerial::cleanup()
{
    if (FModule)
        FModule->stop();
    FModule.reset();
    FPty.reset();
}

// The simulated module on end B; the transceiver goes on end A.
bool TstSerial::startModule(const QStringList &AExtra)
{
    FModule = std::make_unique<ModsimProcess>();
    return FModule->start(QStringList{"--serial", FPty->endB()} + AExtra);
}

void TstSerial::implicitDevice()
{
    TUartTrx trx;
    QCOMPARE(trx.GetDevices().Count(), 1);
    TDevice *dev = trx.GetCurrentDev();
    QVERIFY(dev->DbChecked());
    QCOMPARE(trx.GetCurrentDev(), dev);
    trx.SetCurrentDev(nullptr);
    QCOMPARE(trx.GetCurrentDev(), dev);
    QCOMPARE(trx.GetDevsCaption(), QString::fromLatin1(resUartEffectDevsHint.sText));

    // The user cleared the list: the next look-up brings a fresh selected device.
    trx.GetDevices().Clear();
    TDevice *fresh = trx.GetCurrentDev();
    QVERIFY(fresh);
    QVERIFY(fresh->DbChecked());
    QCOMPARE(trx.GetDevices().Count(), 1);

    // Nothing to search for, and nobody to tell.
    bool told = false;
    trx.RegisterOnNewDev([&](TDevice *) { told = true; });
    trx.Search();
    QVERIFY(!told);
}

void TstSerial::activeStateAndSettings()
{
    TrxProbe p;
    QVERIFY(!p.trx.GetIsActive());
    QVERIFY(p.trx.SetIsActive(false)); // already closed
    QVERIFY(p.open(FPty->endA(), 9600));
    QVERIFY(p.trx.GetIsActive());
    const QSerialPort *port = p.trx.Comm()->Port();
    const QString openName = port->portName();

    // Baud rate and flow control at once; parity and port name wait for the next open.
    TrOpenCom param;
    param.sComName = QStringLiteral("/dev/pts/no-such-pty");
    param.BaudRate = 38400;
    param.Parity = 1;
    param.StopBits = 2;
    param.iReadIntervalTimeout = 50;
    param.FcType = StrToFcType(QStringLiteral("FC"));
    p.trx.SetTrxParam(param);
    QCOMPARE(port->baudRate(), 38400);
    QCOMPARE(port->stopBits(), QSerialPort::TwoStop);
    QCOMPARE(port->flowControl(), QSerialPort::HardwareControl);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->portName(), openName);
    QCOMPARE(p.trx.Comm()->ReadIntervalTimeout(), 50u);
    param.FcType = StrToFcType(QStringLiteral("NFC"));
    p.trx.SetTrxParam(param);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);

    // Records of the other transport, and no record at all, change nothing.
    p.trx.SetTrxParam(TrUdpTrxParam{});
    p.trx.SetTrxParam(std::monostate{});
    QCOMPARE(p.trx.Comm()->CommName(), param.sComName);

    QVERIFY(p.trx.SetIsActive(false));
    QVERIFY(!p.trx.GetIsActive());
    QVERIFY(!p.trx.SetIsActive(true)); // the new, missing port
    QVERIFY(!p.trx.GetIsActive());
    QCOMPARE(p.messages(ltWarn), QStringList{param.sComName + " Open Failure "});
}

void TstSerial::queryAndSaveThroughModule()
{
    QVERIFY(startModule({"--fw", "V7.1.3"}));
    TrxProbe p;
    QVERIFY(p.open(FPty->endA()));
    TDevice *dev = p.trx.GetCurrentDev();

    // Into configuration mode as the main window does it.
    p.trx.SendStrToDev(dev, QStringLiteral("+++"));
    QTRY_VERIFY_WITH_TIMEOUT(p.texts.contains(QStringLiteral("a")), CWaitMs);
    p.trx.SendStrToDev(dev, QStringLiteral("a"));
    QTRY_VERIFY_WITH_TIMEOUT(p.texts.contains(QStringLiteral("+ok")), CWaitMs);

    p.queueSave(QStringLiteral("MID"), QStringLiteral("Bench-7"));
    p.queueQuery(QStringLiteral("MID"));
    p.queueQuery(QStringLiteral("VER"));
    QTRY_COMPARE_WITH_TIMEOUT(p.outcomes.size(), size_t(3), CWaitMs);
    QCOMPARE(p.outcomes[0].sCmdWord, QStringLiteral("MID"));
    QCOMPARE(p.outcomes[0].Status, osSuccess);
    QCOMPARE(p.outcomes[1].Status, osSuccess);
    QCOMPARE(p.outcomes[1].sValues, QStringLiteral("Bench-7"));
    QCOMPARE(p.outcomes[2].sCmdWord, QStringLiteral("VER"));
    QCOMPARE(p.outcomes[2].Status, osSuccess);
    QCOMPARE(p.outcomes[2].sValues, QStringLiteral("V7.1.3"));
    QVERIFY(dev->Queue().empty());

    // The wire texts went out as they are, and the console shows them as text.
    const QStringList sent = p.messages(ltTx);
    QVERIFY(sent.contains(QStringLiteral("AT+MID=Bench-7\r\n")));
    QVERIFY(sent.contains(QStringLiteral("AT+VER\r\n")));
    QVERIFY(p.messages(ltRxOk).contains(QStringLiteral("+OK=V7.1.3\r\n\r\n")));

    p.trx.SendStrToDev(dev, QStringLiteral("AT+ENTM\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(p.texts.last().startsWith(QStringLiteral("+OK")), CWaitMs);
}

void TstSerial::pausedReplyIsJudgedOnFirstChunk()
{
    // The module pauses 600 ms in the middle of "+OK=V12.34\r\n\r\n", far beyond the 100 ms
    // time-out at 115200 baud: the first half alone decides the query, with its cut value.
    QVERIFY(startModule({"--serial-cmd-mode", "--fw", "V12.34", "--pause-ms", "600"}));
    TrxProbe p;
    QVERIFY(p.open(FPty->endA()));
    p.queueQuery(QStringLiteral("VER"));
    QTRY_COMPARE_WITH_TIMEOUT(p.outcomes.size(), size_t(1), CWaitMs);
    QCOMPARE(p.outcomes[0].Status, osSuccess);
    QCOMPARE(p.outcomes[0].sValues, QStringLiteral("V12"));
    QTRY_COMPARE_WITH_TIMEOUT(p.texts.size(), 2, CWaitMs);
    QCOMPARE(p.texts, QStringList({"+OK=V12", ".34\r\n\r\n"}));
    QCOMPARE(p.outcomes.size(), size_t(1)); // the tail answers nothing
}

void TstSerial::pausedReplyFailsOnFirstChunk()
{
    // A peer that stalls after "+O": the first chunk is no OK reply, so the query fails and the
    // orders behind it are dropped; the late rest finds nothing waiting.
    auto peer = std::make_unique<QSerialPort>(FPty->endB());
    QVERIFY(peer->open(QIODevice::ReadWrite));
    QObject::connect(peer.get(), &QSerialPort::readyRead, peer.get(), [port = peer.get()] {
        if (!port->readAll().contains('\n'))
            return;
        port->write("+O");
        QTimer::singleShot(600, port, [port] { port->write("K=V1\r\n"); });
    });

    TrxProbe p;
    QVERIFY(p.open(FPty->endA()));
    p.queueQuery(QStringLiteral("VER"));
    p.queueQuery(QStringLiteral("MAC"));
    QTRY_COMPARE_WITH_TIMEOUT(p.outcomes.size(), size_t(1), CWaitMs);
    QCOMPARE(p.outcomes[0].Status, osFailure);
    QVERIFY(p.trx.GetCurrentDev()->Queue().empty());
    QTRY_COMPARE_WITH_TIMEOUT(p.texts.size(), 2, CWaitMs);
    QCOMPARE(p.texts, QStringList({"+O", "K=V1\r\n"}));
    QCOMPARE(p.outcomes.size(), size_t(1));
}

void TstSerial::waitFollowsOnlyASuccessfulSend_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::newRow("closed port") << false << "AT+VER\r\n" << false;
    QTest::newRow("empty text") << true << "" << false;
    QTest::newRow("sent") << true << "AT+VER\r\n" << true;
}

void TstSerial::waitFollowsOnlyASuccessfulSend()
{
    QFETCH(bool, open);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    TrxProbe p;
    if (open)
        QVERIFY(p.open(FPty->endA()));

    // The wait runs the event loop: a zero timer shows whether it ran inside the send.
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    QElapsedTimer clock;
    clock.start();
    p.trx.SendStrToDev(p.trx.GetCurrentDev(), text);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(loopRan, sent);
    if (sent) {
        QVERIFY2(elapsed >= TUartTrx::CAfterSendWait.count(), qPrintable(QString::number(elapsed)));
        QCOMPARE(p.messages(ltTx), QStringList{text});
    } else {
        QCOMPARE(p.messages(ltWarn), QStringList{"Send failure !"});
    }
}

void TstSerial::debugModeLogsTrafficTwice()
{
    QVERIFY(startModule({"--serial-cmd-mode"}));
    TTrxSettings settings;
    settings.bDebugMode = true;
    TrxProbe p(settings);
    QCOMPARE(p.trx.Comm()->LogCtrl()->DataHexAscType(), haUnknow);
    QVERIFY(p.open(FPty->endA()));
    p.trx.SendStrToDev(p.trx.GetCurrentDev(), QStringLiteral("AT\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(p.messages(ltRxOk).size(), 2, CWaitMs);
    QCOMPARE(p.messages(ltTx), QStringList({"41 54 0D 0A ", "AT\r\n"}));
    QCOMPARE(p.messages(ltRxOk), QStringList({"2B 4F 4B 0D 0A 0D 0A ", "+OK\r\n\r\n"}));
}

// The station key, saved in small letters and read back, shows in neither direction, as text or
// hexadecimal; the network name stays.
void TstSerial::keysMaskedInSerialLog()
{
    QVERIFY(startModule({"--serial-cmd-mode"}));
    TTrxSettings settings;
    settings.bDebugMode = true;
    TrxProbe p(settings);
    QVERIFY(p.open(FPty->endA()));
    p.queueSave(QStringLiteral("wsta"), QStringLiteral("HomeNet,Secret123"));
    p.queueQuery(QStringLiteral("WSTA"));
    QTRY_COMPARE_WITH_TIMEOUT(p.outcomes.size(), size_t(2), CWaitMs);
    QCOMPARE(p.outcomes[1].Status, osSuccess);
    const QString log = p.log.text();
    QVERIFY2(!log.contains(QLatin1String("Secret123")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("53 65 63 72 65 74")), qPrintable(log));
    QVERIFY(p.messages(ltTx).contains(QStringLiteral("AT+wsta=HomeNet,******\r\n")));
    QVERIFY(p.messages(ltRxOk).contains(QStringLiteral("+OK=HomeNet,******\r\n\r\n")));
}

// The port went away under an open transceiver: it closes by itself and says so, so that the
// window's open/close button can follow.
void TstSerial::vanishedPortTellsItClosed()
{
    TrxProbe p;
    QList<bool> changes;
    p.trx.RegisterOnActiveChanged([&changes](bool AbActive) { changes << AbActive; });
    QVERIFY(p.open(FPty->endA()));
    QVERIFY(p.trx.SetIsActive(true)); // reopening an open port is no change
    QCOMPARE(changes, QList<bool>{true});
    FPty->kill();
    QTRY_VERIFY_WITH_TIMEOUT(!p.trx.GetIsActive(), CWaitMs);
    QCOMPARE(changes, QList<bool>({true, false}));
}

QTEST_GUILESS_MAIN(TstSerial)
#include "tst_serial.moc"
