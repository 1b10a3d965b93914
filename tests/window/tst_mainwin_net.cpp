// The real main window against simulated modules on loopback: search, selection, the device
// menu, free text, clearing and closing while reads are queued, the search port field.

#include "WindowRig.h"
#include "base/uGlobals.h"
#include "devices/uDevList.h"
#include "devices/uDevMenu.h"
#include "grid/uPfmToolBar.h"
#include "log/uLogSink.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uUdpTrx.h"
#include "ui/uDialogs.h"
#include "window/uMainActions.h"
#include "window/uTransportHost.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Drives the real window against simulated modules and checks both ends: what the window shows,
// and what the modules received according to the simulator's log. init() creates a simulator and a
// rig on one free port, StartAndSearch() starts the first and lets the second find its modules,
// and the test then acts on rows, buttons and keys. Counts come from Received(), which reads the
// whole log again on each call. Checks that nothing was sent wait a while first, since a datagram
// may still be on its way. cleanup() takes the window down before the simulator.
class TestMainwinNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void searchListsModules();
    void clickSelectsOrReads_data();
    void clickSelectsOrReads();
    void selectAllAndInvert();
    void findField_data();
    void findField();
    void deviceMenu();
    void listFromKeyboard_data();
    void listFromKeyboard();
    void restartOrFactoryAsksForSeveral_data();
    void restartOrFactoryAsksForSeveral();
    void smallScreenFitsList_data();
    void smallScreenFitsList();
    void freeTextReachesModule_data();
    void freeTextReachesModule();
    void ctrlEnterElsewhereSendsNothing();
    void nothingTickedGivesHint();
    void clearListWhileTyping();
    void clearListWhileReadsQueued();
    void closeWhileReadsQueued();
    void searchPortField_data();
    void searchPortField();
    void saveOutcomeShowsOnRow();
    void typedNameReachesModuleExactly_data();
    void typedNameReachesModuleExactly();
    void fwUpdateTakesTheTickedModule();

private:
    // Returns false after logging the reason, so the callers wrap it in QVERIFY. After true, rows
    // 0 to AiCount - 1 can be used at once.
    bool StartAndSearch(int AiCount);
    // Lines the simulated modules received with this payload (escaped as modsim logs it).
    int Received(const QString &AsEscapedPayload);
    QString SimLog(); // everything modsim logged so far

    // Shared by the simulator and the search, and part of the log lines that name a module as
    // address:port.
    quint16 FiPort = 0;
    std::unique_ptr<ModsimProcess> FSim;
    std::unique_ptr<TWindowRig> FRig;
    // The log as SimLog() last fetched it. Received() refreshes it, so a test may look into it
    // right after a count and sees the same text that was counted.
    QString FsSimLog;
};

void TestMainwinNet::init()
{
    // A new port, simulator and log for each test, so counts start at zero. Nothing is started
    // yet: searchPortField() works without a simulator.
    FiPort = FreeUdpPort();
    FSim = std::make_unique<ModsimProcess>();
    FRig = std::make_unique<TWindowRig>();
    FsSimLog.clear();
    // Web pages the window opens are recorded instead of being passed to a browser. The record is
    // static and outlives a window, so what an earlier test left there is thrown away.
    TDialogs::setCaptureUrls(true);
    TDialogs::takeOpenedUrls();
}

void TestMainwinNet::cleanup()
{
    // The window goes first, while the simulator can still answer, so no read is left waiting for
    // a module that has ended.
    FRig.reset();
    FSim.reset();
}

bool TestMainwinNet::StartAndSearch(int AiCount)
{
    // The simulator must be running before OpenAndSearch(), or the search would find nobody. Its
    // error output, written with --verbose, is the log that SimLog() reads.
    if (!FSim->start({QStringLiteral("--count"), QString::number(AiCount), QStringLiteral("--port"),
                      QString::number(FiPort), QStringLiteral("--verbose")})) {
        qWarning("modsim: %s", qPrintable(FSim->errors()));
        return false;
    }
    if (!FRig->OpenAndSearch(FiPort, AiCount)) {
        qWarning("%s", qPrintable(FRig->Error()));
        return false;
    }
    return true;
}

