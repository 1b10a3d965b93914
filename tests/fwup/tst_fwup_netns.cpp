// The Ethernet upgrade end to end, headless: the upgrade server and the workflow of one upgrade
// in this process, simulated modules behind veth links in namespaces of their own, real
// broadcasts on the real ports 9, 67, 68 and 69.

#include "FwUpNet.h"
#include "base/uGlobals.h"
#include "base/uProFun.h"
#include "fwup/uFwUpSvr.h"
#include "fwup/uFwUpWorkflow.h"
#include "log/uLogSink.h"
#include "tests/support/SkipOrFail.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

// What one upgrade has reported so far, filled in by the signal handlers that NewRun() connects.
// Closing happens in the destructor's body, while the fields those handlers write to still exist.
struct TRun
{
    std::shared_ptr<TFwUpWorkflow> Flow;
    // Both counts are in blocks, not bytes, and hold the values of the latest progress signal.
    qint64 Acked = 0;
    qint64 Total = 0;
    // Set by the first attempt that ends and not cleared by a new start, so a test that starts the
    // same run twice needs a second condition.
    bool Ended = false;
    // Leaving the server is what ends the reference cycle between it and its observers.
    ~TRun() { Flow->Close(); }
};

} // namespace

// The network is made once and kept for the whole test case, while each test gets a new server and
// a new log. Runs are locals of the test functions, so they have closed their workflows by the
// time cleanup() lets go of the server.
class TstFwUpNetns : public QObject
{
    Q_OBJECT

    std::unique_ptr<TFwUpNet> FNet;
    QTemporaryDir FDir;
    std::shared_ptr<TFwUpSvr> FSvr;
    std::unique_ptr<TLogSink> FLog;

    // The handlers keep a bare pointer to the run. It therefore lives on the heap, where its
    // address stays the same when the unique_ptr is handed to the caller.
    std::unique_ptr<TRun> NewRun()
    {
        auto run = std::make_unique<TRun>();
        run->Flow = std::make_shared<TFwUpWorkflow>(FSvr);
        TRun *raw = run.get();
        connect(raw->Flow.get(), &TFwUpWorkflow::progressChanged, this,
                [raw](qint64 AAcked, qint64 ATotal) {
                    raw->Acked = AAcked;
                    raw->Total = ATotal;
                });
        connect(raw->Flow.get(), &TFwUpWorkflow::attemptEnded, this,
                [raw](bool) { raw->Ended = true; });
        return run;
    }
    // The binding index the device list would give a module found behind this address.
    static int IndexOf(const QString &AsLocalIp)
    {
        // The list is read from the namespace this thread is in, so it has the PC's addresses only
        // after Make(). An address that is not in it gives -1.
        QStringList ips;
        GetLocalIpList(ips);
        return int(ips.indexOf(AsLocalIp));
    }
    bool StartRun(TRun &ARun, const QString &AsFile, int AiModule)
    {
        return ARun.Flow->Start(AsFile, TFwUpNet::ModuleMac(AiModule), TFwUpNet::ModuleIp(AiModule),
                                TFwUpNet::PcIp(AiModule), IndexOf(TFwUpNet::PcIp(AiModule)));
    }
    QString Log() { return FLog->PlainText(); }

private Q_SLOTS:
    void initTestCase()
    {
        GShowStream = true;
        // Made before the first server exists, so that the servers' sockets belong to the PC's
        // namespace. If this fails, none of the tests run.
        FNet = std::make_unique<TFwUpNet>(2);
        QString error;
        if (!FNet->Make(&error))
            VANTA_SKIP_OR_FAIL(
                qPrintable(QStringLiteral("network namespaces not available: ") + error));
        QVERIFY(FDir.isValid());
    }
    void init()
    {
        FSvr = std::make_shared<TFwUpSvr>();
        FLog = std::make_unique<TLogSink>();
        FSvr->CreatLogCtrl(FLog.get());
    }
    void cleanup()
    {
        // The server was given a bare pointer to the log, so it has to go first.
        FSvr.reset();
        FLog.reset();
    }
    void cleanupTestCase() { FNet.reset(); }

