// Every result the transceiver reports is checked against what the module really holds, under
// timing that shifts, repeats, loses and reorders answers: a value shown as read must be the
// module's value for that command, a save shown as ok must have been taken by that module.
// Failed or timed out is honest; wrong fails the test.

#include "ScriptedLink.h"

#include <QtTest>
#include <memory>

namespace {

constexpr quint32 CHour = 3600 * 1000; // the queue is stepped on the simulated clock only

int Uniform(std::mt19937 &ARandom, int AiMin, int AiMax)
{
    return std::uniform_int_distribution<int>(AiMin, AiMax)(ARandom);
}

bool Chance(std::mt19937 &ARandom, double AdP)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(ARandom) < AdP;
}

// 27 commands of one to four fields; two of them answer alike, as real modules' do.
TScriptedModule MakeModule()
{
    TScriptedModule module;
    for (int i = 1; i <= 27; ++i) {
        QStringList fields;
        for (int f = 0; f <= i % 4; ++f)
            fields << QStringLiteral("v%1_%2").arg(i).arg(f);
        module.Values.insert(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), fields);
    }
    module.Values.insert(QStringLiteral("C05"), {QStringLiteral("on")});
    module.Values.insert(QStringLiteral("C06"), {QStringLiteral("on")});
    return module;
}

struct TTally
{
    int iOk = 0;
    int iWrong = 0;
    int iFailed = 0;
    QStringList Wrong;
};

// The plans of the network in front of the module.
TDeliveryPlan PlanNamed(const QString &AsName)
{
    if (AsName == QLatin1String("late first copy"))
        return
            [](int AiCopy, std::mt19937 &) { return std::vector<int>{AiCopy == 0 ? 1875 : 150}; };
    if (AsName == QLatin1String("varying 200-1500"))
        return [](int, std::mt19937 &r) { return std::vector<int>{Uniform(r, 200, 1500)}; };
    if (AsName == QLatin1String("every answer twice"))
        return [](int, std::mt19937 &r) {
            const int first = Uniform(r, 0, 200);
            return std::vector<int>{first, first + Uniform(r, 50, 300)};
        };
    if (AsName == QLatin1String("20% repeated"))
        return [](int, std::mt19937 &r) {
            const int first = Uniform(r, 0, 200);
            if (Chance(r, 0.2))
                return std::vector<int>{first, first + Uniform(r, 50, 300)};
            return std::vector<int>{first};
        };
    if (AsName == QLatin1String("stale"))
        return [](int, std::mt19937 &r) {
            return Chance(r, 0.05) ? std::vector<int>{} : std::vector<int>{Uniform(r, 0, 200)};
        };
    // The first answer (the MAC check's) lost, a previous run's refusal arriving in its place.
    if (AsName == QLatin1String("old refusal"))
        return [lost = std::make_shared<bool>(false)](int, std::mt19937 &r) {
            if (!*lost) {
                *lost = true;
                return std::vector<int>{};
            }
            return Chance(r, 0.05) ? std::vector<int>{} : std::vector<int>{Uniform(r, 0, 200)};
        };
    if (AsName == QLatin1String("10% lost"))
        return [](int, std::mt19937 &r) {
            return Chance(r, 0.1) ? std::vector<int>{} : std::vector<int>{Uniform(r, 0, 100)};
        };
    // Everything at once; a repeat follows its original (which may be lost) within 0.35 s.
    return [](int, std::mt19937 &r) {
        std::vector<int> copies;
        const int first = Uniform(r, 0, 400);
        if (!Chance(r, 0.05))
            copies.push_back(first);
        if (Chance(r, 0.1))
            copies.push_back(first + Uniform(r, 50, 350));
        return copies;
    };
}

} // namespace

class TstAttribution : public QObject
{
    Q_OBJECT