QString TestMainwinNet::SimLog()
{
    // Replaces the stored text with the full output, so counts cover the whole test and not just
    // the time since the last call.
    FsSimLog = FSim->errors();
    return FsSimLog;
}

int TestMainwinNet::Received(const QString &AsEscapedPayload)
{
    SimLog();
    // The quotes and the line end make this match a whole payload at the end of a line. AT+Z\r
    // from the quick action is thus not counted as AT+Z\r\n from the send box, although one text
    // begins like the other.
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
        // RowPicture() is compared as an int, and QCOMPARE wants both sides of one type, hence the
        // cast of the enum here and further down.
        QCOMPARE(FRig->Form()->DevList()->RowPicture(item), int(TDevListPane::rpNotSelected));
    }
    ips.sort();
    QCOMPARE(ips, (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    QVERIFY(FRig->Form()->Actions()->ActionSearch->isEnabled());
}

// Without auto single, the selection column ticks and the other columns read, one or the other.
// With auto single, a click in either kind of column does both.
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
    // Connected after the click on row 2, because with auto single on that click reads as well and
    // would be counted.
    connect(FRig->Form(), &TfrmMain::queryRequested, this, [&](TDevice *ADev) { reads << ADev; });

    FRig->ClickRow(1, column);
    TDevice *dev = FRig->DevOfRow(1);
    QCOMPARE(dev->DbChecked(), selected);
    QCOMPARE(pane->RowPicture(FRig->List()->topLevelItem(1)),
             int(selected ? TDevListPane::rpSelected : TDevListPane::rpNotSelected));
    // Row 2 was ticked before. It keeps its tick beside row 1 when auto single is off and loses it
    // when auto single is on.
    QCOMPARE(FRig->DevOfRow(2)->DbChecked(), !autoSingle);
    QCOMPARE(reads.count(), read ? 1 : 0);
    if (read)
        QCOMPARE(reads.at(0), dev);
    if (selected)
        QVERIFY(pane->SelectedDevsHint()->text().contains(dev->DsMac()));
}

