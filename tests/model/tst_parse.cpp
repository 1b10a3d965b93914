// Reply parsing: search replies into the registry, replies attributed to the waiting order,
// and the OK decisions of queries and saves.
#include "model/uCommaText.h"
#include "model/uDevice.h"
#include "model/uParseImpl.h"

#include <QTest>

// Registers the enum with the meta-type system, which QTest needs to keep it in a data column and
// hand it back through QFETCH.
Q_DECLARE_METATYPE(TOrderStatus)

// Parser tests build a device's queue by hand, without a transceiver.
struct TDeviceQueuePeer
{
    // Returns a reference to the device's own queue, so entries pushed or replaced through it are
    // what the parser then sees.
    static std::deque<TOrder *> &Queue(TDevice &ADev) { return ADev.MutableQueue(); }
};

namespace {
TUdpBinding Binding()
{
    TUdpBinding binding;
    binding.IP = QStringLiteral("127.0.0.1");
    binding.Port = 40000;
    binding.PeerIP = QStringLiteral("127.0.0.2");
    binding.PeerPort = 48899;
    binding.Index = 2;
    return binding;
}
} // namespace

class TstParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitCommaText_data();
    void splitCommaText();
    void addNewDev_data();
    void addNewDev();
    void getArrOrder_data();
    void getArrOrder();
    void queryDecision_data();
    void queryDecision();
    void saveDecision_data();
    void saveDecision();
    void hostileText();

private:
    // The search word is the same text as in the "search word echoed" row of addNewDev_data.
    TMultiOrderParse FParse{QStringLiteral("vanta-find")};
};

// These rules differ from those for parameter values: an unquoted blank ends a field here, so "a
// b" gives two fields, whereas SplitValueList keeps "My Net" as one value.
void TstParse::splitCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks") << " \r\n" << QStringList{};
    QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
    QTest::newRow("blanks around comma") << " a , b \r\n" << QStringList{"a", "b"};
    QTest::newRow("blank separates") << "a b" << QStringList{"a", "b"};
    QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    // A comma at the very end opens one more empty field, but with a line end behind it no such
    // field appears: "a," gives two fields and "a,\r\n" gives one.
    QTest::newRow("comma then line end") << "a,\r\n" << QStringList{"a"};
    QTest::newRow("quoted blank and comma") << "\"a b,c\",d" << QStringList{"a b,c", "d"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
    QTest::newRow("quoted empty") << "\"\",x" << QStringList{"", "x"};
    QTest::newRow("unclosed quote runs to end") << "\"ab, c" << QStringList{"ab, c"};
    // The closing quote ends the field even without a comma, so cd starts a field of its own.
    QTest::newRow("text after closing quote") << "\"ab\"cd" << QStringList{"ab", "cd"};
    // A quote opens a quoted field only as the field's first character; further in, it is kept as
    // text.
    QTest::newRow("quote inside field is ordinary") << "a\"b,c" << QStringList{"a\"b", "c"};
    QTest::newRow("NUL is an ordinary char")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("b,c")
        << QStringList{QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "c"};
}

void TstParse::splitCommaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitCommaText(text), fields);
}

