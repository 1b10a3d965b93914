// The real main window searching by address against simulated modules on loopback: addresses
// typed in the search drop-down are swept besides the broadcast, with progress and Stop in the
// device list's tool bar; a wrong entry is told and sends nothing; the address book's entries
// are edited, imported, exported and searched; modules sharing one address are marked.

#include "WindowRig.h"
#include "devices/uAddressBookDialog.h"
#include "devices/uDevList.h"
#include "devices/uSearchSettings.h"
#include "devices/uSweepBar.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "ui/uDialogs.h"
#include "ui/uReachResStr.h"
#include "window/uMainActions.h"
#include "window/uMainReach.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TestMainwinReach : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedRangeIsSweptAndFound();
    void stopEndsTheSweep_data();
    void stopEndsTheSweep();
    void closingDuringASweep();
    void wrongEntryIsToldAndNothingSent_data();
    void wrongEntryIsToldAndNothingSent();
    void addressBookEntriesAreKeptAndSearched();
    void modulesSharingAnAddressAreMarked_data();
    void modulesSharingAnAddressAreMarked();

private:
    bool StartSim(const QStringList &AArgs);
    bool OpenWindow();
    void TypeRanges(const QString &AsText);
    // Search words the simulated module at AsIp received by unicast on its own address.
    int UnicastSearchesTo(const QString &AsIp);
    int LogLines(const QString &AsText) const;

    quint16 FiPort = 0;
    std::unique_ptr<ModsimProcess> FSim;
    std::unique_ptr<TWindowRig> FRig;
    QString FsSimLog;
};

void TestMainwinReach::init()
{
    FiPort = FreeUdpPort();
    FSim = std::make_unique<ModsimProcess>();
    FRig = std::make_unique<TWindowRig>();
    FsSimLog.clear();
    TDialogs::takeAnsweredTexts();
}

void TestMainwinReach::cleanup()
{
    FRig.reset();
    FSim.reset();
    GIniSearch.setSweepRanges(QString());
}

bool TestMainwinReach::StartSim(const QStringList &AArgs)
{
    if (FSim->start(AArgs + QStringList{QStringLiteral("--port"), QString::number(FiPort),
                                        QStringLiteral("--verbose")}))
        return true;
    qWarning("modsim: %s", qPrintable(FSim->errors()));
    return false;
}

bool TestMainwinReach::OpenWindow()
{
    if (FRig->Prepare(FiPort) && FRig->Open()) {
        FRig->Form()->SearchSettings()->setAddressBookFile(
            QDir(FRig->Dir()).filePath(QStringLiteral("AddressBook.txt")));
        return true;
    }
    qWarning("%s", qPrintable(FRig->Error()));
    return false;
}

void TestMainwinReach::TypeRanges(const QString &AsText)
{
    QLineEdit *ranges = FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchRanges"));
    ranges->clear();
    QTest::keyClicks(ranges, AsText);
}

int TestMainwinReach::UnicastSearchesTo(const QString &AsIp)
{
    FsSimLog = FSim->errors();
    const QRegularExpression line(QStringLiteral("-> %1:%2 \"%3")
                                      .arg(QRegularExpression::escape(AsIp))
                                      .arg(FiPort)
                                      .arg(CDefSearchWord));
    return int(FsSimLog.count(line));
}

int TestMainwinReach::LogLines(const QString &AsText) const
{
    return int(FRig->Form()->LogEdit()->toPlainText().count(AsText));
}

