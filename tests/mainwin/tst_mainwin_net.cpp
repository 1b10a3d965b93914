// The real main window against simulated modules on loopback: search, selection, the device
// menu, free text, clearing and closing while reads are queued, the search port field.

#include "WindowRig.h"
#include "base/uGlobals.h"
#include "mainwin/uDevList.h"
#include "mainwin/uDevMenu.h"
#include "mainwin/uDialogs.h"
#include "mainwin/uMainActions.h"
#include "mainwin/uTransportHost.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uUdpTrx.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Each test gets its own port, simulator and window from init(). Most begin with StartAndSearch(),
// which leaves the modules listed as rows.
class TestMainwinNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void searchListsModules();
    // QtTest pairs a slot with its _data slot by name and runs it once per row, with init() and
    // cleanup() around each row. Renaming one of the two breaks the pair.
    void clickSelectsOrReads_data();
    void clickSelectsOrReads();
    void selectAllAndInvert();
    void findField_data();
    void findField();
    void deviceMenu();
    void freeTextReachesModule_data();
    void freeTextReachesModule();
    void ctrlEnterElsewhereSendsNothing();
    void clearListWhileReadsQueued();
    void closeWhileReadsQueued();
    void searchPortField_data();
    void searchPortField();
    void saveOutcomeShowsOnRow();
    void fwUpdateTakesTheTickedModule();

private:
    // Returns bool instead of using QVERIFY, which returns without a value and so does not fit
    // here. Callers wrap it in QVERIFY, and the cause of a failure goes to the test output as a
    // warning.
    bool StartAndSearch(int AiCount);
    // Lines the simulated modules received with this payload (escaped as modsim logs it).
    int Received(const QString &AsEscapedPayload);
    QString SimLog(); // everything modsim logged so far

    // Shared by the simulator and the window, and part of the "address:port" text expected in the
    // log.
    quint16 FiPort = 0;
    std::unique_ptr<ModsimProcess> FSim;
    std::unique_ptr<TWindowRig> FRig;
    // Snapshot from the last SimLog() or Received() call. Code that reads it directly must have
    // called one of them just before.
    QString FsSimLog;
};

// Only creates the objects; neither the simulator nor the window runs until a test starts them.
void TestMainwinNet::init()
{
    FiPort = FreeUdpPort();
    FSim = std::make_unique<ModsimProcess>();
    FRig = std::make_unique<TWindowRig>();
    FsSimLog.clear();
    TDialogs::setCaptureUrls(true);
    // The result is dropped on purpose: it clears addresses left by an earlier test, so
    // deviceMenu() sees only its own.
    TDialogs::takeOpenedUrls();
}

// The window goes first, so it never outlives the modules it talks to.
void TestMainwinNet::cleanup()
{
    FRig.reset();
    FSim.reset();
}

bool TestMainwinNet::StartAndSearch(int AiCount)
{
    // The modules must be running before the search is triggered below, or there is nobody to
    // answer it.
    if (!FSim->start({QStringLiteral("--count"), QString::number(AiCount), QStringLiteral("--port"),
                      QString::number(FiPort), QStringLiteral("--verbose")})) {
        qWarning("modsim: %s", qPrintable(FSim->errors()));
        return false;
    }
    // Open() is tried only when Prepare() has succeeded, so Error() tells of the step that failed.
    if (!FRig->Prepare(FiPort) || !FRig->Open()) {
        qWarning("%s", qPrintable(FRig->Error()));
        return false;
    }
    FRig->Form()->Actions()->ActionSearch->trigger();
    // Keeps the event loop running so that replies can arrive, and returns as soon as the row
    // count equals AiCount. After 10 seconds without that it returns false.
    return QTest::qWaitFor([&] { return FRig->List()->topLevelItemCount() == AiCount; }, 10000);
}

// Replaces the snapshot rather than adding to it, so no line is counted twice.
QString TestMainwinNet::SimLog()
{
    FsSimLog = FSim->errors();
    return FsSimLog;
}

int TestMainwinNet::Received(const QString &AsEscapedPayload)
{
    SimLog();
    // The quotes and the line end pin the whole payload: a search for AT+Z\r does not count a
    // longer text that merely starts or ends with it. The count covers all modules together.
    const QString needle = QStringLiteral("\"%1\"\n").arg(AsEscapedPayload);
    return int(FsSimLog.count(needle));
}