// With row 0 ticked, inverting leaves rows 1 and 2, so 2 are selected; selecting all then gives 3.
void TestMainwinNet::selectAllAndInvert()
{
    QVERIFY(StartAndSearch(3));
    TDevListPane *pane = FRig->Form()->DevList();
    FRig->ClickRow(0, TDevListPane::lcSel);
    FRig->Part<QToolButton>(QStringLiteral("cxButton4"))->click(); // invert
    QCOMPARE(FRig->Form()->CurrentSend()->GetDevices().SelectedCount(), 2);
    QVERIFY(!FRig->DevOfRow(0)->DbChecked());
    FRig->Part<QToolButton>(QStringLiteral("cxButton8"))->click(); // all
    QCOMPARE(FRig->Form()->CurrentSend()->GetDevices().SelectedCount(), 3);
    // A module that failed the reachability check cannot be selected.
    pane->SetAllChecks(-1);
    // Set after the ticks of the select-all were taken away, so that the next select-all has to
    // decide about this row anew and pass it over.
    FRig->DevOfRow(1)->setPingReply(false);
    pane->SetAllChecks(1);
    QVERIFY(!FRig->DevOfRow(1)->DbChecked());
    QCOMPARE(pane->RowPicture(FRig->List()->topLevelItem(1)), int(TDevListPane::rpNotSelected));
    // ... and a click on it only logs why.
    FRig->ClickRow(1, TDevListPane::lcIp);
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
    list->sortItems(TDevListPane::lcIp, Qt::AscendingOrder);
    auto *find = FRig->Part<QLineEdit>(QStringLiteral("cxTextEditPos"));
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

// One walk through the menu: where it opens, which module its entries work on, what they do, and
// that they do nothing once that module is gone. The steps build on each other; the last count of
// reads includes those made earlier.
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
    // Sent to the viewport, which is where the list gets its mouse and menu events and whose
    // coordinates the position is in.
    QApplication::sendEvent(list->viewport(), &onRow);
    QTRY_VERIFY(menu->Menu()->isVisible());
    TDevice *dev = FRig->DevOfRow(1);
    QCOMPARE(menu->TitleMac(), dev->DsMac());
    menu->Menu()->hide();

    QList<TDevice *> reads;
    connect(FRig->Form(), &TfrmMain::queryRequested, this, [&](TDevice *ADev) { reads << ADev; });
    menu->QueryEntry()->trigger();
    // The menu is hidden again by now, yet its entries still work on the row it was opened for.
    QCOMPARE(reads, QList<TDevice *>{dev});
    menu->WebEntry()->trigger();
    QCOMPARE(TDialogs::takeOpenedUrls(), QStringList{QStringLiteral("http://") + dev->DsIp()});
    // Without a browser to take the page, the log warns.
    std::vector<TLogEntry> logged;
    // The tap writes into a local list, so it has to be removed before that list goes. Flush()
    // comes first, so that entries still held back are counted.
    FRig->Form()->LogSink()->setTap([&](const TLogEntry &AEntry) { logged.push_back(AEntry); });
    // The second argument makes opening the page fail while the address is still recorded. The
    // normal setting is put back and the record emptied below, so the last check of this test
    // starts from nothing.
    TDialogs::setCaptureUrls(true, false);
    menu->WebEntry()->trigger();
    FRig->Form()->LogSink()->Flush();
    FRig->Form()->LogSink()->setTap(nullptr);
    TDialogs::setCaptureUrls(true);
    TDialogs::takeOpenedUrls();
    const auto warned = std::count_if(logged.begin(), logged.end(), [dev](const TLogEntry &e) {
        return e.LineType == ltWarn && e.Msg.contains(QStringLiteral("http://") + dev->DsIp());
    });
    QCOMPARE(warned, 1);

    // A read builds the quick actions; their menu entries send to the menu's device only.
    FRig->Form()->QueryDevParams(dev);
    auto *quick = menu->Menu()->findChild<QAction *>(QStringLiteral("pmlvItem_Z"));
    QVERIFY(quick != nullptr);
    // The tool tip holds the raw text with a real carriage return, while the log shows it escaped
    // as a backslash and an r, hence the two spellings.
    QCOMPARE(quick->toolTip(), QStringLiteral("AT+Z\r")); // empty content: AT+<name> CR
    quick->trigger();
    QTRY_COMPARE(Received(QStringLiteral("AT+Z\\r")), 1);
    // Received() has just refreshed FsSimLog. The count of 1 says that one module got the command,
    // and this line says which.
    QVERIFY(FsSimLog.contains(QStringLiteral("-> %1:%2 \"AT+Z").arg(dev->DsIp()).arg(FiPort)));

    // After the list is cleared the entries find no device and do nothing.
    FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"))->click();
    menu->WebEntry()->trigger();
    menu->QueryEntry()->trigger();
    QVERIFY(TDialogs::takeOpenedUrls().isEmpty());
    // One read came from the query entry and one from QueryDevParams(); the trigger after the list
    // was cleared added none.
    QCOMPARE(reads.size(), 2);
}

// Each key has one effect or none. F10 alone stands beside Shift+F10 to show that the modifier is
// looked at.
void TestMainwinNet::listFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("menu");
    QTest::newRow("Enter reads") << int(Qt::Key_Return) << 0 << true << false << false;
    QTest::newRow("keypad Enter reads")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false << false;
    QTest::newRow("Space ticks") << int(Qt::Key_Space) << 0 << false << true << false;
    QTest::newRow("menu key opens the menu") << int(Qt::Key_Menu) << 0 << false << false << true;
    QTest::newRow("Shift+F10 opens the menu")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false << false << true;
    QTest::newRow("F10 alone does nothing") << int(Qt::Key_F10) << 0 << false << false << false;
}

