// The send queue discipline, stepped by hand with a transport that only records its sends.

#include "FakeTrx.h"

#include <QTimer>

Q_DECLARE_METATYPE(TRefusalPolicy)
#include <QtTest>
#include <stdexcept>

namespace {

constexpr quint32 CHour = 3600 * 1000; // the timer never fires by itself during a test

struct TEvent
{
    TDevice *Dev;
    TOrder *Order;
    TOrderStatus Status;
};

TQueryOrder *QueueQuery(TTrx *ATrx, TDevice *ADev, const QString &AsWord)
{
    TQueryOrder *order = ADev->Orders().AddQuery(AsWord);
    order->Params().Add();
    ATrx->Enqueue(ADev, order);
    return order;
}

} // namespace

class TstTrxQueue : public QObject
{
    Q_OBJECT

    TFakeTrx *trx = nullptr;
    std::vector<TEvent> events;
    std::vector<QString> rawTexts;

private Q_SLOTS:
    void init()
    {
        trx = new TFakeTrx;
        trx->SetQueueParams(CHour, 3);
        events.clear();
        rawTexts.clear();
        trx->RegisterOnRcvQuery([this](TDevice *d, TQueryOrder *o) {
            events.push_back({d, o, o->OrderStatus()});
        });
        trx->RegisterOnRcvSave([this](TDevice *d, TSaveOrder *o) {
            events.push_back({d, o, o->OrderStatus()});
        });
        trx->RegisterOnRcvStr([this](TDevice *, const QString &s) { rawTexts.push_back(s); });
    }
    void cleanup()
    {
        delete trx;
        trx = nullptr;
    }

