// The device registry: adding, look-ups by peer and MAC, selection, the grid row texts, and
// where search answers register (one device per module, conflicts flagged).
#include "base/uResStr.h"
#include "model/uDevice.h"

#include <QTest>

namespace {
TUdpBinding Peer(const QString &AsPeerIp, quint16 APeerPort, int AIndex = 0)
{
    TUdpBinding binding;
    binding.IP = QStringLiteral("10.0.0.1");
    binding.Port = 50000;
    binding.PeerIP = AsPeerIp;
    binding.PeerPort = APeerPort;
    binding.Index = AIndex;
    return binding;
}

// Pads to two digits, so Mac(1) is ACCF23000001. Numbers above 99 would give more than the twelve
// digits of a MAC.
QString Mac(int AiNum)
{
    return QStringLiteral("ACCF230000%1").arg(AiNum, 2, 10, QLatin1Char('0'));
}

// Devices 0..ACount-1 with MACs Mac(i), peers 127.0.0.2:(48899 + i).
void AddDevices(TDevices &ADevs, int ACount)
{
    for (int i = 0; i < ACount; ++i)
        ADevs.AddEx(QStringLiteral("192.168.1.%1").arg(i + 10), Mac(i), QStringLiteral("M"),
                    QStringLiteral("1.0"), Peer(QStringLiteral("127.0.0.2"), 48899 + i));
}
} // namespace

class TstDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Translations are global, unlike the registries, which are local to each test. Without this
    // the German texts set in rowTexts would still be there for the tests after it.
    void cleanup() { ClearResStrTranslations(); }
    void newDevice();
    void duplicatesAndLookUps();
    void lookUpByPeerPort_data();
    void lookUpByPeerPort();
    void selection();
    void selectionCaption_data();
    void selectionCaption();
    void rowTexts();
    void registerAnswers_data();
    void registerAnswers();
    void knownModuleTellsItsNewVersion();
    void searchRounds_data();
    void searchRounds();
};

void TstDevice::newDevice()
{
    TDevices devs;
    // A device without MAC or peer still takes a place in the list, so the AddEx below lands at
    // index 1.
    TDevice *bare = devs.Add();
    QVERIFY(!bare->DbChecked());
    // These defaults are not all zero: the two ids start at -1 and PingReply starts at true.
    QCOMPARE(bare->NotifyId(), -1);
    QCOMPARE(bare->NotifyLogId(), -1);
    QVERIFY(bare->PingReply());
    QVERIFY(bare->DsMac().isEmpty() && bare->BindPeerIP().isEmpty());
    QCOMPARE(bare->Orders().Count(), 0);
    QVERIFY(bare->Queue().empty());

    TDevice *dev = devs.AddEx(QStringLiteral("192.168.1.5"), Mac(1), QStringLiteral("M"),
                              QStringLiteral("1.0"), Peer(QStringLiteral("127.0.0.3"), 1234, 3));
    QVERIFY(dev != nullptr);
    QCOMPARE(devs.Count(), 2);
    QCOMPARE(devs.GetItem(1), dev);
    QCOMPARE(dev->BindIP(), QStringLiteral("10.0.0.1"));
    QCOMPARE(dev->BindPort(), quint16(50000));
    QCOMPARE(dev->BindPeerIP(), QStringLiteral("127.0.0.3"));
    QCOMPARE(dev->BindPeerPort(), quint16(1234));
    QCOMPARE(dev->BindIndex(), 3);

    // Rejected values change nothing.
    QVERIFY(devs.AddEx(QStringLiteral("1.2.3"), Mac(1), QString(), QString(), Peer("", 0)) ==
            nullptr);
    // The two bad values come separately: above, "1.2.3" is paired with a good MAC, and here "x"
    // is paired with a good address.
    QVERIFY(devs.AddEx(QStringLiteral("1.2.3.4"), QStringLiteral("x"), QStringLiteral("y"),
                       QString(), Peer("", 0)) == nullptr);
    QCOMPARE(devs.Count(), 2);
    // Index 2 is one past the end. Out of range gives null, which lookUpByPeerPort also relies on.
    QVERIFY(devs.GetItem(2) == nullptr);
    QVERIFY(devs.GetItem(-1) == nullptr);

    devs.Clear();
    QCOMPARE(devs.Count(), 0);
}