void TestMainwinNet::listFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, read);
    QFETCH(bool, ticked);
    QFETCH(bool, menu);
    QVERIFY(StartAndSearch(3));
    QTreeWidget *list = FRig->List();
    QList<TDevice *> reads;
    connect(FRig->Form(), &TfrmMain::queryRequested, this, [&](TDevice *ADev) { reads << ADev; });
    // The highlight is moved by the keyboard too: Home, then one row down.
    list->setFocus();
    // Home goes to row 0 whatever was current before, so one step down ends on row 1. The
    // comparison below makes sure of it before the key under test is pressed.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    TDevice *dev = FRig->DevOfRow(1);
    QCOMPARE(FRig->Form()->DevList()->DevOfItem(list->currentItem()), dev);

    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Compared without waiting: the read, the tick and the menu all have to follow while the key
    // press is handled.
    QCOMPARE(reads, read ? QList<TDevice *>{dev} : QList<TDevice *>{});
    QCOMPARE(dev->DbChecked(), ticked);
    QCOMPARE(FRig->Form()->CurrentSend()->GetDevices().SelectedCount(), ticked ? 1 : 0);
    TDevMenu *devMenu = FRig->Form()->DevMenu();
    QCOMPARE(devMenu->Menu()->isVisible(), menu);
    if (menu) {
        QCOMPARE(devMenu->TitleMac(), dev->DsMac());
        // An open popup takes the keyboard and mouse, so it is closed before the window is torn
        // down.
        devMenu->Menu()->hide();
    }
    if (ticked) {
        // A second Space takes the tick away again.
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!dev->DbChecked());
    }
}

// A question is expected for a restart or factory defaults on two or more modules, from the button
// and from the send box alike. With No nothing is sent; with Yes, or without a question, every
// ticked module gets the command. The restart button ends the line with CR alone and the send box
// with CR LF, hence the two wire texts for the same command.
void TestMainwinNet::restartOrFactoryAsksForSeveral_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("wire"); // as modsim logs it
    QTest::addColumn<int>("ticked");
    QTest::addColumn<int>("answer"); // queued answer; NoButton: no question expected
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("sent"); // modules that received it
    QTest::newRow("restart of three, yes") << "btnPfm_Z"
                                           << "AT+Z\\r" << 3 << int(QMessageBox::Yes)
                                           << "Restart 3 modules?" << 3;
    QTest::newRow("restart of three, no") << "btnPfm_Z"
                                          << "AT+Z\\r" << 3 << int(QMessageBox::No)
                                          << "Restart 3 modules?" << 0;
    QTest::newRow("factory defaults of two, no")
        << "btnPfm_RELD"
        << "AT+RELD\\r\\n" << 2 << int(QMessageBox::No)
        << "Restore the factory defaults of 2 modules?" << 0;
    QTest::newRow("restart of one module is not asked")
        << "btnPfm_Z"
        << "AT+Z\\r" << 1 << int(QMessageBox::NoButton) << QString() << 1;
    QTest::newRow("restart typed for two, no") << "cxRichEditSend"
                                               << "AT+Z\\r\\n" << 2 << int(QMessageBox::No)
                                               << "Restart 2 modules?" << 0;
    QTest::newRow("restart typed for two, yes") << "cxRichEditSend"
                                                << "AT+Z\\r\\n" << 2 << int(QMessageBox::Yes)
                                                << "Restart 2 modules?" << 2;
    QTest::newRow("other quick actions are not asked")
        << "btnPfm_CFGTF"
        << "AT+CFGTF\\r\\n" << 3 << int(QMessageBox::NoButton) << QString() << 3;
}