void TestMainwinReach::typedRangeIsSweptAndFound()
{
    QVERIFY(StartSim({QStringLiteral("--base"), QStringLiteral("127.62.1.2"),
                      QStringLiteral("--count"), QStringLiteral("3")}));
    QVERIFY(OpenWindow());
    TypeRanges(QStringLiteral("127.62.1.2-4"));
    QVERIFY(FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchRanges"))->toolTip().isEmpty());
    FRig->Part<QSpinBox>(QStringLiteral("dxBarSpinSearchRate"))->setValue(3000);
    QCOMPARE(GIniSearch.SweepRate(), 3000);
    QCOMPARE(GIniSearch.SweepRanges(), QStringLiteral("127.62.1.2-4"));

    TSweepBar *bar = FRig->Form()->DevList()->SweepBar();
    QSignalSpy shown(bar, &TSweepBar::runningChanged);
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE(FRig->List()->topLevelItemCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(QStringLiteral("Unicast search done: 3 of 3")), 1, 10000);
    // The bar came and went with the sweep, and ended full.
    QCOMPARE(shown.size(), 2);
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->Bar()->value(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString ip = QStringLiteral("127.62.1.%1").arg(i + 2);
        QVERIFY2(UnicastSearchesTo(ip) == 1, qPrintable(ip));
        TDevice *dev = FRig->DevOfRow(i);
        QCOMPARE(dev->Conflicts(), TConflicts(ckNone));
        QVERIFY(FRig->List()->topLevelItem(i)->icon(TDevListPane::lcName).isNull());
    }
    // Only the range was swept: nothing else of that network heard a unicast search word.
    QCOMPARE(UnicastSearchesTo(QStringLiteral("127.62.1.5")), 0);

    // Again, the modules listed already: they answered, none is new; in Chinese too.
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(QStringLiteral("3 of 3 addresses sent, 3 answered (0 new)")),
                              1, 10000);
    QVERIFY(FRig->Form()->LogEdit()->toPlainText().count(QStringLiteral("0 modules found")) == 0);
    FRig->Form()->Actions()->LangMenu()->actions().value(1)->trigger();
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(QStringLiteral("3 个应答（0 个新模块）")), 1, 10000);
    // The language is the process's: the next cases read English.
    FRig->Form()->Actions()->LangMenu()->actions().value(0)->trigger();
}

void TestMainwinReach::stopEndsTheSweep_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Stop button from the keyboard") << false;
    QTest::newRow("Escape") << true;
}

void TestMainwinReach::stopEndsTheSweep()
{
    QFETCH(bool, byEscape);
    QVERIFY(OpenWindow());
    FRig->Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FRig->Form()));
    TypeRanges(QStringLiteral("127.62.128.0/17"));
    FRig->Part<QSpinBox>(QStringLiteral("dxBarSpinSearchRate"))->setValue(500);
    FRig->Form()->Actions()->ActionSearch->trigger();
    TMainReach *reach = FRig->Form()->Reach();
    TSweepBar *bar = FRig->Form()->DevList()->SweepBar();
    QVERIFY(reach->SweepRunning());
    QVERIFY(bar->isVisible());
    QTRY_VERIFY(bar->Bar()->value() > 0);
    QCOMPARE(bar->Bar()->maximum(), 32766);
    if (byEscape) {
        QTest::keyClick(FRig->List(), Qt::Key_Escape);
    } else {
        bar->StopButton()->setFocus();
        QVERIFY(bar->StopButton()->hasFocus());
        QTest::keyClick(bar->StopButton(), Qt::Key_Space);
    }
    QVERIFY(!reach->SweepRunning());
    QVERIFY(!bar->Running());
    QTRY_VERIFY(!bar->isVisible());
    QTRY_COMPARE(LogLines(QStringLiteral("Unicast search stopped")), 1);
    const quint64 sent = reach->Sweep()->Summary().iSent;
    QVERIFY(sent > 0 && sent < 32766);
    QTest::qWait(200);
    QCOMPARE(reach->Sweep()->Summary().iSent, sent);
    // The window answers at once after the stop, and a second Escape does nothing.
    QTest::keyClick(FRig->List(), Qt::Key_Escape);
    QTest::qWait(100);
    QCOMPARE(LogLines(QStringLiteral("Unicast search stopped")), 1);
}

// The window goes while datagrams are still going out: the sweep ends with it, nothing is left
// to fire into the parts that went.
void TestMainwinReach::closingDuringASweep()
{
    QVERIFY(OpenWindow());
    TypeRanges(QStringLiteral("127.62.64.0/18"));
    FRig->Part<QSpinBox>(QStringLiteral("dxBarSpinSearchRate"))->setValue(500);
    FRig->Form()->Actions()->ActionSearch->trigger();
    QVERIFY(FRig->Form()->Reach()->SweepRunning());
    QTRY_VERIFY(FRig->Form()->DevList()->SweepBar()->Bar()->value() > 0);
    FRig->Close();
    QTest::qWait(100);
}

void TestMainwinReach::wrongEntryIsToldAndNothingSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named"); // the wrong entry, as the message names it
    QTest::newRow("octet over 255") << "127.62.4.2, 127.62.4.300"
                                    << "127.62.4.300";
    QTest::newRow("backwards") << "127.62.4.9-2"
                               << "127.62.4.9-2";
    QTest::newRow("multicast") << "224.0.0.1"
                               << "224.0.0.1";
    QTest::newRow("wider than a /8") << "10.0.0.0/4"
                                     << "10.0.0.0/4";
    QTest::newRow("no address") << "plant b"
                                << "plant";
}