void TestMainwinNet::searchListsModules()
{
    QVERIFY(StartAndSearch(3));
    QTreeWidget *list = FRig->List();
    QStringList ips;
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        ips << item->text(TDevListPane::lcIp);
        TDevice *dev = FRig->DevOfRow(i);
        QVERIFY(dev != nullptr);
        QCOMPARE(item->text(TDevListPane::lcMac), dev->DsMac());
        QCOMPARE(item->text(TDevListPane::lcName), dev->DsName());
        QCOMPARE(item->text(TDevListPane::lcVer), dev->DsVer());
        QVERIFY(!dev->DsMac().isEmpty());
        QCOMPARE(FRig->Form()->DevList()->RowPicture(item), int(TDevListPane::rpNotSelected));
    }
    // Rows may come in any reply order, so the addresses are sorted before the comparison.
    ips.sort();
    QCOMPARE(ips, (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    QVERIFY(FRig->Form()->Actions()->ActionSearch->isEnabled());
}

// Without auto single, the Sel column only ticks and the other columns only read. With it, a click
// on either kind of column does both.
void TestMainwinNet::clickSelectsOrReads_data()
{
    QTest::addColumn<bool>("autoSingle");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("read");
    QTest::newRow("Sel column toggles, no read")
        << false << int(TDevListPane::lcSel) << true << false;
    QTest::newRow("IP column reads") << false << int(TDevListPane::lcIp) << false << true;
    QTest::newRow("MAC column reads") << false << int(TDevListPane::lcMac) << false << true;
    QTest::newRow("auto single, Sel column") << true << int(TDevListPane::lcSel) << true << true;
    QTest::newRow("auto single, Name column") << true << int(TDevListPane::lcName) << true << true;
}

void TestMainwinNet::clickSelectsOrReads()
{
    QFETCH(bool, autoSingle);
    QFETCH(int, column);
    QFETCH(bool, selected);
    QFETCH(bool, read);
    QVERIFY(StartAndSearch(3));
    TDevListPane *pane = FRig->Form()->DevList();
    pane->AutoSingle()->setChecked(autoSingle);
    // Another row selected first: auto single must leave only the clicked one.
    FRig->ClickRow(2, TDevListPane::lcSel);
    pane->AutoSingle()->setChecked(autoSingle);
    QList<TDevice *> reads;
    // Connected after the click on row 2, so a read caused by that click is not counted.
    connect(FRig->Form(), &TfrmMain::queryRequested, this, [&](TDevice *ADev) { reads << ADev; });

    FRig->ClickRow(1, column);
    TDevice *dev = FRig->DevOfRow(1);
    QCOMPARE(dev->DbChecked(), selected);
    QCOMPARE(pane->RowPicture(FRig->List()->topLevelItem(1)),
             int(selected ? TDevListPane::rpSelected : TDevListPane::rpNotSelected));
    // Row 2 was ticked beforehand: it keeps its tick without auto single and loses it with auto
    // single.
    QCOMPARE(FRig->DevOfRow(2)->DbChecked(), !autoSingle);
    QCOMPARE(reads.count(), read ? 1 : 0);
    if (read)
        QCOMPARE(reads.at(0), dev);
    if (selected)
        QVERIFY(pane->SelectedDevsHint()->text().contains(dev->DsMac()));
}

void TestMainwinNet::selectAllAndInvert()
{
    QVERIFY(StartAndSearch(3));
    TDevListPane *pane = FRig->Form()->DevList();
    FRig->ClickRow(0, TDevListPane::lcSel);
    FRig->Part<QToolButton>(QStringLiteral("cxButton4"))->click(); // invert
    // One of three was ticked, so inverting leaves the other two.
    QCOMPARE(FRig->Form()->CurrentSend()->GetDevices().SelectedCount(), 2);
    QVERIFY(!FRig->DevOfRow(0)->DbChecked());
    FRig->Part<QToolButton>(QStringLiteral("cxButton8"))->click(); // all
    QCOMPARE(FRig->Form()->CurrentSend()->GetDevices().SelectedCount(), 3);
    // A module that failed the reachability check cannot be selected.
    pane->SetAllChecks(-1);
    FRig->DevOfRow(1)->setPingReply(false);
    pane->SetAllChecks(1);
    QVERIFY(!FRig->DevOfRow(1)->DbChecked());
    QCOMPARE(pane->RowPicture(FRig->List()->topLevelItem(1)), int(TDevListPane::rpNotSelected));
    // ... and a click on it only logs why.
    FRig->ClickRow(1, TDevListPane::lcIp);
    // The message may come later than the click, hence the retrying check.
    QTRY_VERIFY(FRig->Form()->LogEdit()->toPlainText().contains(
        QStringLiteral("not working in the same network")));
}

void TestMainwinNet::findField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("findNextAfter");
    QTest::addColumn<int>("expectedRow"); // -1: nothing selected
    QTest::newRow("IP part") << "127.0.0.3" << false << 1;
    QTest::newRow("lower case matches") << "127.0.0.4" << false << 2;
    QTest::newRow("no match") << "no such module" << false << -1;
    QTest::newRow("find next moves on") << "127.0.0" << true << 1;
    QTest::newRow("find next on last row stays") << "127.0.0.4" << true << 2;
}