void TestMainwinNet::restartOrFactoryAsksForSeveral()
{
    QFETCH(QString, button);
    QFETCH(QString, wire);
    QFETCH(int, ticked);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(int, sent);
    QVERIFY(StartAndSearch(3));
    for (int i = 0; i < ticked; ++i)
        FRig->ClickRow(i, TDevListPane::lcSel);
    FRig->Form()->QueryDevParams(FRig->DevOfRow(0)); // builds the quick actions
    // Drops the texts of boxes answered earlier, so the list compared below holds just what this
    // action asked.
    TDialogs::takeAnsweredTexts();
    // An answer is queued only where a question is due.
    if (answer != QMessageBox::NoButton)
        TDialogs::setNextAnswer(QMessageBox::StandardButton(answer));
    if (button == QLatin1String("cxRichEditSend")) { // typed into the send box
        auto *editor = FRig->Part<QPlainTextEdit>(button);
        editor->setPlainText(QStringLiteral("AT+Z"));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    } else {
        auto *pfm = FRig->Part<QToolButton>(button);
        QVERIFY(pfm != nullptr);
        pfm->click();
    }
    // Compares the whole list: the question must come once with the right number of modules, and
    // where none is due the list must be empty.
    QCOMPARE(TDialogs::takeAnsweredTexts(),
             question.isEmpty() ? QStringList{} : QStringList{question});
    // Several modules make a job, whose order waits behind the reads queued for the first.
    if (sent > 0)
        QTRY_COMPARE_WITH_TIMEOUT(Received(wire), sent, 30000);
    // Nothing more arrives later (a refused question sends nothing at all).
    QTest::qWait(sent > 0 ? 300 : 1000);
    // Counted again after the wait, because QTRY_COMPARE is content as soon as the number is
    // reached and would miss a module that gets the command twice.
    QCOMPARE(Received(wire), sent);
}

void TestMainwinNet::smallScreenFitsList_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

void TestMainwinNet::smallScreenFitsList()
{
    QFETCH(QSize, size);
    QVERIFY(StartAndSearch(3));
    TfrmMain *form = FRig->Form();
    // A maximized window would not keep the size asked for in the next line.
    form->setWindowState(Qt::WindowNoState);
    form->resize(size);
    QTRY_COMPARE(form->size(), size);
    QTest::qWait(100); // layouts settle
    // The list's tool bar keeps every button in sight: no overflow button.
    auto *bar = FRig->Part<QToolBar>(QStringLiteral("RzToolbarOprtDevs"));
    auto *clear = FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"));
    QVERIFY(clear->isVisible());
    // The button's geometry is given in its parent's coordinates, so it can be compared with the
    // bar's own rectangle. A button pushed off the end would lie outside.
    QVERIFY(bar->rect().contains(clear->geometry()));
    for (auto *extension : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        QVERIFY(!extension->isVisible());
    // Every column, MAC and version too, is in sight without scrolling, their texts whole.
    QTreeWidget *list = FRig->List();
    QHeaderView *header = list->header();
    // A maximum of 0 means that there is nothing to scroll to, so all columns together fit the
    // width.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    // The right edge of the version column, its start plus its width, must not lie beyond the
    // visible area.
    QVERIFY(header->sectionViewportPosition(TDevListPane::lcVer) +
                header->sectionSize(TDevListPane::lcVer) <=
            list->viewport()->width());
    const QFontMetrics metrics(list->font());
    for (int column : {int(TDevListPane::lcIp), int(TDevListPane::lcMac), int(TDevListPane::lcVer)}) {
        const QString text = list->topLevelItem(0)->text(column);
        // The text must be narrower than its column, not just equal to it, because the cell needs
        // some room around the text; otherwise it would be cut short with dots.
        QVERIFY2(metrics.horizontalAdvance(text) < header->sectionSize(column),
                 qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(header->sectionSize(column))));
    }
}