void TestMainwinReach::wrongEntryIsToldAndNothingSent()
{
    QFETCH(QString, typed);
    QFETCH(QString, named);
    QVERIFY(StartSim({QStringLiteral("--base"), QStringLiteral("127.62.4.2"),
                      QStringLiteral("--count"), QStringLiteral("1")}));
    QVERIFY(OpenWindow());
    TypeRanges(typed);
    // Shown on the field while typing.
    QVERIFY(
        FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchRanges"))->toolTip().contains(named));
    TDialogs::setNextAnswer(QMessageBox::Ok);
    FRig->Form()->Actions()->ActionSearch->trigger();
    const QStringList told = TDialogs::takeAnsweredTexts();
    QCOMPARE(told.size(), 1);
    const QString intro = GetResStr(resSearchBadRange).section(QLatin1Char('%'), 0, 0);
    QVERIFY2(told.front().startsWith(intro) && told.front().contains(named),
             qPrintable(told.front()));
    QTest::qWait(300);
    FsSimLog = FSim->errors();
    QVERIFY2(!FsSimLog.contains(QStringLiteral(" -> ")),
             qPrintable(FsSimLog)); // not even the broadcast
    QCOMPARE(FRig->List()->topLevelItemCount(), 0);
    QVERIFY(!FRig->Form()->Reach()->SweepRunning());
}

void TestMainwinReach::addressBookEntriesAreKeptAndSearched()
{
    QVERIFY(StartSim({QStringLiteral("--base"), QStringLiteral("127.62.2.2"),
                      QStringLiteral("--count"), QStringLiteral("3")}));
    QVERIFY(OpenWindow());
    const QDir dir(FRig->Dir());
    const QString imported = dir.filePath(QStringLiteral("sites.txt"));
    {
        QFile file(imported);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("127.62.2.2-3, Hall 3, Plant B\n999.1.1.1, broken\n127.62.2.9, Gate, Plant C\n");
    }
    TSearchSettings *search = FRig->Form()->SearchSettings();
    search->OpenAddressBook();
    TfrmAddressBook *book = search->AddressBook();
    QVERIFY(book->isVisible());
    const auto part = [book](const char *AsName) {
        return book->findChild<QWidget *>(QString::fromLatin1(AsName));
    };
    const auto click = [&part](const char *AsName) {
        QTest::mouseClick(part(AsName), Qt::LeftButton);
    };

    // A wrong entry typed by hand is refused with the reason, and nothing is added.
    QTest::keyClicks(part("cxEditAddrBookAddresses"), QStringLiteral("127.62.2.300"));
    TDialogs::setNextAnswer(QMessageBox::Ok);
    click("cxButtonAddrBookAdd");
    QStringList told = TDialogs::takeAnsweredTexts();
    QVERIFY(told.size() == 1 && told.front().contains(QStringLiteral("127.62.2.300")));
    QCOMPARE(book->Book().Count(), 0);
    // A good one with name and group is added and written to the book's file at once.
    qobject_cast<QLineEdit *>(part("cxEditAddrBookAddresses"))->clear();
    QTest::keyClicks(part("cxEditAddrBookAddresses"), QStringLiteral("127.62.2.4"));
    QTest::keyClicks(part("cxEditAddrBookName"), QStringLiteral("Pump"));
    QTest::keyClicks(part("cxComboAddrBookGroup"), QStringLiteral("Plant C"));
    click("cxButtonAddrBookAdd");
    QCOMPARE(book->Book().Count(), 1);
    QFile stored(search->AddressBookFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll().trimmed(), QByteArray("127.62.2.4, Pump, Plant C"));

    // Import: the good lines come in, the broken one is named.
    TDialogs::setNextFileName(imported);
    TDialogs::setNextAnswer(QMessageBox::Ok);
    click("cxButtonAddrBookImport");
    told = TDialogs::takeAnsweredTexts();
    QVERIFY(told.size() == 1 && told.front().contains(QStringLiteral("999.1.1.1")));
    QCOMPARE(book->Book().Count(), 3);
    QCOMPARE(book->List()->topLevelItemCount(), 3);

    // Export of one group.
    auto *pick = qobject_cast<QComboBox *>(part("cxComboAddrBookPick"));
    pick->setCurrentIndex(pick->findData(QStringLiteral("Plant B")));
    const QString exported = dir.filePath(QStringLiteral("plant-b.txt"));
    TDialogs::setNextFileName(exported);
    click("cxButtonAddrBookExport");
    QFile out(exported);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray group = out.readAll();
    QVERIFY(group.contains("127.62.2.2-3, Hall 3, Plant B\n"));
    QVERIFY(!group.contains("Plant C"));

    // Nothing ticked: told, nothing searched. Then the group is ticked and searched.
    TDialogs::setNextAnswer(QMessageBox::Ok);
    click("cxButtonAddrBookSearch");
    QCOMPARE(TDialogs::takeAnsweredTexts(), QStringList{GetResStr(resAddrBookNothingTicked)});
    QVERIFY(!FRig->Form()->Reach()->SweepRunning());
    click("cxButtonAddrBookTickGroup");
    click("cxButtonAddrBookSearch");
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(QStringLiteral("Unicast search done: 2 of 2")), 1, 10000);
    QCOMPARE(UnicastSearchesTo(QStringLiteral("127.62.2.2")), 1);
    QCOMPARE(UnicastSearchesTo(QStringLiteral("127.62.2.3")), 1);
    QCOMPARE(UnicastSearchesTo(QStringLiteral("127.62.2.4")), 0); // Plant C was not ticked
    QTRY_COMPARE(FRig->List()->topLevelItemCount(), 3);
}