void TstDevice::duplicatesAndLookUps()
{
    TDevices devs;
    AddDevices(devs, 3);
    // The same reply twice gives two entries; a MAC finds the first, a peer the one that
    // answered from it last (the owner of that address).
    TDevice *twin = devs.AddEx(QStringLiteral("192.168.1.11"), Mac(1), QStringLiteral("M"),
                               QStringLiteral("1.0"), Peer(QStringLiteral("127.0.0.2"), 48900));
    // AddEx does not merge by MAC as Register does, so the repeated reply becomes a fourth entry.
    QVERIFY(twin != nullptr);
    QCOMPARE(devs.Count(), 4);
    QCOMPARE(devs.GetDevByMac(Mac(1)), devs.GetItem(1));
    // Port 48900 was that of device 1 (48899 + 1) until the twin answered from it.
    QCOMPARE(devs.GetDevByPeer(Peer(QStringLiteral("127.0.0.2"), 48900)), twin);

    // The change of owner at 48900 leaves the neighbouring port with its device.
    QCOMPARE(devs.GetDevByPeer(Peer(QStringLiteral("127.0.0.2"), 48901)), devs.GetItem(2));
    // Same address, other port; same port, other address; the local end does not matter.
    QVERIFY(devs.GetDevByPeer(Peer(QStringLiteral("127.0.0.2"), 40000)) == nullptr);
    QVERIFY(devs.GetDevByPeer(Peer(QStringLiteral("127.0.0.20"), 48899)) == nullptr);
    // Differs from device 0's binding in local IP and index, and must still find it.
    TUdpBinding otherLocal = Peer(QStringLiteral("127.0.0.2"), 48899, 7);
    otherLocal.IP = QStringLiteral("10.9.9.9");
    QCOMPARE(devs.GetDevByPeer(otherLocal), devs.GetItem(0));

    // This look-up is case-sensitive, while Register takes a lower-case MAC for the same module.
    // Callers must pass the MAC as it is stored.
    QVERIFY(devs.GetDevByMac(Mac(1).toLower()) == nullptr);
    QVERIFY(devs.GetDevByMac(QString()) == nullptr);
}

void TstDevice::lookUpByPeerPort_data()
{
    // "ip port" of the senders registered, in order; "ip port" looked up; the index found (-1:
    // none).
    QTest::addColumn<QStringList>("peers");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("found");
    // The ports range from 0 to 65535, the limits of quint16, and repeat digits so that a look-up
    // key that mixes up address and port shows at once.
    const QStringList peers{"127.0.0.2 12", "127.0.0.2 21",    "127.0.0.2 0",
                            "127.0.0.2 9",  "127.0.0.2 65535", "127.0.0.21 2"};
    QTest::newRow("two digits") << peers << "127.0.0.2 12" << 0;
    QTest::newRow("the same digits turned round") << peers << "127.0.0.2 21" << 1;
    QTest::newRow("port 0") << peers << "127.0.0.2 0" << 2;
    QTest::newRow("one digit") << peers << "127.0.0.2 9" << 3;
    QTest::newRow("highest port") << peers << "127.0.0.2 65535" << 4;
    QTest::newRow("address and port run together") << peers << "127.0.0.21 2" << 5;
    // Port 1 is the first digit of the registered 12, and a partial match must not count.
    QTest::newRow("port not heard") << peers << "127.0.0.2 1" << -1;
    QTest::newRow("prefix of a port") << peers << "127.0.0.2 6553" << -1;
}

void TstDevice::lookUpByPeerPort()
{
    QFETCH(QStringList, peers);
    QFETCH(QString, asked);
    QFETCH(int, found);
    // Serves both registration and look-up, so the two bindings differ in nothing but the text
    // given.
    const auto peerOf = [](const QString &AsText) {
        const QStringList f = AsText.split(QLatin1Char(' '));
        return Peer(f.at(0), static_cast<quint16>(f.at(1).toUInt()));
    };
    TDevices devs;
    for (int i = 0; i < peers.size(); ++i)
        QVERIFY(devs.AddEx(QStringLiteral("192.168.1.%1").arg(i + 10), Mac(i), QStringLiteral("M"),
                           QStringLiteral("1.0"), peerOf(peers.at(i))) != nullptr);
    // For -1 GetItem returns null, so the rows that expect no device need no branch of their own.
    QCOMPARE(devs.GetDevByPeer(peerOf(asked)), devs.GetItem(found));
}

void TstDevice::selection()
{
    TDevices devs;
    QCOMPARE(devs.SelectedCount(), 0);
    QVERIFY(devs.GetSelectedItem(0) == nullptr);

    AddDevices(devs, 5);
    devs.GetItem(1)->setDbChecked(true);
    devs.GetItem(3)->setDbChecked(true);
    QCOMPARE(devs.SelectedCount(), 2);
    // The index counts selected devices only: 0 is registry entry 1, and 1 is entry 3.
    QCOMPARE(devs.GetSelectedItem(0), devs.GetItem(1));
    QCOMPARE(devs.GetSelectedItem(1), devs.GetItem(3));
    QVERIFY(devs.GetSelectedItem(2) == nullptr);
    QVERIFY(devs.GetSelectedItem(-1) == nullptr);
}