// The line ending depends on what is typed: commands get CR LF on each line, a line end already
// typed is not doubled, and +++ goes out bare. Letters keep their case. The doubled backslashes
// stand for the escapes as they appear in the log.
void TestMainwinNet::freeTextReachesModule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("wire"); // as modsim logs it
    QTest::newRow("AT gets CR LF") << "at+ver"
                                   << "at+ver\\r\\n";
    QTest::newRow("Enter typed last: one CR LF") << "AT+VER\n"
                                                 << "AT+VER\\r\\n";
    QTest::newRow("no line end for +++") << "+++"
                                         << "+++";
    QTest::newRow("several lines: CR LF each") << "AT+A\nAT+B"
                                               << "AT+A\\r\\nAT+B\\r\\n";
}

void TestMainwinNet::freeTextReachesModule()
{
    QFETCH(QString, typed);
    QFETCH(QString, wire);
    QVERIFY(StartAndSearch(2));
    FRig->ClickRow(0, TDevListPane::lcSel);
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(typed);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    // Two modules are listed and one is ticked, so a send to both would give 2.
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
    // The focus is in the find field, and the send box holds a text ready to go. If the shortcut
    // worked in the whole window, the press below would send it.
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Return, Qt::ControlModifier);
    // The same text sent properly afterwards arrives once: the first press sent nothing.
    editor->setFocus();
    // This is the keypad's Enter, while most other tests press Return; the send box has to take
    // both.
    QTest::keyClick(editor, Qt::Key_Enter, Qt::ControlModifier);
    QTRY_COMPARE(Received(QStringLiteral("AT+WHERE\\r\\n")), 1);
    // Gives a second copy time to arrive, since the check before it passes at the first one.
    QTest::qWait(300);
    QCOMPARE(Received(QStringLiteral("AT+WHERE\\r\\n")), 1);
}

void TestMainwinNet::nothingTickedGivesHint()
{
    QVERIFY(StartAndSearch(1));
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(QStringLiteral("AT+NOBODY"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    // Waiting for the hint shows that the key press was handled; without it, an empty log could
    // also mean that the send box ignored the key.
    QTRY_VERIFY(FRig->Form()->LogEdit()->toPlainText().contains(
        QStringLiteral("none is selected now")));
    QTest::qWait(300);
    // Looks for the bare text anywhere in the log and not for a whole payload, so it would be
    // found with any line ending.
    QVERIFY(!SimLog().contains(QStringLiteral("AT+NOBODY")));
}

// Clear List while a grid field is being typed in: the edit is dropped, the grid, the quick
// actions and the selection hint go as at start.
void TestMainwinNet::clearListWhileTyping()
{
    QVERIFY(StartAndSearch(1));
    FRig->ClickRow(0, TDevListPane::lcSel);
    TDevice *dev = FRig->DevOfRow(0);
    FRig->Form()->QueryDevParams(dev);
    // The grid is worked on once the reads are done, so no late reply changes the field that is
    // typed into.
    QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 10000);
    auto *grid = FRig->Part<QTreeWidget>(QStringLiteral("cxVerticalGridParams"));
    auto *bar = FRig->Part<QWidget>(QStringLiteral("RzToolbarPfm"));
    QVERIFY(bar->isVisible());
    auto *edit = grid->findChild<QWidget *>(QStringLiteral("cell_MID_0"))->findChild<QLineEdit *>();
    FRig->Form()->activateWindow();
    // A widget gets the keyboard focus only in an active window, and activation takes time.
    QVERIFY(QTest::qWaitForWindowActive(FRig->Form()));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    // No Enter follows, so the text is still an open edit when the list is cleared.
    QTest::keyClicks(edit, QStringLiteral("LAB3"));
    // click() does not move the focus as a mouse press can, so the field is still being edited
    // when its module goes away.
    FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"))->click();
    QCOMPARE(grid->topLevelItemCount(), 0);
    QVERIFY(!bar->isVisible());
    QVERIFY(FRig->Form()->DevList()->SelectedDevsHint()->text().isEmpty());
    QTest::qWait(300);
    // The equals sign marks a write. The read of the same parameter has none and may well be in
    // the log.
    QVERIFY(!SimLog().contains(QStringLiteral("AT+MID=")));
}

// Three modules have reads waiting when the list, and with it their devices, is cleared. The
// transport must let go of them, and must still be usable afterwards.
void TestMainwinNet::clearListWhileReadsQueued()
{
    QVERIFY(StartAndSearch(3));
    for (int i = 0; i < 3; ++i)
        FRig->QueueReads(FRig->DevOfRow(i));
    // Fetched before the clearing, so the checks look at the same transport that held the reads.
    ISend *send = FRig->Form()->CurrentSend();
    // Some reads are on the wire when the list goes.
    QTRY_VERIFY_WITH_TIMEOUT(SimLog().contains(QStringLiteral("\"AT+")), 5000);
    FRig->Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs"))->click();
    QCOMPARE(FRig->List()->topLevelItemCount(), 0);
    QCOMPARE(send->GetDevices().Count(), 0);
    QVERIFY(send->GetCurrentDev() == nullptr);
    // Late replies and timer steps find nothing to touch; a new search and read work.
    QTest::qWait(1200);
    FRig->Form()->Actions()->ActionSearch->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 3, 10000);
    // The spy is set up before the reads are queued. A decided read within five seconds shows that
    // the queue runs again after the clearing.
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
    // Lets some reads go out first, so that the window closes with replies still under way.
    QTest::qWait(300);
    FRig->Close();
    // Nothing of the window is left to be called by a late datagram or timer.
    QTest::qWait(800);
    // The settings file has to be in the rig's folder even though the window was closed in the
    // middle of its reads.
    QVERIFY(QFile::exists(FRig->Dir() + QStringLiteral("/SoftCfg.ini")));
}