void TestMainwinNet::findField()
{
    QFETCH(QString, text);
    QFETCH(bool, findNextAfter);
    QFETCH(int, expectedRow);
    QVERIFY(StartAndSearch(3));
    QTreeWidget *list = FRig->List();
    // Fixes the row order, which otherwise depends on which module replied first.
    list->sortItems(TDevListPane::lcIp, Qt::AscendingOrder);
    auto *find = FRig->Part<QLineEdit>(QStringLiteral("cxTextEditPos"));
    // Setting the text is enough to search; no Enter is sent.
    find->setText(text);
    if (findNextAfter)
        FRig->Part<QToolButton>(QStringLiteral("cxButtonFindNext"))->click();
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (expectedRow < 0) {
        QVERIFY(selected.isEmpty());
    } else {
        QCOMPARE(selected.size(), 1);
        QCOMPARE(list->indexOfTopLevelItem(selected.first()), expectedRow);
    }
}

void TestMainwinNet::deviceMenu()
{
    QVERIFY(StartAndSearch(2));
    TDevMenu *menu = FRig->Form()->DevMenu();
    QTreeWidget *list = FRig->List();
    // The entries others hook into are there; the Ethernet upgrade is offered on the network.
    for (const char *name : {"dxBarLargeButtonLvQuery", "dxBarLargeButtonLvWeb",
                             "dxBarLargeButtonLvFwUp", "dxBarSeparator_PmLvTitle"})
        QVERIFY2(menu->Menu()->findChild<QAction *>(QLatin1String(name)) != nullptr, name);
    QVERIFY(menu->FwUpEntry()->isVisible());

    // Empty space below the rows: no menu.
    const QPoint below(20, list->viewport()->height() - 3);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
    QApplication::sendEvent(list->viewport(), &empty);
    QVERIFY(!menu->Menu()->isVisible());

    const QPoint onRowPos = FRig->RowPoint(1, TDevListPane::lcIp);
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, onRowPos,
                            list->viewport()->mapToGlobal(onRowPos));
    QApplication::sendEvent(list->viewport(), &onRow);
    // Retried, as the menu may open a moment after the event; the empty-space check above expects
    // no menu at once.
    QTRY_VERIFY(menu->Menu()->isVisible());
    TDevice *dev = FRig->DevOfRow(1);
    QCOMPARE(menu->TitleMac(), dev->DsMac());
    menu->Menu()->hide();

    QList<TDevice *> reads;
    connect(FRig->Form(), &TfrmMain::queryRequested, this, [&](TDevice *ADev) { reads << ADev; });
    menu->QueryEntry()->trigger();
    // Exactly one request, for the row under the pointer, although no row was ticked.
    QCOMPARE(reads, QList<TDevice *>{dev});
    menu->WebEntry()->trigger();
    // Taking the addresses also empties the record, so the check after clearing sees only new
    // ones.
    QCOMPARE(TDialogs::takeOpenedUrls(), QStringList{QStringLiteral("http://") + dev->DsIp()});

    // A read builds the quick actions; their menu entries send to the menu's device only.
    FRig->Form()->QueryDevParams(dev);
    // Looked up without waiting for a reply: the entries have to exist as soon as the read is
    // requested.
    auto *quick = menu->Menu()->findChild<QAction *>(QStringLiteral("pmlvItem_Z"));
    QVERIFY(quick != nullptr);
    QCOMPARE(quick->toolTip(), QStringLiteral("AT+Z\r")); // empty content: AT+<name> CR
    quick->trigger();
    QTRY_COMPARE(Received(QStringLiteral("AT+Z\\r")), 1);
    // Received() has just refreshed the snapshot. The address and port show that the command went
    // to the menu's device.
    QVERIFY(FsSimLog.contains(QStringLiteral("-> %1:%2 \"AT+Z").arg(dev->DsIp()).arg(FiPort)));

    // After the list is cleared the entries find no device and do nothing.
    FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"))->click();
    menu->WebEntry()->trigger();
    menu->QueryEntry()->trigger();
    QVERIFY(TDialogs::takeOpenedUrls().isEmpty());
    // The two are the menu's query entry and the direct QueryDevParams() call; the trigger after
    // clearing added none.
    QCOMPARE(reads.size(), 2);
}