// A reply is taken only with exactly four fields, four IP parts from 0 to 255 and a MAC of 12
// digits without separators. The letter case of the MAC is kept as received.
void TstParse::addNewDev_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("device"); // ip, mac, name, version; empty when rejected

    const QStringList dev{"192.168.0.7", "ACCF23000001", "HF-LPB100", "1.0.4"};
    QTest::newRow("plain") << "192.168.0.7,ACCF23000001,HF-LPB100,1.0.4" << dev;
    QTest::newRow("trailing CR LF") << "192.168.0.7,ACCF23000001,HF-LPB100,1.0.4\r\n" << dev;
    QTest::newRow("lower-case MAC")
        << "192.168.0.7,accf23000001,HF-LPB100,1.0.4"
        << QStringList{"192.168.0.7", "accf23000001", "HF-LPB100", "1.0.4"};
    QTest::newRow("fifth field") << "192.168.0.7,ACCF23000001,HF-LPB100,1.0.4,x" << QStringList{};
    QTest::newRow("trailing comma") << "192.168.0.7,ACCF23000001,HF-LPB100,1.0.4," << QStringList{};
    QTest::newRow("three fields") << "192.168.0.7,ACCF23000001,HF-LPB100" << QStringList{};
    // The blank splits the name, which makes five fields, and the reply is rejected. Quoted, as in
    // the next row, the name stays one field.
    QTest::newRow("unquoted name with blank")
        << "192.168.0.7,ACCF23000001,My Module,1.0.4" << QStringList{};
    QTest::newRow("quoted name with blank")
        << "192.168.0.7,ACCF23000001,\"My Module\",1.0.4"
        << QStringList{"192.168.0.7", "ACCF23000001", "My Module", "1.0.4"};
    QTest::newRow("name before MAC exchanged") << "192.168.0.7,HF-LPB100,ACCF23000001,1.0.4" << dev;
    // The second field is one digit short and the third is a full MAC, so the two trade places and
    // the short text becomes the name. In the next row neither field is a MAC, and the reply is
    // rejected.
    QTest::newRow("11-digit MAC, name a MAC")
        << "192.168.0.7,ACCF2300000,ACCF23000001,1.0.4"
        << QStringList{"192.168.0.7", "ACCF23000001", "ACCF2300000", "1.0.4"};
    QTest::newRow("11-digit MAC") << "192.168.0.7,ACCF2300000,HF,1.0.4" << QStringList{};
    QTest::newRow("MAC with colons") << "192.168.0.7,AC:CF:23:00:00:01,HF,1.0.4" << QStringList{};
    QTest::newRow("IP part 256") << "192.168.0.256,ACCF23000001,HF,1.0.4" << QStringList{};
    QTest::newRow("IP empty part") << "192.168..7,ACCF23000001,HF,1.0.4" << QStringList{};
    QTest::newRow("IP five parts") << "192.168.0.7.1,ACCF23000001,HF,1.0.4" << QStringList{};
    QTest::newRow("IP negative part") << "-1.168.0.7,ACCF23000001,HF,1.0.4" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("search word echoed") << "vanta-find" << QStringList{};
}

// An empty expected list stands for a rejected reply, which must both return null and leave the
// registry without a new entry.
void TstParse::addNewDev()
{
    QFETCH(QString, text);
    QFETCH(QStringList, device);

    TDevices devs;
    TDevice *dev = FParse.AddNewDev(devs, text, Binding());
    if (device.isEmpty()) {
        QVERIFY(dev == nullptr);
        QCOMPARE(devs.Count(), 0);
        return;
    }
    QVERIFY(dev != nullptr);
    QCOMPARE(devs.Count(), 1);
    QCOMPARE((QStringList{dev->DsIp(), dev->DsMac(), dev->DsName(), dev->DsVer()}), device);
    QCOMPARE(dev->BindPeerIP(), QStringLiteral("127.0.0.2"));
    QCOMPARE(dev->BindPeerPort(), quint16(48899));
    QCOMPARE(dev->BindIndex(), 2);
    // A newly found device starts unticked.
    QVERIFY(!dev->DbChecked());
}

// A reply goes to the order at the head of the queue, and only while that order waits for its
// result. The echo of the sent command and the line ends are taken out before the text is stored
// as newRcv.
void TstParse::getArrOrder_data()
{
    QTest::addColumn<bool>("queued");
    QTest::addColumn<TOrderStatus>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("attributed");
    QTest::addColumn<QString>("newRcv");

    QTest::newRow("no queue") << false << osWaitResult << "+OK=STA" << false << "";
    QTest::newRow("head not sent yet") << true << osUnExecuted << "+OK=STA" << false << "";
    QTest::newRow("head timed out") << true << osRequestTimedOut << "+OK=STA" << false << "";
    QTest::newRow("head decided") << true << osSuccess << "+OK=STA" << false << "";
    // Once the echo is removed nothing is left, so the text is no reply yet and the order goes on
    // waiting.
    QTest::newRow("pure echo") << true << osWaitResult << "AT+WMODE\r\n" << false << "";
    QTest::newRow("echo without line end") << true << osWaitResult << "AT+WMODE" << false << "";
    // Removing AT+WMODE and the line ends around it leaves +OK=STA, which is stored for the order.
    QTest::newRow("echo and OK") << true << osWaitResult << "AT+WMODE\r\n\r\n+OK=STA\r\n\r\n"
                                 << true << "+OK=STA";
    QTest::newRow("reply only") << true << osWaitResult << "+OK=STA\r\n" << true << "+OK=STA";
    // The echo is cut out wherever it stands, not only at the front: +OK=APAT+WMODE becomes
    // +OK=AP.
    QTest::newRow("echo after reply")
        << true << osWaitResult << "+OK=APAT+WMODE" << true << "+OK=AP";
    // Without an echo even a bare line end counts as a reply, with an empty text. This is the
    // difference from the pure echo rows, where nothing is attributed.
    QTest::newRow("line end only") << true << osWaitResult << "\r\n" << true << "";
    QTest::newRow("error") << true << osWaitResult << "+ERR=-2\r\n" << true << "+ERR=-2";
}