// Anything that is not a port from 1 to 65535 gives 48899: 70000 is replaced and not cut down to
// 16 bits. 50123 is taken as typed.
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
    QVERIFY(FRig->Prepare(FiPort));
    QVERIFY(FRig->Open());
    // Setting the text is enough. The stored setting and the running transport both have to follow
    // at once, without a search or a restart, and must agree with each other.
    FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchPort"))->setText(text);
    QCOMPARE(GIniSearch.SearchPort(), port);
    auto *udp = FRig->Form()->Transport()->Udp();
    QVERIFY(udp != nullptr);
    QCOMPARE(int(udp->iSearchPort()), port);
    FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchWord"))->setText(QStringLiteral("FIND-X"));
    QCOMPARE(GIniSearch.SearchWord(), QStringLiteral("FIND-X"));
    QCOMPARE(udp->sSearchWord(), QStringLiteral("FIND-X"));
}

// The order of the two saves matters. A ticked row shows rpSelected even before any save, so the
// good save proves something only after the refused one has changed the picture to rpSaveFailed.
void TestMainwinNet::saveOutcomeShowsOnRow()
{
    QVERIFY(StartAndSearch(1));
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
    for (const TCase &c : {TCase{"NOSUCHCMD", "1", TDevListPane::rpSaveFailed},
                           TCase{"UART", "9600,8,1,NONE,NFC", TDevListPane::rpSelected}}) {
        // The order is made by the device's own list and then queued on the transport, past the
        // grid, so a command the module does not know can be sent.
        TSaveOrder *save = dev->Orders().AddSave(QLatin1String(c.word), QLatin1String(c.params));
        FRig->Form()->Transport()->CurrentTrx()->Enqueue(dev, save);
        QTRY_COMPARE_WITH_TIMEOUT(pane->RowPicture(row), c.picture, 10000);
    }
}

