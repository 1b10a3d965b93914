// Exchanges with awkward modules end to end, through the send queue the window and the command
// line share: slow answers that overlap resends, values with blanks, commas and quotes, text the
// wire cannot carry, and keys in the log. Real sockets on loopback against the simulator.

#include "UdpRig.h"
#include "base/uGlobals.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QHash>
#include <QtTest>
#include <memory>

namespace {

struct TSim
{
    ModsimProcess Process;
    quint16 Port = 0;
};

// One module; AExtra picks its behaviour.
std::unique_ptr<TSim> StartSim(const QStringList &AExtra)
{
    auto sim = std::make_unique<TSim>();
    sim->Port = FreeUdpPort();
    if (!sim->Process.start(QStringList{QStringLiteral("--port"), QString::number(sim->Port),
                                        QStringLiteral("--count"), QStringLiteral("1")} +
                            AExtra))
        return nullptr;
    return sim;
}

// What the simulated module 1 holds before anything is saved.
const QHash<QString, QString> CFacts{
    {QStringLiteral("VER"), QStringLiteral("V1.0.0")},
    {QStringLiteral("MAC"), QStringLiteral("02A5C0000001")},
    {QStringLiteral("MID"), QStringLiteral("Vanta-Sim-0001")},
    {QStringLiteral("UART"), QStringLiteral("115200,8,1,NONE,NFC")},
    {QStringLiteral("SOCK"), QStringLiteral("TCPS,0.0.0.0,8899")},
};

int ParamCount(const QString &AsWord)
{
    return int(CFacts.value(AsWord).count(QLatin1Char(','))) + 1;
}

TDevice *FindModule(TUdpRig &ARig)
{
    ARig.Trx.Search();
    if (!QTest::qWaitFor([&ARig] { return ARig.Trx.Devices().Count() == 1; }, 5000))
        return nullptr;
    return ARig.Trx.Devices().GetItem(0);
}

// Runs the orders through the device's queue until it drains; false on a time-out.
bool RunQueue(TUdpRig &ARig, TDevice *ADev, const std::vector<TOrder *> &AOrders, int AiMs)
{
    ARig.Trx.Enqueue(ADev, AOrders);
    ARig.Trx.StartQueue(ADev);
    return QTest::qWaitFor([ADev] { return ADev->Queue().empty(); }, AiMs);
}

const TOrderEvent *EventOf(const TUdpRig &ARig, const TOrder *AOrder)
{
    for (const TOrderEvent &e : ARig.Events)
        if (e.Order == AOrder)
            return &e;
    return nullptr;
}

QStringList Queried(const TQueryOrder *AOrder)
{
    QStringList values;
    for (int i = 0; i < AOrder->Params().Count(); ++i)
        values << AOrder->Params().GetItem(i)->sParamQueried();
    return values;
}

} // namespace

class TstUdpExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        GShowStream = true;
        QVERIFY2(QFile::exists(ModsimProcess::program()), "build the modsim target");
    }

    // No request id on the wire: a module slower than the resend interval answers the first
    // send and every resend. Those extra answers must never be taken as the next command's.
    void lateAnswersStayWithTheirCommand_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("resends");
        QTest::addColumn<bool>("save"); // else a read
        QTest::addColumn<bool>("answered");

        const struct
        {
            const char *name;
            int interval, delay, resends;
            bool answered;
        } timings[] = {
            {"answers within the interval", 400, 100, 3, true},
            {"answers after one resend", 300, 500, 3, true},
            {"answers after two resends", 200, 500, 3, true},
            {"answers after every resend", 200, 800, 1, false},
        };
        for (const auto &t : timings)
            for (const bool save : {false, true})
                QTest::addRow("%s, %s", t.name, save ? "save with a refused command" : "read")
                    << t.interval << t.delay << t.resends << save << t.answered;
    }
    void lateAnswersStayWithTheirCommand()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, delayMs);
        QFETCH(int, resends);
        QFETCH(bool, save);
        QFETCH(bool, answered);
        auto sim = StartSim({QStringLiteral("--delay"), QString::number(delayMs),
                             QStringLiteral("--error"), QStringLiteral("TMODE")});
        QVERIFY(sim);
        TUdpRig rig(sim->Port, quint32(intervalMs), resends);
        TDevice *dev = FindModule(rig);
        QVERIFY(dev);
        // As the command line runs a set: a refused command does not stop the others.
        rig.Trx.SetRefusalPolicy(TRefusalPolicy::GoOn);

        std::vector<TOrder *> orders;
        if (save) {
            orders = {
                dev->Orders().AddSave(QStringLiteral("UART"), QStringLiteral("9600,8,1,NONE,NFC")),
                dev->Orders().AddSave(QStringLiteral("TMODE"), QStringLiteral("CMD")),
                dev->Orders().AddSave(QStringLiteral("SOCK"),
                                      QStringLiteral("TCPC,10.0.0.9,8899"))};
        } else {
            for (const char *word : {"VER", "MAC", "MID", "UART"})
                orders.push_back(rig.QueueQuery(dev, QString::fromLatin1(word),
                                                ParamCount(QString::fromLatin1(word))));
            rig.Trx.ClearQueue(dev);
        }
        const int budget = int(orders.size()) * (resends + 6) * (intervalMs + delayMs) + 2000;
        QVERIFY(RunQueue(rig, dev, orders, budget));

        if (!answered) {
            // The first command timed out and took the queue with it; a new read started at
            // once must not receive the answers of the old one.
            const TOrderEvent *first = EventOf(rig, orders.front());
            QVERIFY(first);
            QCOMPARE(first->Status, osRequestTimedOut);
            TQueryOrder *mac = rig.QueueQuery(dev, QStringLiteral("MAC"), 1);
            rig.Trx.ClearQueue(dev);
            QVERIFY(RunQueue(rig, dev, {mac}, budget));
            const TOrderEvent *e = EventOf(rig, mac);
            QVERIFY(e);
            // Either its own answer or none in time: never a refusal or a value of the other.
            QVERIFY2(
                e->Status == osRequestTimedOut ||
                    (e->Status == osSuccess && e->Values == CFacts.value(QStringLiteral("MAC"))),
                qPrintable(QStringLiteral("status %1, %2").arg(e->Status).arg(e->Values)));
            return;
        }
        for (TOrder *order : orders) {
            const TOrderEvent *e = EventOf(rig, order);
            QVERIFY(e);
            if (const TQueryOrder *q = order->AsQuery()) {
                QCOMPARE(e->Status, osSuccess);
                QCOMPARE(e->Values, CFacts.value(q->sCmdWord()));
            } else {
                const bool refused = order->AsSave()->sCmdWord() == QLatin1String("TMODE");
                QCOMPARE(e->Status, refused ? osFailure : osSuccess);
            }
        }
        if (save) {
            // The module holds what was confirmed, and only that.
            TQueryOrder *sock = dev->Orders().AddQuery(QStringLiteral("SOCK"));
            for (int i = 0; i < 3; ++i)
                sock->Params().Add();
            QVERIFY(RunQueue(rig, dev, {sock}, budget));
            QCOMPARE(sock->Params().sParamsQueried(), QStringLiteral("TCPC,10.0.0.9,8899"));
        }
    }

    // Read a value, save it back, read again: the module holds exactly what it held, whether it
    // quotes values in its answers or not.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<bool>("bareAnswers");
        QTest::addColumn<QString>("value");
        const QStringList both{QStringLiteral("HomeNet"), QStringLiteral("My Net"),
                               QStringLiteral("say \"hi\""), QString()};
        for (const bool bare : {false, true})
            for (const QString &v : both)
                QTest::addRow("%s, \"%s\"", bare ? "bare answers" : "quoted answers", qPrintable(v))
                    << bare << v;
        // A bare answer cannot show where a value with a comma ends.
        QTest::addRow("quoted answers, comma") << false << QStringLiteral("Cafe, Free");
        QTest::addRow("quoted answers, blanks at the ends") << false << QStringLiteral(" pad ");
    }
    void valuesRoundTrip()
    {
        QFETCH(bool, bareAnswers);
        QFETCH(QString, value);
        auto sim =
            StartSim(bareAnswers ? QStringList{QStringLiteral("--bare-values")} : QStringList{});
        QVERIFY(sim);
        TUdpRig rig(sim->Port, 1000, 3);
        TDevice *dev = FindModule(rig);
        QVERIFY(dev);
        const QStringList held{QStringLiteral("TCPC"), value, QStringLiteral("8899")};
        const auto read = [&rig, dev]() -> QStringList {
            TQueryOrder *q = dev->Orders().AddQuery(QStringLiteral("SOCK"));
            for (int i = 0; i < 3; ++i)
                q->Params().Add();
            if (!RunQueue(rig, dev, {q}, 5000) || q->OrderStatus() != osSuccess)
                return {QStringLiteral("(not read)")};
            return Queried(q);
        };

        TSaveOrder *first = dev->Orders().AddSaveFields(QStringLiteral("SOCK"), held);
        QVERIFY(RunQueue(rig, dev, {first}, 5000));
        QCOMPARE(first->OrderStatus(), osSuccess);
        const QStringList got = read();
        QCOMPARE(got, held);
        TSaveOrder *back = dev->Orders().AddSaveFields(QStringLiteral("SOCK"), got);
        QVERIFY(RunQueue(rig, dev, {back}, 5000));
        QCOMPARE(back->OrderStatus(), osSuccess);
        QCOMPARE(read(), held);
    }

    // Text the network wire (7-bit ASCII) cannot carry is refused before sending, with the
    // characters named; the order fails and the module keeps its value.
    void unsendableTextRefused_data()
    {
        QTest::addColumn<bool>("asOrder"); // else free text
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("module name in Chinese")
            << true << QStringLiteral("车间一号") << QStringLiteral("\"车\" (U+8F66)");
        QTest::newRow("module name with umlauts")
            << true << QStringLiteral("Über-Gerät") << QStringLiteral("\"Ü\" (U+00DC), \"ä\"");
        QTest::newRow("line break inside a value")
            << true << QStringLiteral("Lab\r\nAT+RELD") << QStringLiteral("line break");
        QTest::newRow("free text with umlauts")
            << false << QStringLiteral("Über-Gerät") << QStringLiteral("\"Ü\" (U+00DC), \"ä\"");
    }
    void unsendableTextRefused()
    {
        QFETCH(bool, asOrder);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        auto sim = StartSim({});
        QVERIFY(sim);
        TUdpRig rig(sim->Port, 1000, 3);
        TDevice *dev = FindModule(rig);
        QVERIFY(dev);

        if (asOrder) {
            TSaveOrder *save = dev->Orders().AddSaveFields(QStringLiteral("MID"), {text});
            QVERIFY(RunQueue(rig, dev, {save}, 5000));
            const TOrderEvent *e = EventOf(rig, save);
            QVERIFY(e);
            QCOMPARE(e->Status, osFailure);
            QVERIFY2(save->sNewRcv().contains(reason), qPrintable(save->sNewRcv()));
        } else {
            rig.Trx.SendStrToDev(dev, QStringLiteral("AT+MID=") + text + QStringLiteral("\r\n"));
        }
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+MID")), 0);
        QCOMPARE(rig.CountLines(ltWarn, reason), 1);
        TQueryOrder *mid = rig.QueueQuery(dev, QStringLiteral("MID"), 1);
        rig.Trx.ClearQueue(dev);
        QVERIFY(RunQueue(rig, dev, {mid}, 5000));
        QCOMPARE(Queried(mid), QStringList{CFacts.value(QStringLiteral("MID"))});
    }

    // The station key goes out in a save and comes back in the answer to the query; neither
    // shows it, as text or as hexadecimal, and the network name stays readable.
    void keysNeverLogged_data()
    {
        QTest::addColumn<bool>("split");
        QTest::newRow("whole answers") << false;
        QTest::newRow("answers in two pieces") << true;
    }
    void keysNeverLogged()
    {
        QFETCH(bool, split);
        auto sim = StartSim(split ? QStringList{QStringLiteral("--split")} : QStringList{});
        QVERIFY(sim);
        TUdpRig rig(sim->Port, 1000, 3);
        rig.Trx.SetDebugMode(true);
        TDevice *dev = FindModule(rig);
        QVERIFY(dev);
        TSaveOrder *save = dev->Orders().AddSaveFields(
            QStringLiteral("WSTA"), {QStringLiteral("Cafe, Free"), QStringLiteral("Secret123")});
        TQueryOrder *query = dev->Orders().AddQuery(QStringLiteral("wsta"));
        query->Params().Add();
        query->Params().Add();
        QVERIFY(RunQueue(rig, dev, {save, query}, 5000));
        // An answer in pieces is judged on its first piece; only its log matters here.
        if (!split)
            QCOMPARE(Queried(query),
                     (QStringList{QStringLiteral("Cafe, Free"), QStringLiteral("Secret123")}));
        const QString log = rig.LogText();
        QVERIFY2(!log.contains(QLatin1String("Secret123")), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("53 65 63 72 65 74")), qPrintable(log));
        QCOMPARE(rig.CountLines(ltTx, QStringLiteral("AT+WSTA=\"Cafe, Free\",******")), 1);
        if (!split)
            QCOMPARE(rig.CountLines(ltRxOk, QStringLiteral("+OK=\"Cafe, Free\",******")), 1);
    }
};

QTEST_GUILESS_MAIN(TstUdpExchange)
#include "tst_udp_exchange.moc"