void TstParse::getArrOrder()
{
    QFETCH(bool, queued);
    QFETCH(TOrderStatus, status);
    QFETCH(QString, text);
    QFETCH(bool, attributed);
    QFETCH(QString, newRcv);

    TDevice dev;
    TQueryOrder *head = dev.Orders().AddQuery(QStringLiteral("WMODE"));
    TQueryOrder *next = dev.Orders().AddQuery(QStringLiteral("WANN"));
    head->setOrderStatus(status);
    next->setOrderStatus(osWaitResult); // never looked at: only the head can be answered
    // Both orders belong to the device in each row, but without a queue entry neither can receive
    // a reply, although the head may have the waiting status.
    if (queued) {
        TDeviceQueuePeer::Queue(dev).push_back(head);
        TDeviceQueuePeer::Queue(dev).push_back(next);
    }

    const std::vector<TOrder *> orders = FParse.GetArrOrder(&dev, text);
    if (!attributed) {
        QVERIFY(orders.empty());
        QCOMPARE(head->sNewRcv(), QString());
    } else {
        QCOMPARE(orders.size(), size_t(1));
        QCOMPARE(orders.front(), head);
        QCOMPARE(head->sNewRcv(), newRcv);
    }
    // Attribution never decides or dequeues.
    QCOMPARE(head->OrderStatus(), status);
    QCOMPARE(int(dev.Queue().size()), queued ? 2 : 0);
    QCOMPARE(next->sNewRcv(), QString());
}

// A query succeeds only if the text starts with +OK=, in either letter case. The rest is split
// into the queried values; on failure they keep their old texts.
void TstParse::queryDecision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TOrderStatus>("status");
    QTest::addColumn<QStringList>("queried");

    const QStringList untouched{"old", "old"};
    QTest::newRow("OK") << "+OK=STA,8899" << osSuccess << QStringList{"STA", "8899"};
    QTest::newRow("lower-case ok") << "+ok=sta,1" << osSuccess << QStringList{"sta", "1"};
    // Line ends are removed inside the text too, so the values are A and B and not a line end
    // followed by A.
    QTest::newRow("line ends removed") << "+OK=\r\nA,\r\nB\r\n"
                                       << osSuccess << QStringList{"A", "B"};
    // An empty list is still a success, and it overwrites both old values with empty texts.
    QTest::newRow("nothing after =") << "+OK=" << osSuccess << QStringList{"", ""};
    QTest::newRow("blank inside a value")
        << "+OK=My Net,CH1" << osSuccess << QStringList{"My Net", "CH1"};
    QTest::newRow("quoted blank") << "+OK=\"My Net\",CH1" << osSuccess
                                  << QStringList{"My Net", "CH1"};
    QTest::newRow("quoted comma") << "+OK=\"Cafe, Free\",CH1" << osSuccess
                                  << QStringList{"Cafe, Free", "CH1"};
    QTest::newRow("quoted quote") << "+OK=\"say \"\"hi\"\"\",x" << osSuccess
                                  << QStringList{"say \"hi\"", "x"};
    QTest::newRow("empty first") << "+OK=,x" << osSuccess << QStringList{"", "x"};
    QTest::newRow("OK without =") << "+OK" << osFailure << untouched;
    QTest::newRow("error") << "+ERR=-2" << osFailure << untouched;
    QTest::newRow("empty") << "" << osFailure << untouched;
    // The +OK= must open the text; further in it does not count.
    QTest::newRow("foreign") << "hello +OK=1" << osFailure << untouched;
}

