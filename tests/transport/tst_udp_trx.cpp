// The network transceiver end to end: real sockets on loopback against the module simulator.

#include "UdpRig.h"
#include "base/uGlobals.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"

#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

namespace {

// Runs the transceiver through a test rig against simulator processes or plain sockets on
// loopback. A typical test takes a free port, brings up the far side, builds a TUdpRig on the same
// port, searches, waits for the device list to fill, then queues orders on a device. Results are
// read from two places: rig.Events, in the order the orders ended, and the log, where lines are
// counted by type, text and address head. Both pile up over a test, so later checks expect running
// totals. The far side has to be up before Search, since the search is sent once and not repeated.
// Two tests and the two text tables use the transceiver or its static helpers with no far side at
// all.
const QString CLo = QStringLiteral("127.0.0.1");

// Starts modsim with its built-in commands on APort; the extra arguments pick the behaviour.
std::unique_ptr<TChildProcess> StartModSim(quint16 APort, int ACount, const QStringList &AExtra,
                                           QString *AError)
{
    // Ownership passes to the caller, and the simulator lives as long as the returned pointer.
    // Tests hold it in a local declared before the rig, so the rig is destroyed first.
    auto sim = std::make_unique<TChildProcess>();
    QStringList args{QStringLiteral("--port"),  QString::number(APort),
                     QStringLiteral("--count"), QString::number(ACount),
                     QStringLiteral("--db"),    QStringLiteral("/nonexistent/none.db")};
    args << AExtra;
    // On failure the half-started process object dies with the local pointer and the caller gets
    // null. The reason is left in AError, which the callers print.
    if (!sim->Start(BinPath(QStringLiteral("modsim")), args, QStringLiteral("modules on"), 10000,
                    AError))
        return nullptr;
    return sim;
}

} // namespace

