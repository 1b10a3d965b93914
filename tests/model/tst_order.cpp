// Orders: wire texts, the collection's look-ups and the class dispatch.
#include "model/uOrder.h"

#include <QTest>

// QFETCH and addColumn need the type known to the meta-type system. The macro has to stand outside
// any namespace and before its first use.
Q_DECLARE_METATYPE(TOrderClass)

class TstOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodeToSend_data();
    void encodeToSend();
    void rewritingWordKeepsState();
    void saveOrderSplitsParams();
    void findQueryCmd();
    void addExAndDispatch_data();
    void addExAndDispatch();
    void clearAndBounds();
};

void TstOrder::encodeToSend_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("wire");

    QTest::newRow("query") << "query"
                           << "WMODE"
                           << ""
                           << "AT+WMODE\r\n";
    // An empty word is not refused: prefix and line end go out around nothing.
    QTest::newRow("query empty word") << "query"
                                      << ""
                                      << ""
                                      << "AT+\r\n";
    // The spaces around the word are kept; nothing is trimmed on the way to the wire.
    QTest::newRow("query word verbatim") << "query"
                                         << " wann "
                                         << ""
                                         << "AT+ wann \r\n";
    QTest::newRow("save") << "save"
                          << "WMODE"
                          << "STA"
                          << "AT+WMODE=STA\r\n";
    // The equals sign stays without parameters. Without it the text would be AT+X, the same as a
    // query.
    QTest::newRow("save empty params") << "save"
                                       << "X"
                                       << ""
                                       << "AT+X=\r\n";
    QTest::newRow("save empty word") << "save"
                                     << ""
                                     << "p"
                                     << "AT+=p\r\n";
    QTest::newRow("save params verbatim") << "save"
                                          << "NETP"
                                          << "TCP, Server,\"a b\""
                                          << "AT+NETP=TCP, Server,\"a b\"\r\n";
    // On the wire a manager order looks just like a query; the two are told apart by class, not by
    // text.
    QTest::newRow("manager") << "manager"
                             << "Z"
                             << ""
                             << "AT+Z\r\n";
    // A search word goes out bare, with neither the AT+ prefix nor CR LF.
    QTest::newRow("search word unchanged") << "search"
                                           << "vanta-find"
                                           << ""
                                           << "vanta-find";
}

// The kind column picks the class under test. Params are used by the save branch alone, so the
// other rows leave them empty.
void TstOrder::encodeToSend()
{
    QFETCH(QString, kind);
    QFETCH(QString, word);
    QFETCH(QString, params);
    QFETCH(QString, wire);

    // The class operation and the property setter must agree.
    if (kind == "query") {
        QCOMPARE(TQueryOrder::EncodeToSend(word), wire);
        TQueryOrder order;
        order.setSCmdWord(word);
        QCOMPARE(order.sToSendText(), wire);
    } else if (kind == "save") {
        QCOMPARE(TSaveOrder::EncodeToSend(word, params), wire);
        TSaveOrder order;
        // Word and parameters are set in one call, and the word can still be read back by itself
        // afterwards.
        order.SetCmdParams(word, params);
        QCOMPARE(order.sToSendText(), wire);
        QCOMPARE(order.sCmdWord(), word);
    } else if (kind == "manager") {
        QCOMPARE(TManagerOrder::EncodeToSend(word), wire);
        TManagerOrder order;
        order.setSCmdWord(word);
        QCOMPARE(order.sToSendText(), wire);
    } else {
        QCOMPARE(TSearchOrder::EncodeToSend(word), wire);
        TSearchOrder order;
        order.setSSearchWord(word);
        QCOMPARE(order.sToSendText(), wire);
    }
}

void TstOrder::rewritingWordKeepsState()
{
    TOrders orders;
    TQueryOrder *order = orders.AddQuery(QStringLiteral("WMODE"));
    QCOMPARE(order->OrderStatus(), osUnExecuted);
    QCOMPARE(order->iSendedNum(), 0);

    // Moves status and counter away from their starting values, so a reset by the setter below
    // would be noticed.
    order->setOrderStatus(osWaitResult);
    order->IncSendNum();
    order->IncSendNum();
    order->setSCmdWord(QStringLiteral("WANN"));
    QCOMPARE(order->sToSendText(), QStringLiteral("AT+WANN\r\n"));
    QCOMPARE(order->OrderStatus(), osWaitResult);
    QCOMPARE(order->iSendedNum(), 2);
    // The counter goes back to zero by this explicit call, not by a new word.
    order->ResetSendNum();
    QCOMPARE(order->iSendedNum(), 0);
}