// A comma would split the value into two parameters, so such a name goes out in quotes. A name
// outside ASCII has an empty wire text, which the test takes as "must be refused".
void TestMainwinNet::typedNameReachesModuleExactly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("wire"); // empty: nothing may be sent
    QTest::newRow("plain") << QStringLiteral("LAB3") << QStringLiteral("AT+MID=LAB3");
    QTest::newRow("comma") << QStringLiteral("Lab, Line 2")
                           << QStringLiteral("AT+MID=\"Lab, Line 2\"");
    QTest::newRow("beyond ASCII") << QStringLiteral("车间一号") << QString();
}

// What is typed is what the module holds afterwards, or nothing goes out and no success shows.
void TestMainwinNet::typedNameReachesModuleExactly()
{
    QFETCH(QString, typed);
    QFETCH(QString, wire);
    QVERIFY(StartAndSearch(1));
    FRig->ClickRow(0, TDevListPane::lcSel);
    TDevice *dev = FRig->DevOfRow(0);
    FRig->Form()->QueryDevParams(dev);
    QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 10000);
    auto *grid = FRig->Part<QTreeWidget>(QStringLiteral("cxVerticalGridParams"));
    auto *edit = grid->findChild<QWidget *>(QStringLiteral("cell_MID_0"))->findChild<QLineEdit *>();
    FRig->Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FRig->Form()));
    edit->setFocus();
    // Selects the value read from the module, so that the insertion replaces it and is not added
    // to it.
    edit->selectAll();
    edit->insert(typed); // as an input method would: key clicks carry Latin-1 only
    QTest::keyClick(edit, Qt::Key_Return);
    if (wire.isEmpty()) {
        // The log names the first character that cannot be sent, 车, by its code point U+8F66.
        QTRY_VERIFY(FRig->Form()->LogEdit()->toPlainText().contains(QStringLiteral("U+8F66")));
        QTest::qWait(300);
        QVERIFY(!SimLog().contains(QStringLiteral("AT+MID=")));
        // A refused name must not be followed by the Chinese message for a successful setting.
        QVERIFY(!FRig->Form()->LogEdit()->toPlainText().contains(QStringLiteral("设置成功")));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(SimLog().contains(wire), 10000);
    // The save has to be finished before the module is read again, or the reading could still
    // bring the old name.
    QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 10000);
    // Read back (the grid is built anew): the module holds exactly what was typed.
    FRig->Form()->QueryDevParams(dev);
    QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 10000);
    // The field is looked up again because the earlier one belonged to the grid before it was
    // rebuilt; that pointer must not be used any more.
    QTRY_COMPARE(grid->findChild<QWidget *>(QStringLiteral("cell_MID_0"))
                     ->findChild<QLineEdit *>()
                     ->text(),
                 typed);
}

// "Fw Update" with no module shown in the grid: the ticked one fills MAC and IP.
void TestMainwinNet::fwUpdateTakesTheTickedModule()
{
    QVERIFY(StartAndSearch(2));
    TDevListPane *devs = FRig->Form()->DevList();
    // Row 1 is ticked and not row 0, so a dialog that simply took the first module would be
    // noticed.
    devs->SetChecked(FRig->List()->topLevelItem(1), true);
    TDevice *dev = FRig->DevOfRow(1);
    FRig->Form()->Actions()->ActionFwUp->trigger();
    // The dialog is looked for right after the trigger returned, so it has to be open without
    // blocking its caller.
    QWidget *dlg = FRig->Form()->findChild<QWidget *>(QStringLiteral("FrmDevFwUp"));
    QVERIFY(dlg != nullptr);
    QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevMac"))->text(),
             dev->DsMac());
    // The address expected here is the one the device is bound to for its traffic, not the text
    // shown in the list's IP column.
    QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("cxTextEditDevIp"))->text(),
             dev->BindPeerIP());
    dlg->close();
}

QTEST_MAIN(TestMainwinNet)
#include "tst_mainwin_net.moc"