// Qt Test runs the private slots one by one. A slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row.
class TstUdpTrx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A global, set once here, so it holds for every test that follows.
        GShowStream = true;
        // A failure in initTestCase keeps all the test functions from running, so a simulator that
        // was not built gives one clear message instead of a failure in each test.
        QVERIFY2(QFile::exists(BinPath(QStringLiteral("modsim"))), "build the modsim target");
    }

    void searchRegistersModules()
    {
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim = StartModSim(port, 4, {}, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 3600000, 3);
        std::vector<TDevice *> announced;
        // Collects each announcement, so that a device announced twice or not at all shows up in
        // the size check.
        rig.Trx.RegisterOnNewDev([&announced](TDevice *d) { announced.push_back(d); });
        rig.Trx.SetDebugMode(true);

        rig.Trx.Search();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Trx.Devices().Count(), 4, 5000);
        // Compared without waiting: a device has to be announced in the same turn of the event
        // loop that adds it to the list.
        QCOMPARE(announced.size(), size_t(4));
        QVERIFY(rig.Trx.GetIsActive());
        for (int n = 1; n <= 4; ++n) {
            const QString ip = QStringLiteral("127.0.0.%1").arg(n + 1);
            TDevice *dev = rig.DeviceAt(ip);
            QVERIFY2(dev, qPrintable(ip));
            QCOMPARE(dev->DsIp(), ip);
            QCOMPARE(dev->DsMac(), QStringLiteral("02A5C0%1").arg(n, 6, 10, QLatin1Char('0')));
            QCOMPARE(dev->DsName(), QStringLiteral("Vanta-Sim-%1").arg(n, 4, 10, QLatin1Char('0')));
            QCOMPARE(dev->DsVer(), QStringLiteral("V1.0.0"));
            QCOMPARE(dev->BindIP(), CLo);
            QCOMPARE(dev->BindPort(), port);
            QCOMPARE(dev->BindPeerPort(), port);
            QCOMPARE(dev->BindIndex(), 0);
            QCOMPARE(dev->Subnet(), QStringLiteral("127.0.0.0/8")); // the loopback network
        }
        const QString searchOrigin =
            QStringLiteral("[127.0.0.1:%1 -> 255.255.255.255:%1]").arg(port);
        // The head shows that the search port is the source port as well as the destination port.
        // With four modules answering, the search itself still goes out once.
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("VANTA-FIND"), searchOrigin), 1);
        // Debug mode: the same datagram again as hexadecimal bytes, each followed by a blank.
        QCOMPARE(
            rig.CountLines(ltTx, QStringLiteral("56 41 4E 54 41 2D 46 49 4E 44 "), searchOrigin),
            1);
        // This is module 2. In a received line the arrow is turned round, with the local end still
        // first.
        QCOMPARE(rig.CountLines(ltRxOk, QStringLiteral("02A5C0000002"),
                                QStringLiteral("[127.0.0.1:%1 <- 127.0.0.3:%1]").arg(port)),
                 1);

        // Known peers answer the next search: no second entry, and no rebinding.
        rig.Trx.Search();
        // The count covers both rounds: one answer of module 4 from the first search and one from
        // this one. Waiting for it makes sure the second round has really been answered before the
        // list is checked for duplicates.
        QTRY_COMPARE(rig.CountLines(ltRxOk, QStringLiteral("02A5C0000004")), 2);
        QCOMPARE(rig.Trx.Devices().Count(), 4);
        // The local addresses are logged when the bindings are built, so a count still at 1 after
        // two searches means the sockets were kept.
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("Local IP:\r\n127.0.0.1\r\n")), 1);

        // Another port: all bindings are rebuilt on it.
        const quint16 port2 = FreeUdpPort();
        rig.Trx.setISearchPort(port2);
        rig.Trx.Search();
        // No event loop turn lies between setting the port and this check, so the rebuild must be
        // complete when Search returns.
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("Local IP:")), 2);
        QCOMPARE(rig.Trx.UdpSvr()->Binding(0).Port, port2);
        QVERIFY(rig.Trx.SetIsActive(false));
        QVERIFY(!rig.Trx.GetIsActive());
    }

    // The network an answer is told to come from, by its sender and the local address it
    // arrived on (loopback is 127.0.0.1/8 here).
    void subnetOfAnswer_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("subnet");
        QTest::newRow("in the local network") << "127.0.0.5" << CLo << "127.0.0.0/8";
        QTest::newRow("edge of the network") << "127.255.255.255" << CLo << "127.0.0.0/8";
        QTest::newRow("outside it") << "128.0.0.1" << CLo << QString();
        // The sender would fit the loopback network, but the local address belongs to no adapter,
        // so there is no network to measure it against and the result is empty.
        QTest::newRow("not a local address") << "127.0.0.5"
                                             << "10.99.99.99" << QString();
        QTest::newRow("IPv6 sender") << "::1" << CLo << QString();
        QTest::newRow("no sender") << QString() << CLo << QString();
    }

    void subnetOfAnswer()
    {
        QFETCH(QString, peer);
        QFETCH(QString, local);
        QFETCH(QString, subnet);
        // A new transceiver for each row, so the first call below starts with nothing looked up.
        // No search or open socket is needed for this.
        TUdpTrx trx;
        // Twice: the second answer is told from what the first one looked up.
        QCOMPARE(trx.SubnetOf(peer, local), subnet);
        QCOMPARE(trx.SubnetOf(peer, local), subnet);
    }

    void readAndSave()
    {
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim = StartModSim(port, 1, {}, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 1000, 3);
        rig.Trx.Search();
        QTRY_COMPARE(rig.Trx.Devices().Count(), 1);
        TDevice *dev = rig.Trx.Devices().GetItem(0);

        // The last argument matches the number of comma-separated values in the answer: five for
        // UART, three for SOCK, one for VER.
        rig.QueueQuery(dev, QStringLiteral("UART"), 5);
        rig.QueueQuery(dev, QStringLiteral("SOCK"), 3);
        rig.QueueQuery(dev, QStringLiteral("VER"), 1);
        rig.Trx.tmrSendTimer(); // the first goes now; each reply sends the next
        QTRY_COMPARE_WITH_TIMEOUT(rig.Events.size(), size_t(3), 3000);
        QCOMPARE(rig.Events[0].Values, QStringLiteral("115200,8,1,NONE,NFC"));
        QCOMPARE(rig.Events[1].Values, QStringLiteral("TCPS,0.0.0.0,8899"));
        QCOMPARE(rig.Events[2].Values, QStringLiteral("V1.0.0"));
        for (const TOrderEvent &e : rig.Events)
            QCOMPARE(e.Status, osSuccess);

        TSaveOrder *save =
            dev->Orders().AddSave(QStringLiteral("UART"), QStringLiteral("9600,8,1,NONE,NFC"));
        // The save is queued before the query for the same word, so the query reads back what the
        // save wrote: 9600 instead of the 115200 seen above.
        rig.Trx.Enqueue(dev, save);
        rig.QueueQuery(dev, QStringLiteral("UART"), 5);
        rig.Trx.tmrSendTimer();
        // Three events from the reads above plus two new ones. The save is therefore event 3 and
        // the read-back event 4.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Events.size(), size_t(5), 3000);
        QCOMPARE(rig.Events[3].Order, save);
        QCOMPARE(rig.Events[3].Status, osSuccess);
        QCOMPARE(rig.Events[4].Values, QStringLiteral("9600,8,1,NONE,NFC"));
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+UART=9600,8,1,NONE,NFC\r\n"),
                                QStringLiteral("[127.0.0.1:%1 -> 127.0.0.2:%1]").arg(port)),
                 1);
        // Waited for, not compared at once: the queue can outlast the last order's event, because
        // an exchange closes with another check of the MAC.
        QTRY_VERIFY(dev->Queue().empty());
    }

    // One module behaving one way; the head order's outcome and what went out.
    void moduleBehaviours_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("resends");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("value");
        // Three orders are queued. If the first succeeds, all three report; if it fails, the other
        // two are dropped without events of their own, which leaves one.
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("verSends");
        QTest::newRow("echo") << QStringList{QStringLiteral("--echo")} << 3 << int(osSuccess)
                              << QStringLiteral("V1.0.0") << 3 << 1;
        QTest::newRow("echo, split after it")
            << QStringList{QStringLiteral("--echo"), QStringLiteral("--split")} << 3
            << int(osSuccess) << QStringLiteral("V1.0.0") << 3 << 1;
        // The answer is whole at its line end: never a value cut in two.
        QTest::newRow("split answer") << QStringList{QStringLiteral("--split")} << 3
                                      << int(osSuccess) << QStringLiteral("V1.0.0") << 3 << 1;
        // Three resends are allowed, yet VER goes out once: an error reply is an answer and ends
        // the order, and only silence leads to a resend.
        QTest::newRow("error reply")
            << QStringList{QStringLiteral("--error"), QStringLiteral("VER")} << 3 << int(osFailure)
            << QString() << 1 << 1;
        // The check of its MAC that opens the exchange times out; nothing else goes out.
        QTest::newRow("silent") << QStringList{QStringLiteral("--silent")} << 2
                                << int(osRequestTimedOut) << QString() << 1 << 0;
    }
    void moduleBehaviours()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, resends);
        QFETCH(int, status);
        QFETCH(QString, value);
        QFETCH(int, events);
        QFETCH(int, verSends);
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim = StartModSim(port, 1, simArgs, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 150, resends);
        rig.Trx.Search();
        // Even the silent module gets listed, because it still answers the search and keeps quiet
        // only to commands.
        QTRY_COMPARE(rig.Trx.Devices().Count(), 1);
        TDevice *dev = rig.Trx.Devices().GetItem(0);
        // Nothing calls tmrSendTimer by hand in this test, so the queue has to start on its own.
        TQueryOrder *ver = rig.QueueQuery(dev, QStringLiteral("VER"), 1);
        rig.QueueQuery(dev, QStringLiteral("MAC"), 1);
        rig.QueueQuery(dev, QStringLiteral("MID"), 1);

        QTRY_COMPARE_WITH_TIMEOUT(int(rig.Events.size()), events, 5000);
        QTRY_VERIFY(dev->Queue().empty());
        // In the silent case VER was never sent, but the timeout of the MAC check is still
        // reported on VER, as the order at the head of the queue.
        QCOMPARE(rig.Events[0].Order, ver);
        QCOMPARE(int(rig.Events[0].Status), status);
        if (status == osSuccess)
            QCOMPARE(rig.Events[0].Values, value);
        // Only sent lines are counted, so the copy that an echoing module returns does not add to
        // the number.
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+VER\r\n")), verSends);
        QVERIFY(!rig.RawTexts.empty() || status == osRequestTimedOut);
    }

    // A silent module does not hold up another; each queue runs on its own.
    void twoDevicesIndependent()
    {
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim =
            StartModSim(port, 2, {QStringLiteral("--module"), QStringLiteral("2:silent")}, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 200, 1);
        rig.Trx.Search();
        QTRY_COMPARE(rig.Trx.Devices().Count(), 2);
        TDevice *talker = rig.DeviceAt(QStringLiteral("127.0.0.2"));
        TDevice *mute = rig.DeviceAt(QStringLiteral("127.0.0.3"));
        QVERIFY(talker && mute);
        // The silent device is queued first, so with one shared queue its timeouts would hold back
        // the talker's orders.
        rig.QueueQuery(mute, QStringLiteral("VER"), 1);
        rig.QueueQuery(mute, QStringLiteral("MAC"), 1);
        for (const char *word : {"VER", "MAC", "MID"})
            rig.QueueQuery(talker, QString::fromLatin1(word), 1);
        rig.QueueQuery(talker, QStringLiteral("UART"), 5);

        QTRY_VERIFY_WITH_TIMEOUT(talker->Queue().empty() && mute->Queue().empty(), 5000);
        int talkerOk = 0;
        int muteTimedOut = 0;
        for (const TOrderEvent &e : rig.Events) {
            talkerOk += e.Dev == talker && e.Status == osSuccess ? 1 : 0;
            muteTimedOut += e.Dev == mute && e.Status == osRequestTimedOut ? 1 : 0;
        }
        // The talker's four orders all succeed. The silent device had two but reports one, since
        // the second is dropped with the first; the total of 5 rules out any further event.
        QCOMPARE(talkerOk, 4);
        QCOMPARE(muteTimedOut, 1);
        QCOMPARE(rig.Events.size(), size_t(5));
        const QString toMute = QStringLiteral("-> 127.0.0.3:%1]").arg(port);
        // Only the check of its MAC went out to the silent one, sent and resent.
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+VER"), toMute), 0);
        // The first send plus the single resend allowed by the rig's last argument.
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+MAC"), toMute), 2);
    }

    // Several modules read at once: every answer lands on the order it answers. A reply of one
    // module must not make the others resend early, or their second answers would be taken as
    // the replies to their next commands.
    void parallelReadsKeepAnswersApart()
    {
        // The rig's 2000 is far above the simulator's delay of 30, so a resend here can only come
        // from a mistake in the timing, not from a slow answer.
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim = StartModSim(port, 3, {QStringLiteral("--delay"), QStringLiteral("30")}, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 2000, 3);
        rig.Trx.Search();
        QTRY_COMPARE(rig.Trx.Devices().Count(), 3);
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 4; ++i) {
                // MAC and MID alternate so that an answer shifted by one order carries the wrong
                // kind of value and is noticed. Three devices with four rounds of two reads make
                // the 24 events awaited below.
                rig.QueueQuery(rig.Trx.Devices().GetItem(d), QStringLiteral("MAC"), 1);
                rig.QueueQuery(rig.Trx.Devices().GetItem(d), QStringLiteral("MID"), 1);
            }
        rig.Trx.tmrSendTimer();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Events.size() == 24, 10000);
        for (const TOrderEvent &e : rig.Events) {
            QCOMPARE(e.Status, osSuccess);
            const QString word = e.Order->AsQuery()->sCmdWord();
            // The expected value comes from the device's own search answer. MAC and name differ
            // between modules, so an answer credited to the wrong device fails as well.
            QCOMPARE(e.Values, word == QLatin1String("MAC") ? e.Dev->DsMac() : e.Dev->DsName());
        }
        for (int d = 0; d < 3; ++d) {
            const QString toDev = QStringLiteral("-> %1:%2]")
                                      .arg(rig.Trx.Devices().GetItem(d)->BindPeerIP())
                                      .arg(port);
            // No resends: four reads of each, plus the check of the MAC before and after.
            QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+MID"), toDev), 4);
            QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+MAC"), toDev), 6);
        }
    }

    // Junk from peers that are not modules is logged or dropped; the server keeps working.
    void badInputFromUnknownPeers()
    {
        const quint16 port = FreeUdpPort();
        TUdpRig rig(port, 3600000, 3);
        rig.Trx.Search();
        QVERIFY(rig.Trx.GetIsActive());
        QUdpSocket peer;
        // Port 0 lets the system pick a free port, so this sender differs from the server in port
        // as well as in address.
        QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        const QHostAddress to(CLo);
        QByteArray noise(600, Qt::Uninitialized);
        // The fixed seed gives the same 600 bytes on every run, so a failure can be repeated.
        QRandomGenerator rng(42);
        for (char &c : noise)
            c = char(rng.bounded(256));
        // The explicit lengths keep the bytes after an embedded NUL, where a plain literal would
        // end. The last entry has the shape of a module description, but its address has only
        // three parts, so it must not be listed.
        const QList<QByteArray> junk{noise,
                                     QByteArray(9000, 'A'),
                                     QByteArray("\xff\xfe\xc3(\x80", 5),
                                     QByteArray("AB\0CD\x1b[2J", 9),
                                     QByteArray("ERR boom"),
                                     QByteArray("+ERR=-1"),
                                     QByteArray(),
                                     QByteArray("1.2.3,02A5C0ABCDEF,x,V1")};
        // An empty datagram is sent too, and writeDatagram then returns 0, which equals its size.
        for (const QByteArray &d : junk)
            QCOMPARE(peer.writeDatagram(d, to, port), qint64(d.size()));
        // The last one is a valid description with a byte above 127 in its name.
        QVERIFY(peer.writeDatagram(QByteArray("127.0.0.9,02A5C0ABCDEF,x\xe9y,V1"), to, port) > 0);
        // The junk left the same socket earlier, so once this device is listed the junk has been
        // handled as well. The log counts below rely on that and do not wait.
        QTRY_COMPARE(rig.Trx.Devices().Count(), 1);
        TDevice *dev = rig.Trx.Devices().GetItem(0);
        QCOMPARE(dev->DsName(), QStringLiteral("x\\xE9y"));
        QCOMPARE(rig.CountLines(ltRxOk, QStringLiteral("127.0.0.9,02A5C0ABCDEF,x\\xE9y,V1")), 1);
        // The oversized datagram is reported by its length in a warning.
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("9000 bytes")), 1);
        QCOMPARE(rig.CountLines(ltRxErr, QStringLiteral("ERR boom")), 1);
        QCOMPARE(rig.CountLines(ltRxErr, QStringLiteral("+ERR=-1")), 1);
        // Control bytes appear in the log as visible escapes, here 00 and 1B, while the printable
        // characters around them stay as they are.
        QCOMPARE(rig.CountLines(ltRxOk, QStringLiteral("AB\\x00CD\\x1B[2J")), 1);

        // Out: text with characters above 127 would arrive changed, so it does not go at all;
        // the log names them (a surrogate pair is one character).
        rig.Trx.SendStrToDev(dev, QStringLiteral("AT+MID=Z\u00e9\U0001F600!\r\n"));
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("\"\u00e9\" (U+00E9), \"\U0001F600\" "
                                                       "(U+1F600)")),
                 1);
        rig.Trx.SendStrToDev(dev, QStringLiteral("AT+MID=Z!\r\n"));
        // The first datagram to reach the peer is the plain text sent second, which proves that
        // the refused one never left.
        QTRY_VERIFY(peer.hasPendingDatagrams());
        QByteArray got(peer.pendingDatagramSize(), Qt::Uninitialized);
        peer.readDatagram(got.data(), got.size());
        QCOMPARE(got, QByteArray("AT+MID=Z!\r\n"));

        // The same module (MAC and address) answering from another port is another path to
        // it, not another module: one entry with both paths; commands keep the first.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        // The name differs from the first answer on purpose: MAC and address decide that it is the
        // same module, not the name.
        other.writeDatagram(QByteArray("127.0.0.9,02A5C0ABCDEF,again,V1"), to, port);
        QTRY_COMPARE(dev->Paths().size(), size_t(2));
        QCOMPARE(rig.Trx.Devices().Count(), 1);
        QCOMPARE(dev->Paths().at(1).PeerPort, other.localPort());
        // Commands still go to the port that was heard first; the new path is only added behind it
        // and flagged as a conflict.
        QCOMPARE(dev->BindPeerPort(), peer.localPort());
        QVERIFY(dev->HasConflict(ckPaths));
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("heard through 2 paths")), 1);
    }

    void portHeldByAnotherProcess()
    {
        const quint16 port = FreeUdpPort();
        TChildProcess holder;
        QString error;
        const QString script = QStringLiteral("import socket,sys,time\n"
                                              "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                              "s.bind(('127.0.0.1',%1))\n"
                                              "print('holding',flush=True)\n"
                                              "time.sleep(120)\n")
                                   .arg(port);
        // The script prints its line only after the bind has succeeded, so seeing it means the
        // port is taken. The flush is needed because Python holds back output written to a pipe,
        // and the script then sleeps.
        QVERIFY2(holder.Start(QStringLiteral("python3"), {QStringLiteral("-c"), script},
                              QStringLiteral("holding"), 10000, &error),
                 qPrintable(error));
        TUdpRig rig(port, 3600000, 3);
        rig.Trx.Search();
        QVERIFY(!rig.Trx.GetIsActive());
        // The warning names the real program file, while python3 is often a link to a versioned
        // one. Resolving the link under /proc gives the path to compare with; it is empty if the
        // process is gone, hence the check that follows.
        const QString path =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(holder.Pid())).canonicalFilePath();
        QVERIFY(!path.isEmpty());
        QCOMPARE(
            rig.CountLines(
                ltWarn, QStringLiteral("Port is occupied\r\nPort: %1\r\nProcess ID: %2\r\nPath: %3")
                            .arg(port)
                            .arg(holder.Pid())
                            .arg(path)),
            1);
        // With the port taken, the failed search must not go out from some other port.
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("VANTA-FIND")), 0);

        holder.Stop();
        // The same transceiver recovers with a plain new search once the port is free. The warning
        // count stays at 1, so the second attempt found no holder.
        rig.Trx.Search();
        QVERIFY(rig.Trx.GetIsActive());
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("VANTA-FIND")), 1);
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("Port is occupied")), 1);
    }

    // The current device dies with the registry: the transceiver forgets it, even when a new
    // device takes its place.
    void currentDeviceGoneWithRegistry()
    {
        TUdpTrx trx;
        TUdpBinding binding{CLo, 1, QStringLiteral("127.0.0.2"), 2, 0};
        TDevice *dev = trx.Devices().AddEx(QStringLiteral("127.0.0.2"),
                                           QStringLiteral("02A5C0000001"), {}, {}, binding);
        trx.SetCurrentDev(dev);
        QCOMPARE(trx.GetCurrentDev(), dev);
        // This destroys the device, so dev dangles from here on and must not be used again.
        trx.Devices().Clear();
        QCOMPARE(trx.GetCurrentDev(), nullptr);
        // The new device may get the same memory as the old one, so a pointer merely kept and
        // looked up in the list would seem valid again.
        trx.Devices().Add();
        QCOMPARE(trx.GetCurrentDev(), nullptr);
    }

    void wireText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("readBack"); // what the wire's bytes read as
        QTest::newRow("ascii") << QStringLiteral("AT+VER\r\n") << QByteArray("AT+VER\r\n")
                               << QStringLiteral("AT+VER\r\n");
        QTest::newRow("latin1") << QStringLiteral("a\u00e9b") << QByteArray("a?b")
                                << QStringLiteral("a?b");
        // The character takes two UTF-16 units in the string but becomes a single question mark,
        // not two.
        QTest::newRow("astral") << QStringLiteral("\U0001F600") << QByteArray("?")
                                << QStringLiteral("?");
        QTest::newRow("nul") << QString(QChar(0)) << QByteArray(1, '\0') << QString(QChar(0));
        // Going out, a written-out \xe9 becomes the one byte E9 and a doubled backslash becomes
        // one. Reading back gives upper-case digits and doubles the backslash again, so the text
        // read can be sent once more and yields the same bytes.
        QTest::newRow("escapes") << QStringLiteral("Caf\\xe9 a\\\\b") << QByteArray("Caf\xe9 a\\b")
                                 << QStringLiteral("Caf\\xE9 a\\\\b");
    }
    void wireText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        QFETCH(QString, readBack);
        QCOMPARE(TUdpSvr::StrToWire(text), wire);
        QCOMPARE(TUdpSvr::WireToStr(wire), readBack);
    }
};

// The sockets and timers need an event loop but no display, which this main provides. The moc
// include after it is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TstUdpTrx)
#include "tst_udp_trx.moc"