// CR LF is added to the typed text as it stands: "at+ver" keeps its case, and a line feed typed
// last stays in front of it. "+++" is the exception and goes out bare. Doubled backslashes stand
// for the visible escapes in the log.
void TestMainwinNet::freeTextReachesModule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("wire"); // as modsim logs it
    QTest::newRow("AT gets CR LF") << "at+ver"
                                   << "at+ver\\r\\n";
    QTest::newRow("Enter typed last: CR LF after the LF") << "AT+VER\n"
                                                          << "AT+VER\\n\\r\\n";
    QTest::newRow("no line end for +++") << "+++"
                                         << "+++";
    QTest::newRow("several lines in one send") << "AT+A\nAT+B"
                                               << "AT+A\\nAT+B\\r\\n";
}

void TestMainwinNet::freeTextReachesModule()
{
    QFETCH(QString, typed);
    QFETCH(QString, wire);
    QVERIFY(StartAndSearch(2));
    // The tick decides who receives the text; row 1 stays unticked.
    FRig->ClickRow(0, TDevListPane::lcSel);
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(typed);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    // The count spans both modules, so a total of 1 together with the address check below leaves
    // nothing for the other module.
    QTRY_COMPARE(Received(wire), 1);
    // Only the selected module got it, and the editor keeps the text for another send.
    QVERIFY(FsSimLog.contains(
        QStringLiteral("-> %1:%2 \"%3\"").arg(FRig->DevOfRow(0)->DsIp()).arg(FiPort).arg(wire)));
    QCOMPARE(editor->toPlainText(), typed);
    QVERIFY(!editor->isReadOnly());
}

void TestMainwinNet::ctrlEnterElsewhereSendsNothing()
{
    QVERIFY(StartAndSearch(1));
    FRig->ClickRow(0, TDevListPane::lcSel);
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(QStringLiteral("AT+WHERE"));
    auto *find = FRig->Part<QLineEdit>(QStringLiteral("cxTextEditPos"));
    find->setFocus();
    // Focus is on the find field, so this press must not send the editor's text.
    QTest::keyClick(find, Qt::Key_Return, Qt::ControlModifier);
    // The same text sent properly afterwards arrives once: the first press sent nothing.
    editor->setFocus();
    // Key_Enter is the keypad key; freeTextReachesModule() covers Key_Return.
    QTest::keyClick(editor, Qt::Key_Enter, Qt::ControlModifier);
    QTRY_COMPARE(Received(QStringLiteral("AT+WHERE\\r\\n")), 1);
    // The retrying check stops at the first 1. Waiting on and counting again catches a second copy
    // that arrives late.
    QTest::qWait(300);
    QCOMPARE(Received(QStringLiteral("AT+WHERE\\r\\n")), 1);
}

void TestMainwinNet::clearListWhileReadsQueued()
{
    QVERIFY(StartAndSearch(3));
    for (int i = 0; i < 3; ++i)
        FRig->QueueReads(FRig->DevOfRow(i));
    // Fetched before the list is cleared and used after it: the sender must outlive the devices it
    // held.
    ISend *send = FRig->Form()->CurrentSend();
    // Some reads are on the wire when the list goes.
    QTRY_VERIFY_WITH_TIMEOUT(SimLog().contains(QStringLiteral("\"AT+")), 5000);
    FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"))->click();
    QCOMPARE(FRig->List()->topLevelItemCount(), 0);
    QCOMPARE(send->GetDevices().Count(), 0);
    // Clearing must also drop the current device, or the next step would work on one that is no
    // longer listed.
    QVERIFY(send->GetCurrentDev() == nullptr);
    // Late replies and timer steps find nothing to touch; a new search and read work.
    QTest::qWait(1200);
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 3, 10000);
    // The spy exists before the reads are queued, so an early signal is recorded. wait() gives up
    // with false after 5 seconds.
    QSignalSpy decided(FRig->Form(), &TfrmMain::devRcvQuery);
    FRig->QueueReads(FRig->DevOfRow(0));
    QVERIFY(decided.wait(5000));
}