void TstParse::queryDecision()
{
    QFETCH(QString, text);
    QFETCH(TOrderStatus, status);
    QFETCH(QStringList, queried);

    TOrders orders;
    TQueryOrder *order = orders.AddQuery(QStringLiteral("NETP"));
    order->setOrderStatus(osWaitResult);
    // Two parameters filled with "old" make a cleared value distinguishable from an untouched one.
    order->Params().Add()->setSParamQueried(QStringLiteral("old"));
    order->Params().Add()->setSParamQueried(QStringLiteral("old"));

    // The decision is both returned and stored in the order, and the two must agree.
    QCOMPARE(FParse.GetQueryOrder(order, order->Params(), text), status);
    QCOMPARE(order->OrderStatus(), status);
    QCOMPARE((QStringList{order->Params().GetItem(0)->sParamQueried(),
                          order->Params().GetItem(1)->sParamQueried()}),
             queried);
}

// For a save a bare +OK is enough, while a query fails on it for lack of values. The plus sign is
// still required.
void TstParse::saveDecision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TOrderStatus>("status");

    QTest::newRow("OK") << "+OK" << osSuccess;
    QTest::newRow("lower-case ok") << "+ok\r\n" << osSuccess;
    QTest::newRow("OK with values") << "+OK=STA" << osSuccess;
    QTest::newRow("error") << "+ERR=-2" << osFailure;
    QTest::newRow("empty") << "" << osFailure;
    QTest::newRow("OK without plus") << "OK" << osFailure;
}

void TstParse::saveDecision()
{
    QFETCH(QString, text);
    QFETCH(TOrderStatus, status);

    TOrders orders;
    TSaveOrder *order = orders.AddSave(QStringLiteral("WMODE"), QStringLiteral("STA"));
    order->setOrderStatus(osWaitResult);
    QCOMPARE(FParse.GetSaveOrder(order, text), status);
    QCOMPARE(order->OrderStatus(), status);
    // The sent text is built from name and value as AT+WMODE=STA with a line end, and the decision
    // leaves it as it is.
    QCOMPARE(order->sToSendText(), QStringLiteral("AT+WMODE=STA\r\n"));
}

void TstParse::hostileText()
{
    // Texts from the network: NUL bytes, replacement characters, very long texts, null
    // arguments. None may crash or add anything.
    QString huge(1 << 20, QLatin1Char(','));
    // Five commas come before this quote, and it is never closed. The text splits into five empty
    // fields and one field of about a million characters, so it cannot pass as a four-field reply.
    huge[5] = QLatin1Char('"');
    // In the last text the NUL takes the place of the first MAC digit. The field still has 12
    // characters, so its length alone must not be enough to accept it.
    const QStringList texts{
        QString(8, QChar(0)), QString(100, QChar(0xFFFD)), huge, QString(1 << 20, QLatin1Char('"')),
        QStringLiteral("1.2.3.4,") + QChar(0) + QStringLiteral("CCF23000001,a,b")};
    TDevices devs;
    TDevice dev;
    TQueryOrder *head = dev.Orders().AddQuery(QString());
    head->setOrderStatus(osWaitResult);
    TDeviceQueuePeer::Queue(dev).push_back(head);
    for (const QString &text : texts) {
        // GetQueryOrder leaves the order failed at the end of each round, and GetArrOrder
        // attributes text only to a waiting head, so the status has to be set again.
        head->setOrderStatus(osWaitResult);
        QVERIFY(FParse.AddNewDev(devs, text, Binding()) == nullptr);
        // Attribution does not judge the content: even these texts go to the waiting head, and the
        // decision in the next line is what turns them down.
        QCOMPARE(FParse.GetArrOrder(&dev, text).size(), size_t(1));
        QCOMPARE(FParse.GetQueryOrder(head, head->Params(), text), osFailure);
    }
    QCOMPARE(devs.Count(), 0);
    QVERIFY(FParse.GetArrOrder(nullptr, QStringLiteral("+OK")).empty());
    TOdrParams params;
    // Without an order there is nothing to store the status in, but the decision is still made
    // from the text and returned. The empty collection takes none of the values.
    QCOMPARE(FParse.GetQueryOrder(nullptr, params, QStringLiteral("+OK=1")), osSuccess);
    QCOMPARE(FParse.GetSaveOrder(nullptr, QStringLiteral("+OK")), osSuccess);
    TDeviceQueuePeer::Queue(dev).front() =
        nullptr; // a queue holding a null entry is ignored, not followed
    QVERIFY(FParse.GetArrOrder(&dev, QStringLiteral("+OK")).empty());
}

QTEST_GUILESS_MAIN(TstParse)
#include "tst_parse.moc"