void TestMainwinReach::modulesSharingAnAddressAreMarked_data()
{
    // Module 2 answers later: module 1's row is listed unmarked first and must be marked when
    // the second answer comes.
    QTest::addColumn<QString>("module2");
    QTest::addColumn<bool>("sameIp"); // else the same MAC at two addresses
    QTest::newRow("one IP, two MACs") << "2:said-ip=127.62.3.2,delay=600" << true;
    QTest::newRow("one MAC, two addresses") << "2:mac=02A5C0000001,delay=600" << false;
}

void TestMainwinReach::modulesSharingAnAddressAreMarked()
{
    QFETCH(QString, module2);
    QFETCH(bool, sameIp);
    QVERIFY(
        StartSim({QStringLiteral("--base"), QStringLiteral("127.62.3.2"), QStringLiteral("--count"),
                  QStringLiteral("2"), QStringLiteral("--module"), module2}));
    QVERIFY(OpenWindow());
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE(FRig->List()->topLevelItemCount(), 2);
    TDevice *first = FRig->DevOfRow(0);
    TDevice *second = FRig->DevOfRow(1);
    QTreeWidgetItem *firstRow = FRig->List()->topLevelItem(0);
    QTreeWidgetItem *secondRow = FRig->List()->topLevelItem(1);
    QTRY_VERIFY(!firstRow->icon(TDevListPane::lcName).isNull());
    QVERIFY(!secondRow->icon(TDevListPane::lcName).isNull());
    // Each row names the other module by what tells them apart, in every column.
    const QString firstTells = sameIp ? GetResStr(resConflictIp).arg(second->DsMac())
                                      : GetResStr(resConflictMac).arg(second->DsIp());
    const QString secondTells = sameIp ? GetResStr(resConflictIp).arg(first->DsMac())
                                       : GetResStr(resConflictMac).arg(first->DsIp());
    for (int column : {int(TDevListPane::lcIp), int(TDevListPane::lcMac)}) {
        QVERIFY2(firstRow->toolTip(column).contains(firstTells),
                 qPrintable(firstRow->toolTip(column)));
        QVERIFY2(secondRow->toolTip(column).contains(secondTells),
                 qPrintable(secondRow->toolTip(column)));
    }
    // Reporting another address than it answers from is flagged on that module only.
    const QString fromOther = GetResStr(resConflictSource).arg(QStringLiteral("127.62.3.3"));
    QCOMPARE(secondRow->toolTip(TDevListPane::lcIp).contains(fromOther), sameIp);
    QVERIFY(!firstRow->toolTip(TDevListPane::lcIp).contains(fromOther));
    // The warnings come from where answers register, once each.
    QCOMPARE(LogLines(sameIp ? QStringLiteral("Address conflict") : QStringLiteral("MAC conflict")),
             2);
}

QTEST_MAIN(TestMainwinReach)
#include "tst_mainwin_reach.moc"