    // N resends: sent at steps 0..N, timed out at N+1, reported (queue emptied) at N+2.
    void unansweredOrderSchedule_data()
    {
        QTest::addColumn<int>("resends");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QList<int>>("sendMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("reportMs");
        QTest::newRow("3 resends, 2000 ms")
            << 3 << false << QList<int>{0, 2000, 4000, 6000} << 8000 << 10000;
        QTest::newRow("no resend") << 0 << false << QList<int>{0} << 2000 << 4000;
        QTest::newRow("save order") << 1 << true << QList<int>{0, 2000} << 4000 << 6000;
    }
    void unansweredOrderSchedule()
    {
        QFETCH(int, resends);
        QFETCH(bool, save);
        QFETCH(QList<int>, sendMs);
        QFETCH(int, timeoutMs);
        QFETCH(int, reportMs);
        constexpr int interval = 2000;
        trx->SetQueueParams(CHour, resends);
        TDevice *dev = trx->Devices().Add();
        TOrder *order = save ? static_cast<TOrder *>(dev->Orders().AddSave("UART", "9600"))
                             : QueueQuery(trx, dev, QStringLiteral("UART"));
        if (save)
            trx->Enqueue(dev, order);
        QueueQuery(trx, dev, QStringLiteral("SOCK")); // dropped with the time-out, never sent

        QList<int> sentAt;
        int timedOutAt = -1;
        int reportedAt = -1;
        for (int step = 0; step < 20 && reportedAt < 0; ++step) {
            const size_t before = trx->Sent.size();
            trx->tmrSendTimer();
            const int now = step * interval;
            if (trx->Sent.size() > before)
                sentAt << now;
            if (order->OrderStatus() == osRequestTimedOut && timedOutAt < 0)
                timedOutAt = now;
            if (!events.empty())
                reportedAt = now;
        }
        QCOMPARE(sentAt, sendMs);
        QCOMPARE(timedOutAt, timeoutMs);
        QCOMPARE(reportedAt, reportMs);
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].Order, order);
        QCOMPARE(events[0].Status, osRequestTimedOut);
        QVERIFY(dev->Queue().empty());
        for (const auto &sent : trx->Sent)
            QCOMPARE(sent.Text, order->sToSendText());
    }

    void failureReplyDropsTheRest()
    {
        TDevice *dev = trx->Devices().Add();
        TQueryOrder *first = QueueQuery(trx, dev, QStringLiteral("VER"));
        for (const char *word : {"MAC", "MID", "UART"})
            QueueQuery(trx, dev, QString::fromLatin1(word));
        trx->tmrSendTimer();
        trx->PerformParseOrder(dev, QStringLiteral("+ERR=-2\r\n\r\n"));
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].Order, first);
        QCOMPARE(events[0].Status, osFailure);
        QVERIFY(dev->Queue().empty());
        for (int i = 0; i < 5; ++i)
            trx->tmrSendTimer();
        QCOMPARE(trx->Sent.size(), size_t(1));
        QCOMPARE(events.size(), size_t(1));
    }

    // A module slower than the interval answers the first send and the resend. The next order
    // waits for that second answer, which is not taken as its reply; when the second answer is
    // lost, the next order goes after a few steps.
    void lateAnswerOfAResendWaitsItsTurn_data()
    {
        QTest::addColumn<bool>("lateAnswerArrives");
        QTest::newRow("late answer arrives") << true;
        QTest::newRow("late answer lost") << false;
    }
    void lateAnswerOfAResendWaitsItsTurn()
    {
        QFETCH(bool, lateAnswerArrives);
        TDevice *dev = trx->Devices().Add();
        TQueryOrder *ver = QueueQuery(trx, dev, QStringLiteral("VER"));
        TQueryOrder *mac = QueueQuery(trx, dev, QStringLiteral("MAC"));
        trx->tmrSendTimer(); // VER
        trx->tmrSendTimer(); // VER again: no answer yet
        trx->PerformParseOrder(dev, QStringLiteral("+OK=V1.0.0\r\n\r\n"));
        QCOMPARE(ver->OrderStatus(), osSuccess);
        QCOMPARE(trx->Sent.size(), size_t(2)); // MAC waits for the resend's answer
        if (lateAnswerArrives) {
            trx->PerformParseOrder(dev, QStringLiteral("+OK=V1.0.0\r\n\r\n"));
        } else {
            for (int step = 0; step < 3; ++step)
                trx->tmrSendTimer();
            QCOMPARE(trx->Sent.size(), size_t(2));
            trx->tmrSendTimer();
        }
        QCOMPARE(trx->Sent.size(), size_t(3));
        QCOMPARE(trx->Sent.back().Text, QStringLiteral("AT+MAC\r\n"));
        QCOMPARE(mac->OrderStatus(), osWaitResult);
        trx->PerformParseOrder(dev, QStringLiteral("+OK=02A5C0000001\r\n\r\n"));
        QCOMPARE(mac->OrderStatus(), osSuccess);
        QCOMPARE(mac->Params().sParamsQueried(), QStringLiteral("02A5C0000001"));
    }

    // After a time-out the answers of every send may still come: a read started right after
    // never takes them, and a silent module holds it up only briefly.
    void lateAnswersAfterATimeOut()
    {
        trx->SetQueueParams(CHour, 1);
        TDevice *dev = trx->Devices().Add();
        QueueQuery(trx, dev, QStringLiteral("VER"));
        for (int step = 0; step < 4; ++step) // send, resend, time out, report
            trx->tmrSendTimer();
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].Status, osRequestTimedOut);
        TQueryOrder *mac = QueueQuery(trx, dev, QStringLiteral("MAC"));
        trx->StartQueue(dev);
        QCOMPARE(trx->Sent.size(), size_t(2));
        trx->PerformParseOrder(dev, QStringLiteral("+OK=V1.0.0\r\n"));
        trx->PerformParseOrder(dev, QStringLiteral("+OK=V1.0.0\r\n"));
        QCOMPARE(trx->Sent.size(), size_t(3));
        trx->PerformParseOrder(dev, QStringLiteral("+OK=02A5C0000001\r\n"));
        QCOMPARE(mac->Params().sParamsQueried(), QStringLiteral("02A5C0000001"));

        // Nothing comes back this time: the next read goes out within a few steps anyway.
        QueueQuery(trx, dev, QStringLiteral("VER"));
        for (int step = 0; step < 4; ++step)
            trx->tmrSendTimer();
        TQueryOrder *mid = QueueQuery(trx, dev, QStringLiteral("MID"));
        for (int step = 0; step < 3 && mid->OrderStatus() == osUnExecuted; ++step)
            trx->tmrSendTimer();
        QCOMPARE(mid->OrderStatus(), osWaitResult);
    }

    // A reply sends that device's next order at once and leaves every other device to the
    // timer; the order sent by the reply gets a full interval before its first resend.
    void twoDevicesAdvanceIndependently()
    {
        TDevice *a = trx->Devices().Add();
        TDevice *b = trx->Devices().Add();
        TQueryOrder *a1 = QueueQuery(trx, a, QStringLiteral("VER"));
        TQueryOrder *a2 = QueueQuery(trx, a, QStringLiteral("MAC"));
        TQueryOrder *b1 = QueueQuery(trx, b, QStringLiteral("VER"));
        trx->tmrSendTimer();
        QCOMPARE(trx->SentTo(a), 1);
        QCOMPARE(trx->SentTo(b), 1);

        trx->PerformParseOrder(a, QStringLiteral("+OK=V1.0.0\r\n"));
        QCOMPARE(a1->OrderStatus(), osSuccess);
        QCOMPARE(a1->Params().sParamsQueried(), QStringLiteral("V1.0.0"));
        QCOMPARE(a->Queue().front(), a2);
        QCOMPARE(a2->OrderStatus(), osWaitResult);
        QCOMPARE(trx->Sent[2].Text, a2->sToSendText());
        QCOMPARE(trx->SentTo(a), 2);
        QCOMPARE(trx->SentTo(b), 1); // b waits for the timer
        QCOMPARE(b1->iSendedNum(), 0);

        trx->tmrSendTimer(); // b resent; a2, sent moments ago by the reply, keeps waiting
        QCOMPARE(trx->SentTo(b), 2);
        QCOMPARE(b1->iSendedNum(), 1);
        QCOMPARE(trx->SentTo(a), 2);
        QCOMPARE(a2->iSendedNum(), 0);
        trx->tmrSendTimer(); // a full interval later a2 is resent like any other order
        QCOMPARE(a2->iSendedNum(), 1);

        trx->PerformParseOrder(b, QStringLiteral("+ok=V2\r\n"));
        QCOMPARE(b1->OrderStatus(), osSuccess);
        QVERIFY(b->Queue().empty());
        QCOMPARE(a2->iSendedNum(), 1);
        QCOMPARE(events.size(), size_t(2));
    }

    // What the rest of a device's queue does after the module refused an order.
    void refusalPolicy_data()
    {
        QTest::addColumn<TRefusalPolicy>("policy");
        QTest::addColumn<QList<int>>("statuses"); // of VER (refused), MAC, MID
        QTest::addColumn<int>("sends");
        QTest::newRow("stop the device")
            << TRefusalPolicy::StopDevice << QList<int>{osFailure, osUnExecuted, osUnExecuted} << 1;
        QTest::newRow("go on") << TRefusalPolicy::GoOn
                               << QList<int>{osFailure, osSuccess, osSuccess} << 3;
    }
    void refusalPolicy()
    {
        QFETCH(TRefusalPolicy, policy);
        QFETCH(QList<int>, statuses);
        QFETCH(int, sends);
        trx->SetRefusalPolicy(policy);
        TDevice *dev = trx->Devices().Add();
        std::vector<TOrder *> orders;
        for (const char *word : {"VER", "MAC", "MID"})
            orders.push_back(QueueQuery(trx, dev, QString::fromLatin1(word)));
        std::vector<TDevice *> drained;
        trx->RegisterOnQueueDrained([&drained](TDevice *d) { drained.push_back(d); });
        // The module answers inside the send, as over a serial line.
        trx->OnSend = [this](TDevice *d, const QString &s) {
            trx->PerformParseOrder(d, s.contains(QLatin1String("VER")) ? QStringLiteral("+ERR=-2")
                                                                       : QStringLiteral("+OK=1"));
        };
        trx->tmrSendTimer();
        QList<int> got;
        for (TOrder *order : orders)
            got << order->OrderStatus();
        QCOMPARE(got, statuses);
        QCOMPARE(int(trx->Sent.size()), sends);
        QCOMPARE(drained, std::vector<TDevice *>{dev});
        QVERIFY(dev->Queue().empty());
    }

    // The drained event tells when a device has nothing left to send, whatever ended its queue;
    // dropping the queue by hand is no news to the caller who did it.
    void queueDrained_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("reports");
        QTest::newRow("last order answered") << "answered" << 1;
        QTest::newRow("refused") << "refused" << 1;
        QTest::newRow("timed out") << "timed out" << 1;
        QTest::newRow("cleared by the caller") << "cleared" << 0;
    }
    void queueDrained()
    {
        QFETCH(QString, ending);
        QFETCH(int, reports);
        trx->SetQueueParams(CHour, 0);
        TDevice *dev = trx->Devices().Add();
        TDevice *other = trx->Devices().Add();
        QueueQuery(trx, other, QStringLiteral("VER"));
        TQueryOrder *only = QueueQuery(trx, dev, QStringLiteral("VER"));
        trx->Enqueue(nullptr, only);
        trx->Enqueue(dev, std::vector<TOrder *>{nullptr});
        QCOMPARE(dev->Queue().size(), size_t(1));
        int drained = 0;
        trx->RegisterOnQueueDrained([&](TDevice *d) {
            QVERIFY(d->Queue().empty());
            drained += d == dev ? 1 : 0;
        });
        trx->StartQueue(dev);
        if (ending == QLatin1String("answered"))
            trx->PerformParseOrder(dev, QStringLiteral("+OK=1"));
        else if (ending == QLatin1String("refused"))
            trx->PerformParseOrder(dev, QStringLiteral("+ERR=-1"));
        else if (ending == QLatin1String("cleared"))
            trx->ClearQueue(dev);
        else
            for (int i = 0; i < 5 && !dev->Queue().empty(); ++i)
                trx->tmrSendTimer();
        QVERIFY(dev->Queue().empty());
        QCOMPARE(drained, reports);
        QCOMPARE(only->OrderStatus() == osUnExecuted, false);
    }

    // The transport decodes what it receives; the reply path takes that text as it is.
    void receivedTextIsNotDecodedAgain()
    {
        TDevice *dev = trx->Devices().Add();
        const QString text = QStringLiteral("+OK=") + QChar(0xD800) + QStringLiteral("\u00e9\r\n");
        trx->PerformParseOrder(dev, text);
        QCOMPARE(rawTexts, std::vector<QString>{text});
    }

    void echoOnlyRaisesRawTextOnly()
    {
        TDevice *dev = trx->Devices().Add();
        TQueryOrder *order = QueueQuery(trx, dev, QStringLiteral("VER"));
        trx->tmrSendTimer();
        trx->PerformParseOrder(dev, QStringLiteral("AT+VER\r\n"));
        QCOMPARE(rawTexts, std::vector<QString>{QStringLiteral("AT+VER\r\n")});
        QVERIFY(events.empty());
        QCOMPARE(order->OrderStatus(), osWaitResult);
        trx->tmrSendTimer();
        QCOMPARE(order->iSendedNum(), 1);
        QCOMPARE(trx->Sent.size(), size_t(2));
    }

    void newResendNumberAppliesAtNextStep()
    {
        TDevice *dev = trx->Devices().Add();
        TQueryOrder *order = QueueQuery(trx, dev, QStringLiteral("VER"));
        trx->tmrSendTimer();
        trx->SetQueueParams(1500, 0);
        QCOMPARE(trx->SendTimer()->interval(), 1500);
        QVERIFY(trx->SendTimer()->isActive());
        trx->SetQueueParams(CHour, 0);
        trx->tmrSendTimer();
        QCOMPARE(order->OrderStatus(), osRequestTimedOut);
        QCOMPARE(trx->Sent.size(), size_t(1));
    }

    // A module that answers inside the send (serial: DelayMs runs the event loop): nested
    // steps finish the queues; every order goes out exactly once.
    void repliesDuringSendAreReentrant()
    {
        std::vector<TDevice *> devs;
        for (int i = 0; i < 3; ++i) {
            devs.push_back(trx->Devices().Add());
            QueueQuery(trx, devs.back(), QStringLiteral("VER"));
            QueueQuery(trx, devs.back(), QStringLiteral("MAC"));
        }
        trx->OnSend = [this](TDevice *d, const QString &) {
            trx->PerformParseOrder(d, QStringLiteral("+OK=x\r\n"));
        };
        trx->tmrSendTimer();
        QCOMPARE(trx->Sent.size(), size_t(6));
        QCOMPARE(events.size(), size_t(6));
        for (TDevice *d : devs) {
            QCOMPARE(trx->SentTo(d), 2);
            QVERIFY(d->Queue().empty());
        }
        QVERIFY(trx->SendTimer()->isActive());
    }

    void handlerSideEffects()
    {
        TDevice *dev = trx->Devices().Add();
        QueueQuery(trx, dev, QStringLiteral("VER"));
        trx->SetQueueParams(CHour, 0);
        trx->tmrSendTimer(); // sent
        trx->tmrSendTimer(); // timed out
        // A handler that throws: the exception reaches the caller, the timer runs again.
        trx->RegisterOnRcvQuery([](TDevice *, TQueryOrder *) { throw std::runtime_error("x"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, trx->tmrSendTimer());
        QVERIFY(trx->SendTimer()->isActive());

        // A handler that clears the registry (the user's clear-list inside a nested wait).
        trx->RegisterOnRcvQuery([this](TDevice *, TQueryOrder *) { trx->Devices().Clear(); });
        trx->tmrSendTimer();
        QCOMPARE(trx->Devices().Count(), 0);
        TDevice *dev2 = trx->Devices().Add();
        QueueQuery(trx, dev2, QStringLiteral("VER"));
        trx->tmrSendTimer();
        trx->PerformParseOrder(dev2, QStringLiteral("+OK=1"));
        QCOMPARE(trx->Devices().Count(), 0);
    }

    void directSends()
    {
        TDevice *a = trx->Devices().Add();
        TDevice *b = trx->Devices().Add();
        b->setDbChecked(true);
        trx->SendStrToDev(nullptr, QStringLiteral("x"));
        QVERIFY(trx->Sent.empty());

        TOrders orders;
        orders.AddQuery(QStringLiteral("VER")); // not expanded: skipped
        orders.AddQuery(QStringLiteral("MAC"))->setBExpand(true);
        orders.AddSave(QStringLiteral("MID"), QStringLiteral("n"));
        trx->SendOrdersToDev(a, orders, 0, 0);
        QCOMPARE(trx->Sent.size(), size_t(2));
        QCOMPARE(trx->Sent[0].Text, QStringLiteral("AT+MAC\r\n"));
        QCOMPARE(trx->Sent[1].Text, QStringLiteral("AT+MID=n\r\n"));
        QCOMPARE(orders.GetItem(1)->OrderStatus(), osUnExecuted);

        trx->Sent.clear();
        trx->SendStrToDevs(QStringLiteral("+++"));
        trx->SendOrderToDevs(nullptr);
        QCOMPARE(trx->Sent.size(), size_t(1));
        QCOMPARE(trx->Sent[0].Dev, b);
    }

    void searchPathAddsDevices()
    {
        std::vector<TDevice *> added;
        trx->RegisterOnNewDev([&added](TDevice *d) { added.push_back(d); });
        TUdpBinding binding{QStringLiteral("10.0.0.1"), 48899, QStringLiteral("10.0.0.7"), 48899,
                            1};
        trx->PerformParseSearch(QStringLiteral("10.0.0.7,02A5C0000001,Sim,V1\r\n"), binding);
        trx->PerformParseSearch(QStringLiteral("garbage"), binding);
        QCOMPARE(added.size(), size_t(1));
        QCOMPARE(added[0]->BindIP(), QStringLiteral("10.0.0.1"));
        QCOMPARE(added[0]->BindIndex(), 1);
        QCOMPARE(trx->Devices().Count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstTrxQueue)
#include "tst_trx_queue.moc"