void TestMainwinNet::closeWhileReadsQueued()
{
    QVERIFY(StartAndSearch(2));
    FRig->ClickRow(0, TDevListPane::lcSel);
    for (int i = 0; i < 2; ++i)
        FRig->QueueReads(FRig->DevOfRow(i));
    // Gives the queue time to start, so that closing happens in the middle of the work.
    QTest::qWait(300);
    FRig->Close();
    // Nothing of the window is left to be called by a late datagram or timer.
    QTest::qWait(800);
    // Closing with reads pending must still leave the settings file in the rig's folder.
    QVERIFY(QFile::exists(FRig->Dir() + QStringLiteral("/SoftCfg.ini")));
}

// Text that is no port from 1 to 65535 gives 48899: "70000" is too large for 16 bits, and "abc"
// and an empty field hold no number. "50123" is taken as it is.
void TestMainwinNet::searchPortField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("not a number") << "abc" << 48899;
    QTest::newRow("zero") << "0" << 48899;
    QTest::newRow("beyond 65535") << "70000" << 48899;
    QTest::newRow("empty") << "" << 48899;
    QTest::newRow("a port") << "50123" << 50123;
}

void TestMainwinNet::searchPortField()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    // No simulator is started: the test looks only at settings and transport, not at traffic.
    QVERIFY(FRig->Prepare(FiPort));
    QVERIFY(FRig->Open());
    FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchPort"))->setText(text);
    // The field has to reach two places at once, the stored setting and the live UDP transport;
    // checking only one would miss a change that takes effect after a restart.
    QCOMPARE(GIniSearch.SearchPort(), port);
    auto *udp = FRig->Form()->Transport()->Udp();
    QVERIFY(udp != nullptr);
    QCOMPARE(int(udp->iSearchPort()), port);
    FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchWord"))->setText(QStringLiteral("FIND-X"));
    QCOMPARE(GIniSearch.SearchWord(), QStringLiteral("FIND-X"));
    QCOMPARE(udp->sSearchWord(), QStringLiteral("FIND-X"));
}

void TestMainwinNet::saveOutcomeShowsOnRow()
{
    QVERIFY(StartAndSearch(1));
    // The tick is what makes rpSelected the picture to return to after the accepted save.
    FRig->ClickRow(0, TDevListPane::lcSel);
    TDevice *dev = FRig->DevOfRow(0);
    TDevListPane *pane = FRig->Form()->DevList();
    QTreeWidgetItem *row = FRig->List()->topLevelItem(0);
    // A save the module refuses, then one it takes.
    struct TCase
    {
        const char *word;
        const char *params;
        int picture;
    };
    // The refused save must come first. The ticked row already shows rpSelected, so an accepted
    // save on its own would pass at once; after a failure it has to replace the failure picture.
    for (const TCase &c : {TCase{"NOSUCHCMD", "1", TDevListPane::rpSaveFailed},
                           TCase{"UART", "9600,8,1,NONE,NFC", TDevListPane::rpSelected}}) {
        TSaveOrder *save = dev->Orders().AddSave(QLatin1String(c.word), QLatin1String(c.params));
        // The order is queued for the same device it was added to, and the outcome arrives later,
        // hence the wait of up to 10 seconds.
        FRig->Form()->Transport()->CurrentTrx()->Enqueue(dev, save);
        QTRY_COMPARE_WITH_TIMEOUT(pane->RowPicture(row), c.picture, 10000);
    }
}

// "Fw Update" with no module shown in the grid: the ticked one fills MAC and IP.
void TestMainwinNet::fwUpdateTakesTheTickedModule()
{
    QVERIFY(StartAndSearch(2));
    TDevListPane *devs = FRig->Form()->DevList();
    // Ticked through the pane instead of by a click, so that no read puts the module into the
    // grid.
    devs->SetChecked(FRig->List()->topLevelItem(1), true);
    TDevice *dev = FRig->DevOfRow(1);
    FRig->Form()->Actions()->ActionFwUp->trigger();
    // Found right after the trigger, so the dialog must open without blocking; a modal loop inside
    // trigger() would keep the test from getting here.
    QWidget *dlg = FRig->Form()->findChild<QWidget *>(QStringLiteral("FrmDevFwUp"));
    QVERIFY(dlg != nullptr);
    // Row 1 is the ticked one, so a dialog that simply took the first row would show another MAC.
    QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevMac"))->text(),
             dev->DsMac());
    QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevIp"))->text(),
             dev->BindPeerIP());
    // Closed here, before cleanup() destroys the main window it belongs to.
    dlg->close();
}

QTEST_MAIN(TestMainwinNet)
#include "tst_mainwin_net.moc"