void TstDevice::selectionCaption_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("caption");

    const QString effect =
        QStringLiteral(",Operation effect all selected devices.please reboot after operate");
    // Without a selection the bracket part is left out but the space before it stays, giving "0
    // ,Operation".
    QTest::newRow("none") << QList<int>{} << "Devices Selected number : 0 " + effect;
    QTest::newRow("one") << QList<int>{2}
                         << "Devices Selected number : 1  [ " + Mac(2) + " ]" + effect;
    // A longer selection is shortened to its first and last MAC; Mac(2) is selected but not named.
    QTest::newRow("three") << QList<int>{0, 2, 4}
                           << "Devices Selected number : 3  [ " + Mac(0) + " .. " + Mac(4) + " ]" +
                                  effect;
}

void TstDevice::selectionCaption()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, caption);

    TDevices devs;
    AddDevices(devs, 5);
    for (int i : selected)
        devs.GetItem(i)->setDbChecked(true);
    QCOMPARE(TDevices::GetDevsRowCaption(devs), caption);
    // The name is the same in every row, whatever is selected; only the caption changes.
    QCOMPARE(TDevices::GetDevsRowName(devs), QStringLiteral("cxGrid_Devs_SelectedCount"));
}

void TstDevice::rowTexts()
{
    QCOMPARE(TDevice::GetDevRowName(Mac(1)), QStringLiteral("cxGrid_Dev_Dev"));
    QCOMPARE(TDevice::GetDevRowName(QString()), QStringLiteral("cxGrid_Dev_Dev"));
    // Without a MAC the whole bracket part is dropped, rather than shown empty.
    QCOMPARE(TDevice::GetDevRowCaption(QString()),
             QStringLiteral("Params request from the device : "));
    QCOMPARE(TDevice::GetDevRowCaption(Mac(1)),
             "Params request from the device[ " + Mac(1) + " ] : ");

    // Translated texts are used as they are, even when they hold placeholders.
    SetResStrTranslation(QStringLiteral("resDevsSelectedNum"), QStringLiteral("Gewählt %1"));
    // Both texts contain a place marker on purpose. If the caption were built with chained arg()
    // calls, the %1 from the translation could be replaced by the count or the MAC; the expected
    // caption keeps %1 and %2 as written.
    SetResStrTranslation(QStringLiteral("resSelectedEffect"), QStringLiteral("gilt für %2"));
    TDevices devs;
    AddDevices(devs, 1);
    devs.GetItem(0)->setDbChecked(true);
    QCOMPARE(TDevices::GetDevsRowCaption(devs), "Gewählt %1 : 1  [ " + Mac(0) + " ],gilt für %2");
}

// Each answer "reported ip|mac|sender ip|local ip"; per device in registry order its reported
// address and conflict words, and its number of paths.
void TstDevice::registerAnswers_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("devices"); // "ip words paths"
    QTest::newRow("two modules") << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                                                "10.0.1.6|ACCF23000002|10.0.1.6|10.0.0.1"}
                                 << QStringList{"10.0.1.5 none 1", "10.0.1.6 none 1"};
    // An answer over a known path adds neither a device nor a path.
    QTest::newRow("the same answer twice") << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                                                          "10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1"}
                                           << QStringList{"10.0.1.5 none 1"};
    // The local address differs, so the one device gets a second path. The MAC is matched without
    // regard to case.
    QTest::newRow("one module, two adapters, MAC in lower case")
        << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                       "10.0.1.5|accf23000001|10.0.1.5|10.0.9.1"}
        << QStringList{"10.0.1.5 paths 2"};
    // The flag also goes back to the devices registered earlier, so all three carry it and not
    // just the newcomer.
    QTest::newRow("one address, two MACs")
        << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                       "10.0.1.5|ACCF23000002|10.0.1.5|10.0.0.1",
                       "10.0.1.5|ACCF23000003|10.0.1.5|10.0.0.1"}
        << QStringList{"10.0.1.5 ip 1", "10.0.1.5 ip 1", "10.0.1.5 ip 1"};
    // A known MAC at a new address gets its own entry instead of changing the old one, and both
    // are flagged.
    QTest::newRow("one MAC, two addresses")
        << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                       "10.0.1.7|ACCF23000001|10.0.1.7|10.0.0.1"}
        << QStringList{"10.0.1.5 mac 1", "10.0.1.7 mac 1"};
    QTest::newRow("answer from another address")
        << QStringList{"192.168.1.5|ACCF23000001|203.0.113.9|10.0.0.1"}
        << QStringList{"192.168.1.5 nat 1"};
    // Reported address and MAC match, so it stays one device. The new sender adds a path, and as
    // it differs from the reported address it also sets nat.
    QTest::newRow("known module from a second sender")
        << QStringList{"10.0.1.5|ACCF23000001|10.0.1.5|10.0.0.1",
                       "10.0.1.5|ACCF23000001|203.0.113.9|10.0.0.1"}
        << QStringList{"10.0.1.5 nat,paths 2"};
    // The first answer has an incomplete address, the second something that is no MAC. Neither may
    // leave an entry.
    QTest::newRow("no answer") << QStringList{"10.0.1|ACCF23000001|10.0.1.5|10.0.0.1",
                                              "10.0.1.5|module|10.0.1.5|10.0.0.1"}
                               << QStringList{};
}