void TstOrder::saveOrderSplitsParams()
{
    TSaveOrder order;
    // The split fills parameters that already exist and creates none, so three are added for the
    // three values.
    for (int i = 0; i < 3; ++i)
        order.Params().Add();
    order.SetCmdParams(QStringLiteral("NETP"), QStringLiteral("TCP,Server, 8899"));
    QCOMPARE(order.Params().GetItem(0)->sParamChanged(), QStringLiteral("TCP"));
    // The blank before 8899 is trimmed in the parameter, while the wire text below keeps it.
    QCOMPARE(order.Params().GetItem(2)->sParamChanged(), QStringLiteral("8899"));
    QCOMPARE(order.sToSendText(), QStringLiteral("AT+NETP=TCP,Server, 8899\r\n"));

    // A fresh save order has no parameters to split into; the wire text still carries all.
    TOrders orders;
    TSaveOrder *added = orders.AddSave(QStringLiteral("NETP"), QStringLiteral("a,b"));
    QCOMPARE(added->Params().Count(), 0);
    QCOMPARE(added->sToSendText(), QStringLiteral("AT+NETP=a,b\r\n"));
}

void TstOrder::findQueryCmd()
{
    TOrders orders;
    QVERIFY(orders.FindQueryCmd(QStringLiteral("WMODE")) == nullptr);

    // A save and a manager order with the same word come first, to show that the look-up passes
    // over everything that is not a query.
    orders.AddSave(QStringLiteral("WMODE"), QStringLiteral("STA"));
    // AddEx returns the base type; the cast is valid because the class passed in is TManagerOrder.
    static_cast<TManagerOrder *>(orders.AddEx(TManagerOrder::ClassRef()))
        ->setSCmdWord(QStringLiteral("WMODE"));
    QVERIFY(orders.FindQueryCmd(QStringLiteral("WMODE")) == nullptr);

    TQueryOrder *first = orders.AddQuery(QStringLiteral("WMODE"));
    TQueryOrder *second = orders.AddQuery(QStringLiteral("WMODE"));
    QVERIFY(first != second);
    // Equal queries are not merged, and the one added first is found.
    QCOMPARE(orders.FindQueryCmd(QStringLiteral("WMODE")), first);
    QVERIFY(orders.FindQueryCmd(QStringLiteral("wmode")) == nullptr);
    // An empty word is no wildcard. It finds nothing until a query with an empty word exists, as
    // shown below.
    QVERIFY(orders.FindQueryCmd(QString()) == nullptr);

    TQueryOrder *empty = orders.AddQuery(QString());
    QCOMPARE(orders.FindQueryCmd(QString()), empty);
}

void TstOrder::addExAndDispatch_data()
{
    QTest::addColumn<TOrderClass>("orderClass");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("isQuery");
    QTest::addColumn<bool>("isSave");

    QTest::newRow("query") << TQueryOrder::ClassRef() << CQueryOrderIdx << true << false;
    QTest::newRow("save") << TSaveOrder::ClassRef() << CSaveOrderIdx << false << true;
    QTest::newRow("manager") << TManagerOrder::ClassRef() << CManagerOrderIdx << false << false;
    QTest::newRow("search") << TSearchOrder::ClassRef() << CSearchOrderIdx << false << false;
    // The base class has no index of its own, but AddEx still creates such an order.
    QTest::newRow("base class") << TOrder::ClassRef() << -1 << false << false;
}

void TstOrder::addExAndDispatch()
{
    QFETCH(TOrderClass, orderClass);
    QFETCH(int, index);
    QFETCH(bool, isQuery);
    QFETCH(bool, isSave);

    QCOMPARE(OrderClassIndex(orderClass), index);
    TOrders orders;
    TOrder *order = orders.AddEx(orderClass);
    QVERIFY(order != nullptr);
    QCOMPARE(orders.Count(), 1);
    QCOMPARE(orders.GetItem(0), order);
    // The order reports the class it was created with, so its index can be worked out again from
    // the object alone.
    QCOMPARE(order->OrderClass(), orderClass);
    QCOMPARE(OrderClassIndex(order->OrderClass()), index);
    QCOMPARE(order->AsQuery() != nullptr, isQuery);
    QCOMPARE(order->AsSave() != nullptr, isSave);
    QCOMPARE(order->OrderStatus(), osUnExecuted);
    // There is no text until a word is set, not even the AT+ prefix.
    QCOMPARE(order->sToSendText(), QString());
}

void TstOrder::clearAndBounds()
{
    TOrders orders;
    // Clearing an empty collection is allowed.
    orders.Clear();
    QCOMPARE(orders.Count(), 0);
    // A null class creates nothing and leaves the count as it was.
    QVERIFY(orders.AddEx(nullptr) == nullptr);
    QCOMPARE(orders.Count(), 0);
    QCOMPARE(OrderClassIndex(nullptr), -1);

    orders.AddQuery(QStringLiteral("A"));
    orders.AddSave(QStringLiteral("B"), QString());
    orders.setSPriorRcv(QStringLiteral("prior"));
    // Two orders are held, so index 2 is the first one out of range.
    QVERIFY(orders.GetItem(2) == nullptr);
    QVERIFY(orders.GetItem(-1) == nullptr);
    orders.Clear();
    QCOMPARE(orders.Count(), 0);
    // After Clear the look-up must not hand out an order that was removed.
    QVERIFY(orders.FindQueryCmd(QStringLiteral("A")) == nullptr);
}

// Orders are plain data and text, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstOrder)
#include "tst_order.moc"