    void upgradesThroughThreeSteps_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QStringList>("behaviour");
        QTest::addColumn<int>("imageSize");
        QTest::addColumn<int>("giveUpMs"); // of a silent transfer; 0: the default
        QTest::newRow("second adapter") << 2 << QStringList{} << 1000 << 0;
        // 512 bytes are the edge case: one full block, then an empty one to end the transfer, so
        // two blocks in all.
        QTest::newRow("reply lost once")
            << 1 << QStringList{QStringLiteral("lose-reply")} << 512 << 0;
        QTest::newRow("slow, lossy link")
            << 1 << QStringList{QStringLiteral("slow=2,loss=10")} << 20000 << 0;
        // The first transfer is abandoned by the module and gives up while the live one, from
        // the new port, goes on for twice as long: only the live one decides.
        // Answered from the PC's own address on that link, which the module takes data from.
        QTest::newRow("asks the subnet's broadcast address")
            << 1 << QStringList{QStringLiteral("broadcast-request")} << 3000 << 0;
        // 20000 bytes make 40 blocks, which gives the abandoned transfer time to reach its limit
        // while the live one is still going on.
        QTest::newRow("asks again from a new port")
            << 1 << QStringList{QStringLiteral("repeat-request,slow=100")} << 20000 << 2000;
    }
    void upgradesThroughThreeSteps()
    {
        QFETCH(int, module);
        QFETCH(QStringList, behaviour);
        QFETCH(int, imageSize);
        QFETCH(int, giveUpMs);
        // Has to be in place before the run starts, so that the first transfer is already timed by
        // it.
        if (giveUpMs > 0) {
            TTftpTiming timing;
            timing.GiveUp = TTftpMs(giveUpMs);
            FSvr->setTftpTiming(timing);
        }
        const QString file = MakeFirmware(FDir.path(), "VNT1", imageSize);
        QStringList extra{QStringLiteral("--upgrade-expect"), file};
        // The option is added only along with a behaviour; a row without one leaves modsim to its
        // normal course.
        if (!behaviour.isEmpty())
            extra << QStringLiteral("--upgrade") << behaviour;
        TSimModule sim;
        QString error;
        QVERIFY2(sim.Start(*FNet, module, extra, &error), qPrintable(error));

        auto run = NewRun();
        QVERIFY2(StartRun(*run, file, module), qPrintable(Log()));
        // Start() opens the ports before it returns, so the server is already active here, without
        // any wait.
        QVERIFY(FSvr->GetbServerActive());
        QTRY_VERIFY_WITH_TIMEOUT(run->Ended, 60000);

        QVERIFY2(run->Flow->Succeeded(), qPrintable(Log()));
        // Steps are addressed from 0, while their captions count from 1.
        QCOMPARE(run->Flow->StepCaption(0), QStringLiteral("1. Enter upgrade state(success)"));
        QCOMPARE(run->Flow->StepCaption(1), QStringLiteral("2. Verify upgrade info(success)"));
        QCOMPARE(run->Flow->StepCaption(2), QStringLiteral("3. Transfer the file(success)"));
        // The last block is always shorter than 512 bytes: 1000 / 512 + 1 gives 2, 3000 gives 6
        // and 20000 gives 40. The four tag bytes in front of the image are not part of the
        // transfer.
        QCOMPARE(run->Total, qint64(imageSize / 512 + 1));
        QCOMPARE(run->Acked, run->Total);
        QTRY_VERIFY2(sim.Output().contains(QStringLiteral("upgrade %1 ok %2 bytes")
                                               .arg(TFwUpNet::ModuleMac(module))
                                               .arg(imageSize)),
                     qPrintable(sim.Output() + sim.Errors()));

        // The log tells the whole story, each datagram on the module's own adapter.
        const QString log = Log();
        const QString pc = TFwUpNet::PcIp(module);
        // The log writes bytes in hexadecimal with blanks between them. The upgrade-mode datagram
        // is six bytes of AA and four times the six-byte MAC, 30 bytes in all.
        const QString macHex =
            QStringLiteral("02 A5 C0 FF 00 %1").arg(module, 2, 10, QLatin1Char('0'));
        // Each text is searched for on its own, so their order in the log is not tested. They are
        // taken literally except for the one with \d+, which stands for the port the module chose
        // for its read request.
        for (const QString &expected :
             {QStringLiteral("[%1:9 -> %2:9]").arg(pc, TFwUpNet::ModuleIp(module)),
              QStringLiteral("AA AA AA AA AA AA %1 %1 %1 %1").arg(macHex),
              QStringLiteral("[[BOOTP] %1:67 <- 0.0.0.0:68]").arg(pc),
              QStringLiteral("[%1:67 -> 255.255.255.255:68]").arg(pc),
              QStringLiteral("%1:").arg(TFwUpNet::ModuleIp(module)) +
                  QStringLiteral("\\d+ Request file"),
              QStringLiteral("firmware upgrade success")})
            QVERIFY2(log.contains(QRegularExpression(expected.contains(QLatin1String("\\d"))
                                                         ? expected
                                                         : QRegularExpression::escape(expected))),
                     qPrintable(expected + QStringLiteral("\n") + log));
        // 3 - module is the other one of the two, so nothing may have been sent from port 9 on the
        // adapter that does not lead to this module.
        QVERIFY2(!log.contains(QStringLiteral("10.78.%1.1:9").arg(3 - module)), qPrintable(log));
    }

    // Both runs share one server, which has to keep the two modules' requests, transfers and
    // results apart.
    void upgradesTwoModulesAtOnce()
    {
        const QString file = MakeFirmware(FDir.path(), "VNT1", 3000);
        TSimModule sim1, sim2;
        QString error;
        QVERIFY2(sim1.Start(*FNet, 1, {}, &error), qPrintable(error));
        QVERIFY2(sim2.Start(*FNet, 2, {}, &error), qPrintable(error));
        auto run1 = NewRun();
        auto run2 = NewRun();
        QVERIFY(StartRun(*run1, file, 1));
        QVERIFY(StartRun(*run2, file, 2));
        // A second workflow for a device already being upgraded does not start.
        auto again = NewRun();
        // Refused while run2 is under way; the successes checked below show that the refusal did
        // not disturb it.
        QVERIFY(!StartRun(*again, file, 2));
        QTRY_VERIFY_WITH_TIMEOUT(run1->Ended && run2->Ended, 60000);
        QVERIFY2(run1->Flow->Succeeded() && run2->Flow->Succeeded(), qPrintable(Log()));
        // 3000 / 512 + 1: five full blocks and a last one of 440 bytes.
        QCOMPARE(run1->Acked, qint64(6));
        QCOMPARE(run2->Acked, qint64(6));
        QTRY_VERIFY(sim1.Output().contains(QStringLiteral("ok 3000 bytes")));
        QTRY_VERIFY(sim2.Output().contains(QStringLiteral("ok 3000 bytes")));
    }

    void endsWithErrorOnTheFailingStep_data()
    {
        // step is the index from 0 and caption the full text of that step, whose own number is one
        // higher.
        QTest::addColumn<QStringList>("behaviour");
        QTest::addColumn<int>("imageSize");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("caption");
        QTest::newRow("wrong firmware tag")
            << QStringList{QStringLiteral("--upgrade"), QStringLiteral("wrong-tag")} << 100 << 1
            << QStringLiteral("2. Verify upgrade info(Firmware does not match)");
        // An image size of 0 leaves a file of just the four tag bytes. The tag matches, but there
        // is nothing to send, so the step ends by timeout and not with a mismatch.
        QTest::newRow("file of the tag only: read request refused")
            << QStringList{} << 0 << 1
            << QStringLiteral("2. Verify upgrade info(Timeout2s,failure)");
        QTest::newRow("module never answers")
            << QStringList{QStringLiteral("--upgrade"), QStringLiteral("silent")} << 100 << 0
            << QStringLiteral("1. Enter upgrade state(Timeout2s,failure)");
    }
    void endsWithErrorOnTheFailingStep()
    {
        QFETCH(QStringList, behaviour);
        QFETCH(int, imageSize);
        QFETCH(int, step);
        QFETCH(QString, caption);
        const QString file = MakeFirmware(FDir.path(), "VNT1", imageSize);
        TSimModule sim;
        QString error;
        QVERIFY2(sim.Start(*FNet, 1, behaviour, &error), qPrintable(error));
        auto run = NewRun();
        // Short enough for the timeouts to come well within the limit below. The same 2 appears in
        // the expected captions as "Timeout2s".
        run->Flow->setWaitSeconds(2);
        QVERIFY(StartRun(*run, file, 1));
        QTRY_VERIFY_WITH_TIMEOUT(run->Ended, 20000);
        QVERIFY(!run->Flow->Succeeded());
        QVERIFY(!run->Flow->bEnable());
        QCOMPARE(run->Flow->StepCaption(step), caption);
        QVERIFY(run->Flow->Step(step).IsError);
        // None of these cases gets as far as the transfer, so the last step must not carry an
        // error.
        QVERIFY(!run->Flow->Step(2).IsError);
        QVERIFY2(!sim.Output().contains(QStringLiteral(" ok ")), qPrintable(sim.Output()));
    }

    // Start again while the module still fetches its file: refused with the reason, and the
    // running attempt is decided by its own transfer.
    void startIsRefusedWhileTheFileIsSent()
    {
        // 40 blocks to a slow module keep the transfer going long enough for both refused starts
        // below.
        const QString file = MakeFirmware(FDir.path(), "VNT1", 20000);
        TSimModule sim;
        QString error;
        QVERIFY2(
            sim.Start(*FNet, 1, {QStringLiteral("--upgrade"), QStringLiteral("slow=100")}, &error),
            qPrintable(error));
        auto run = NewRun();
        QVERIFY(StartRun(*run, file, 1));
        // An acknowledged block proves that the file is on its way. Before that point a new start
        // is not refused for this reason, as otherMacIsNotedAndTheWaitGoesOn() shows.
        QTRY_VERIFY_WITH_TIMEOUT(run->Acked > 0, 20000);
        QVERIFY(!StartRun(*run, file, 1));
        QVERIFY2(run->Flow->StartError().contains(QStringLiteral("still being sent")),
                 qPrintable(run->Flow->StartError()));
        // The refusal depends on the module and not on the workflow: a second workflow for the
        // same device is turned away too.
        auto other = NewRun();
        QVERIFY(!StartRun(*other, file, 1));
        QVERIFY(!other->Flow->StartError().isEmpty());
        // The refused starts must leave the first attempt running.
        QVERIFY(run->Flow->bEnable());
        QTRY_VERIFY_WITH_TIMEOUT(run->Ended, 30000);
        QVERIFY2(run->Flow->Succeeded(), qPrintable(Log()));
        QCOMPARE(run->Acked, run->Total);
        QTRY_VERIFY(sim.Output().contains(QStringLiteral("ok 20000 bytes")));
    }

    // Input the upgrade cannot use is refused before any port is taken, with a reason fit to
    // show next to the field; addresses in other than plain dotted form among it, since they
    // would never match the module or would reach the wire as another address.
    void refusedStartSaysWhyAndHoldsNoPort_data()
    {
        QTest::addColumn<QString>("fileName"); // in the temporary folder; "" for none
        QTest::addColumn<int>("fileSize");     // -1: the file does not exist
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("devIp");
        QTest::addColumn<QString>("reason");
        // Good values for the other fields, so that each row spoils one input and the reason can
        // only come from that.
        const QString mac = TFwUpNet::ModuleMac(1);
        const QString ip = TFwUpNet::ModuleIp(1);
        QTest::newRow("no file") << "" << -1 << mac << ip << "Choose the firmware file";
        QTest::newRow("missing file") << "nope.bin" << -1 << mac << ip << "File not found";
        // One byte less than the tag needs.
        QTest::newRow("3-byte file") << "short.bin" << 3 << mac << ip << "has 3 bytes";
        QTest::newRow("MAC too short") << "fw.bin" << 100 << mac.left(10) << ip << "12 hexadecimal";
        QTest::newRow("leading zero") << "fw.bin" << 100 << mac << "10.78.1.02"
                                      << "plain dotted";
        QTest::newRow("hexadecimal") << "fw.bin" << 100 << mac << "0x0A.78.1.2"
                                     << "plain dotted";
        QTest::newRow("zero-padded") << "fw.bin" << 100 << mac << "010.078.001.002"
                                     << "plain dotted";
        QTest::newRow("blank inside") << "fw.bin" << 100 << mac << "10.78.1. 2"
                                      << "plain dotted";
    }
    void refusedStartSaysWhyAndHoldsNoPort()
    {
        QFETCH(QString, fileName);
        QFETCH(int, fileSize);
        QFETCH(QString, mac);
        QFETCH(QString, devIp);
        QFETCH(QString, reason);
        QString path;
        if (!fileName.isEmpty())
            path = FDir.filePath(fileName);
        if (fileSize >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(fileSize, 'V')) == fileSize);
        }
        auto run = NewRun();
        QVERIFY(!run->Flow->Start(path, mac, devIp, TFwUpNet::PcIp(1), IndexOf(TFwUpNet::PcIp(1))));
        QVERIFY2(run->Flow->StartError().contains(reason), qPrintable(run->Flow->StartError()));
        QVERIFY(!run->Flow->bEnable());
        // A refused start must not leave the server running. The probe then asks the system itself
        // whether port 67 is free, and its block ends before the good start, which needs that
        // port.
        QVERIFY(!FSvr->GetbServerActive());
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::AnyIPv4, 67));
        }
        // A good start after it takes the ports, and leaving releases them again.
        QVERIFY(StartRun(*run, MakeFirmware(FDir.path(), "VNT1", 10), 1));
        // The same workflow was refused a moment ago, so a good start has to clear the old reason.
        QVERIFY(run->Flow->StartError().isEmpty());
        // The destructor of the run closes it once more, so Close() has to bear being called
        // twice.
        run->Flow->Close();
        QVERIFY(!FSvr->GetbServerActive());
    }

    void otherMacIsNotedAndTheWaitGoesOn()
    {
        const QString file = MakeFirmware(FDir.path(), "VNT1", 700);
        TSimModule sim;
        QString error;
        QVERIFY2(
            sim.Start(*FNet, 1, {QStringLiteral("--upgrade"), QStringLiteral("wrong-mac")}, &error),
            qPrintable(error));
        auto run = NewRun();
        QVERIFY(StartRun(*run, file, 1));
        // A wrong MAC is only noted in the caption: the step is not in error and the attempt stays
        // open, unlike a wrong firmware tag, which ends it.
        QTRY_COMPARE(run->Flow->StepCaption(1),
                     QStringLiteral("2. Verify upgrade info(MAC does not match)"));
        QVERIFY(!run->Flow->Step(1).IsError);
        QVERIFY(run->Flow->bEnable());
        QVERIFY(run->Flow->Step(0).Note.endsWith(QStringLiteral("Please wait a moment")) ||
                run->Flow->Step(0).Note.isEmpty());

        // Without the MAC check the same module is answered and upgraded.
        run->Flow->setNoChkMac(true);
        // Accepted although the first attempt is still waiting, since no file is being sent yet.
        QVERIFY(StartRun(*run, file, 1));
        // Ended may already be set from the first attempt, so bEnable() has to be false as well
        // before the second one counts as over.
        QTRY_VERIFY_WITH_TIMEOUT(run->Ended && !run->Flow->bEnable(), 30000);
        QVERIFY2(run->Flow->Succeeded(), qPrintable(Log()));
    }

    void portHeldByAnotherProcessStartsNothing()
    {
        TChildProcess holder;
        QVERIFY(holder.Launch(
            QStringLiteral("socat"),
            {QStringLiteral("-u"), QStringLiteral("UDP4-RECV:67"), QStringLiteral("/dev/null")}));
        // Launching does not mean that the port is taken yet. Without this wait the server could
        // get port 67 first and the start would succeed.
        QTRY_VERIFY(GetUdpPortOwnerPid(67, {}) == holder.Pid());

        QSignalSpy started(FSvr.get(), &TFwUpSvr::serverStarted);
        auto run = NewRun();
        QVERIFY(!StartRun(*run, MakeFirmware(FDir.path(), "VNT1", 10), 1));
        QVERIFY(!FSvr->GetbServerActive());
        QCOMPARE(started.count(), 0);
        // The details of the holder may reach the log after Start() has returned, hence the retry
        // before the log is copied.
        QTRY_VERIFY(Log().contains(QStringLiteral("Port is occupied")));
        const QString log = Log();
        QVERIFY2(log.contains(QStringLiteral("Port: 67")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Process ID: %1").arg(holder.Pid())), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Path: %1").arg(GetProcessPath(holder.Pid()))) &&
                     log.contains(QStringLiteral("socat")),
                 qPrintable(log));
        // Only the port that is really held may be reported.
        QVERIFY(!log.contains(QStringLiteral("Port: 69")));
        QUdpSocket probe; // port 9 was never opened
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 9));
    }

    // No module runs here: a started workflow counts as an observer of the server even if nobody
    // ever answers it.
    void lastObserverLeavingStopsTheServer()
    {
        const QString file = MakeFirmware(FDir.path(), "VNT1", 10);
        QSignalSpy stopped(FSvr.get(), &TFwUpSvr::serverStopped);
        auto run1 = NewRun();
        auto run2 = NewRun();
        QVERIFY(StartRun(*run1, file, 1));
        QVERIFY(StartRun(*run2, file, 2));
        QCOMPARE(FSvr->ObserverCount(), 2);
        // One observer is left, so the server must keep its ports and stay silent; only the second
        // Close() stops it, and it reports that once.
        run1->Flow->Close();
        QVERIFY(FSvr->GetbServerActive());
        QCOMPARE(stopped.count(), 0);
        run2->Flow->Close();
        QVERIFY(!FSvr->GetbServerActive());
        QCOMPARE(stopped.count(), 1);
        // Binding the port again shows that the system has it back, not just that the server says
        // so.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 67));
    }
};

QTEST_GUILESS_MAIN(TstFwUpNetns)
#include "tst_fwup_netns.moc"