void TstDevice::registerAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, devices);
    TDevices devs;
    for (const QString &answer : answers) {
        const QStringList f = answer.split(QLatin1Char('|'));
        // The third field is the sender and the fourth the local address; the port is the same for
        // all answers.
        TUdpBinding binding = Peer(f.at(2), 48899);
        binding.IP = f.at(3);
        const TRegistration r =
            devs.Register(f.at(0), f.at(1), QStringLiteral("M"), QStringLiteral("1.0"), binding);
        if (r.Dev != nullptr) // the answer makes its module the owner of the sender's address
            QCOMPARE(devs.GetDevByPeer(binding), r.Dev);
    }
    QStringList got;
    for (int i = 0; i < devs.Count(); ++i) {
        const TDevice *dev = devs.GetItem(i);
        got << QStringLiteral("%1 %2 %3")
                   .arg(dev->DsIp(), ConflictWords(dev->Conflicts()).join(QLatin1Char(',')))
                   .arg(dev->Paths().size())
                   .replace(QStringLiteral("  "), QStringLiteral(" none "));
        // Commands take the path heard first.
        QCOMPARE(dev->BindIP(), dev->Paths().front().IP);
        QCOMPARE(dev->BindPeerIP(), dev->Paths().front().PeerIP);
    }
    QCOMPARE(got, devices);
}
// After an upgrade the module restarts and answers with its new version; the list and the
// upgrade's proof read it from the registry.
void TstDevice::knownModuleTellsItsNewVersion()
{
    TDevices devs;
    TUdpBinding binding = Peer(QStringLiteral("10.0.1.5"), 48899);
    binding.IP = QStringLiteral("10.0.0.1");
    // Address, MAC and binding stay the same from call to call, so the version is the one thing
    // that can cause a difference.
    const auto answer = [&](const QString &AsVer) {
        return devs.Register(QStringLiteral("10.0.1.5"), QStringLiteral("ACCF23000001"),
                             QStringLiteral("M"), AsVer, binding);
    };
    TDevice *dev = answer(QStringLiteral("V1.0.0")).Dev;
    QVERIFY(dev != nullptr);
    TRegistration again = answer(QStringLiteral("V1.0.0"));
    QCOMPARE(again.Dev, dev);
    // Hearing the same version again is not reported as news.
    QVERIFY(!again.bNewVersion);
    again = answer(QStringLiteral("V2.0.0"));
    QCOMPARE(again.Dev, dev);
    // The two flags are separate: a known module with another version sets bNewVersion and leaves
    // bNew unset.
    QVERIFY(again.bNewVersion && !again.bNew);
    // The device object is the same as before, so whoever holds the pointer sees the new version.
    QCOMPARE(dev->DsVer(), QStringLiteral("V2.0.0"));
    QCOMPARE(devs.Count(), 1);
}