    // One run: a previous run's answers still under way, then reads (and writes, one refused)
    // of a module behind the named network; every reported result against the module.
    TTally RunOnce(const QString &AsPlan, int AiIntervalMs, int AiResends, bool AbWrites,
                   unsigned AiSeed)
    {
        TFakeTrx trx;
        trx.SetQueueParams(CHour, AiResends);
        trx.SetRefusalPolicy(TRefusalPolicy::GoOn);
        TScriptedModule module = MakeModule();
        module.Refused << QStringLiteral("C02");
        TDevice *dev = trx.Devices().Add();
        dev->setDsMac(module.sMac);
        TScriptedLink link(trx, dev, module, PlanNamed(AsPlan), AiSeed);
        if (AsPlan == QLatin1String("stale") || AsPlan == QLatin1String("old refusal"))
            link.SetStaleChance(0.1);
        if (AsPlan == QLatin1String("old refusal"))
            link.Inject(QStringLiteral("+ERR=-1"), 60);
        link.Inject(QStringLiteral("+OK"), 3);
        link.Inject(QStringLiteral("+OK=v9_0,v9_1"), 40);

        std::vector<TOrder *> orders;
        if (AbWrites)
            for (const char *word : {"C01", "C02", "C03", "C04"}) {
                const QString cmd = QString::fromLatin1(word);
                QStringList fields = module.Values.value(cmd);
                for (QString &f : fields)
                    f += QStringLiteral("w");
                orders.push_back(dev->Orders().AddSave(cmd, fields.join(QLatin1Char(','))));
            }
        for (auto it = module.Values.cbegin(); it != module.Values.cend(); ++it) {
            TQueryOrder *query = dev->Orders().AddQuery(it.key());
            for (int i = 0; i < it.value().size(); ++i)
                query->Params().Add();
            orders.push_back(query);
        }
        trx.Enqueue(dev, orders);
        link.RunUntilDrained(AiIntervalMs, 30 * 60 * 1000);

        TTally tally;
        for (TOrder *order : orders) {
            if (order->OrderStatus() != osSuccess) {
                ++tally.iFailed;
                if (qEnvironmentVariableIsSet("VANTA_TRACE"))
                    qInfo("not ok: %s %d %s", qPrintable(order->sToSendText().trimmed()),
                          order->OrderStatus(), qPrintable(order->sNewRcv()));
                continue;
            }
            bool right = false;
            QString cmd;
            if (const TSaveOrder *save = order->AsSave()) {
                cmd = save->sCmdWord();
                QString wrote = save->sToSendText().trimmed();
                wrote = wrote.mid(wrote.indexOf(QLatin1Char('=')) + 1);
                right = module.Accepted.contains(cmd + QLatin1Char('=') + wrote) &&
                        module.Values.value(cmd).join(QLatin1Char(',')) == wrote;
            } else if (const TQueryOrder *query = order->AsQuery()) {
                cmd = query->sCmdWord();
                right = query->Params().sParamsQueried() ==
                        module.Values.value(cmd).join(QLatin1Char(','));
            }
            ++(right ? tally.iOk : tally.iWrong);
            if (!right)
                tally.Wrong << cmd + QLatin1Char(':') + order->sNewRcv();
        }
        return tally;
    }

private Q_SLOTS:
    void noResultIsWrong_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("resends");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<int>("seeds");
        QTest::newRow("late first copy, fast repeats")
            << "late first copy" << 300 << 3 << false << 1;
        QTest::newRow("delays varying 200-1500 ms, 5 resends")
            << "varying 200-1500" << 300 << 5 << false << 12;
        QTest::newRow("every answer twice") << "every answer twice" << 1000 << 3 << true << 12;
        QTest::newRow("20% repeated") << "20% repeated" << 1000 << 3 << true << 12;
        QTest::newRow("10% lost") << "10% lost" << 500 << 3 << true << 12;
        QTest::newRow("stray old answers, 5% lost") << "stale" << 500 << 3 << true << 12;
        QTest::newRow("refusal of a previous run for a lost MAC check")
            << "old refusal" << 500 << 3 << true << 12;
        QTest::newRow("lost, repeated, late") << "mixed" << 500 << 3 << true << 24;
    }
    void noResultIsWrong()
    {
        QFETCH(QString, plan);
        QFETCH(int, interval);
        QFETCH(int, resends);
        QFETCH(bool, writes);
        QFETCH(int, seeds);
        // A soak run asks for many more seeds than CI does.
        if (const int soak = qEnvironmentVariableIntValue("VANTA_CHECKER_SEEDS"); soak > 0)
            seeds = soak;
        TTally all;
        const int only = qEnvironmentVariableIntValue("VANTA_SEED");
        for (int seed = only > 0 ? only : 1; seed <= (only > 0 ? only : seeds); ++seed) {
            const TTally t = RunOnce(plan, interval, resends, writes, static_cast<unsigned>(seed));
            all.iOk += t.iOk;
            all.iFailed += t.iFailed;
            all.iWrong += t.iWrong;
            for (const QString &w : t.Wrong)
                all.Wrong << QStringLiteral("seed %1 %2").arg(seed).arg(w);
        }
        qInfo("%s: %d ok, %d failed or timed out, %d wrong", qPrintable(plan), all.iOk, all.iFailed,
              all.iWrong);
        QVERIFY2(all.iWrong == 0, qPrintable(all.Wrong.join(QStringLiteral("; "))));
        // Honest failure is allowed, but the link must still get most of the work done.
        QVERIFY2(all.iOk > (all.iOk + all.iFailed) / 2, "fewer than half the results ok");
    }

    // A restart's "+OK" is the module's only once it comes back with its own MAC: the check
    // after it waits out the restart; a module that never comes back times out, its answer kept
    // for the reason, and nothing queued behind the restart is taken from its silence.
    void restartIsProvedByComingBack_data()
    {
        QTest::addColumn<int>("restartMs"); // -1: never back
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("status");
        QTest::newRow("back after 2.5 s, 300 ms steps") << 2500 << 300 << int(osSuccess);
        QTest::newRow("back after 5 s, 1 s steps") << 5000 << 1000 << int(osSuccess);
        QTest::newRow("never back") << -1 << 300 << int(osRequestTimedOut);
    }
    void restartIsProvedByComingBack()
    {
        QFETCH(int, restartMs);
        QFETCH(int, interval);
        QFETCH(int, status);
        TFakeTrx trx;
        trx.SetQueueParams(CHour, 3);
        trx.SetRefusalPolicy(TRefusalPolicy::GoOn);
        TScriptedModule module = MakeModule();
        module.iRestartMs = restartMs;
        TDevice *dev = trx.Devices().Add();
        dev->setDsMac(module.sMac);
        TScriptedLink link(
            trx, dev, module, [](int, std::mt19937 &) { return std::vector<int>{40}; }, 1);
        TSaveOrder *restart = dev->Orders().AddSave(QStringLiteral("Z"), QString());
        restart->setSToSendText(QStringLiteral("AT+Z\r\n"));
        TQueryOrder *query = dev->Orders().AddQuery(QStringLiteral("C07"));
        for (int i = 0; i < module.Values.value(QStringLiteral("C07")).size(); ++i)
            query->Params().Add();
        trx.Enqueue(dev, std::vector<TOrder *>{restart, query});
        QVERIFY(link.RunUntilDrained(interval, 60 * 1000));
        QCOMPARE(module.iRestarts, 1);
        QCOMPARE(int(restart->OrderStatus()), status);
        QCOMPARE(restart->sNewRcv(), QStringLiteral("+OK"));
        if (status == osSuccess) {
            QCOMPARE(int(query->OrderStatus()), int(osSuccess));
            QCOMPARE(query->sNewRcv(), QStringLiteral("+OK=v7_0,v7_1,v7_2,v7_3"));
        } else {
            QVERIFY(query->OrderStatus() != osSuccess);
            // Given the whole restart time before it was given up.
            QVERIFY2(link.NowMs() >= 6000, qPrintable(QString::number(link.NowMs())));
        }
    }
};

QTEST_GUILESS_MAIN(TstAttribution)
#include "tst_attribution.moc"