// Steps: "begin" and "end" of a search round, or an answer "reported ip|MAC number|sender ip".
// Per device in registry order: "ip MAC-number conflicts stale|live why", where why is what
// WhyNotAddressable starts with ("-" for nothing).
void TstDevice::searchRounds_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("devices");
    // The normal commissioning case: module 1 ships at .5 and is given .10; module 2 arrives
    // at .5. The first row is stale, none conflicts, the stale row may not be sent to.
    QTest::newRow("re-addressed, the old address given to another module")
        << QStringList{"begin", "10.0.1.5|1|10.0.1.5",   "end",
                       "begin", "10.0.1.10|1|10.0.1.10", "10.0.1.5|2|10.0.1.5",
                       "end"}
        << QStringList{"10.0.1.5 1 - stale address", "10.0.1.10 1 - live -", "10.0.1.5 2 - live -"};
    // The old row is stale as well, but no other module has taken .5, so WhyNotAddressable has
    // nothing against it. Without rounds, in registerAnswers, the same two answers count as a MAC
    // conflict.
    QTest::newRow("one MAC moves to another address")
        << QStringList{"begin", "10.0.1.5|1|10.0.1.5", "end", "begin", "10.0.1.7|1|10.0.1.7", "end"}
        << QStringList{"10.0.1.5 1 - stale -", "10.0.1.7 1 - live -"};
    QTest::newRow("two modules on one address, both heard in the round")
        << QStringList{"begin", "10.0.1.5|1|10.0.1.5", "10.0.1.5|2|10.0.1.5", "end"}
        << QStringList{"10.0.1.5 1 ip live IP", "10.0.1.5 2 ip live IP"};
    // Module 1 is silent in the second round. Its row turns stale and the ip flag is gone from
    // both rows, but the address now belongs to module 2, hence the reason "address".
    QTest::newRow("the conflict is gone in the next round")
        << QStringList{"begin",
                       "10.0.1.5|1|10.0.1.5",
                       "10.0.1.5|2|10.0.1.5",
                       "end",
                       "begin",
                       "10.0.1.5|2|10.0.1.5",
                       "end"}
        << QStringList{"10.0.1.5 1 - stale address", "10.0.1.5 2 - live -"};
    // In the last round module 2 answers before module 1, yet the rows keep the order in which
    // they were first registered.
    QTest::newRow("a stale module heard again conflicts again")
        << QStringList{"begin",
                       "10.0.1.5|1|10.0.1.5",
                       "10.0.1.5|2|10.0.1.5",
                       "end",
                       "begin",
                       "10.0.1.5|2|10.0.1.5",
                       "end",
                       "begin",
                       "10.0.1.5|2|10.0.1.5",
                       "10.0.1.5|1|10.0.1.5",
                       "end"}
        << QStringList{"10.0.1.5 1 ip live IP", "10.0.1.5 2 ip live IP"};
    QTest::newRow("two modules behind one NAT address, other ports: no shared address")
        << QStringList{"begin", "192.168.1.5|1|203.0.113.9", "192.168.1.5|2|203.0.113.9:40001",
                       "end"}
        << QStringList{"192.168.1.5 1 ip,nat live -", "192.168.1.5 2 ip,nat live -"};
}

void TstDevice::searchRounds()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, devices);
    TDevices devs;
    for (const QString &step : steps) {
        if (step == QLatin1String("begin")) {
            devs.BeginRound();
            continue;
        }
        if (step == QLatin1String("end")) {
            devs.EndRound();
            continue;
        }
        const QStringList f = step.split(QLatin1Char('|'));
        const QStringList sender = f.at(2).split(QLatin1Char(':'));
        // A sender without ":port" gets 48899; just the NAT row names another one.
        const quint16 port = sender.size() > 1 ? quint16(sender.at(1).toUInt()) : 48899;
        const TRegistration r = devs.Register(f.at(0), Mac(f.at(1).toInt()), QStringLiteral("M"),
                                              QStringLiteral("1.0"), Peer(sender.at(0), port));
        QVERIFY(r.Dev != nullptr);
        // Checked after every answer, since a later one from the same peer takes the address over.
        QCOMPARE(devs.GetDevByPeer(Peer(sender.at(0), port)), r.Dev);
    }
    // Every step list finishes with "end", so this reads the state after a completed round.
    QStringList got;
    for (int i = 0; i < devs.Count(); ++i) {
        const TDevice *dev = devs.GetItem(i);
        // The mask limits the words to ip, mac and nat, so that others, such as paths, do not show
        // up in the expected rows.
        const QString conflicts =
            ConflictWords(dev->Conflicts() & (ckIp | ckMac | ckSource)).join(QLatin1Char(','));
        const QString why = devs.WhyNotAddressable(dev);
        // The MAC is cut back to its number, ACCF23000002 to 2, and the reason to its first word,
        // so its further wording can change without breaking the rows.
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(dev->DsIp())
                   .arg(dev->DsMac().right(2).toInt())
                   .arg(conflicts.isEmpty() ? QStringLiteral("-") : conflicts,
                        dev->Stale() ? QStringLiteral("stale") : QStringLiteral("live"),
                        why.isEmpty() ? QStringLiteral("-") : why.section(QLatin1Char(' '), 0, 0));
    }
    QCOMPARE(got, devices);
}

// The registry needs no widgets or screen, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstDevice)
#include "tst_device.moc"
