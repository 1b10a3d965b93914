// The parameter grid and the quick-action bar, offscreen: built from the delivered database and
// from a small fixture, reading modules simulated on loopback through a real network
// transceiver, saving on edit, quick actions and export marking.

#include "FakeTrx.h"
#include "GridFixture.h"
#include "GridLive.h"
#include "base/uGlobals.h"
#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "ui/uDialogs.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

QString En(const QString &AsEn, const QString &, const QString &)
{
    return AsEn;
}

// A grid over a transceiver without a wire: what the grid queues stays in the queues.
struct TOfflineGrid
{
    explicit TOfflineGrid(const QString &AsDb)
        : Db(AsDb, QString()), Console(&Sink, QStringLiteral("Main"))
    {
        Db.DataModuleCreate();
        Trx.SetQueueParams(3600000, 3);
        Sink.setTap([this](const TLogEntry &AEntry) { Lines << AEntry.Msg; });
        Grid.SetSend(&Trx);
        Grid.resize(900, 700);
        Dev = Trx.Devices().Add();
        Dev->setDsMac(QStringLiteral("02A5C0000001"));
    }
    QStringList Log()
    {
        Sink.Flush();
        return Lines;
    }
    QStringList QueuedWords() const
    {
        QStringList words;
        for (const TOrder *order : Dev->Queue())
            words << (order->AsQuery() ? order->AsQuery()->sCmdWord() : order->sToSendText());
        return words;
    }

    TDmDatabase Db;
    TLogSink Sink;
    TRichEditCtrl Console;
    TFakeTrx Trx;
    TParamGrid Grid{Db, &Console, En};
    TDevice *Dev = nullptr;
    QStringList Lines;
};

QStringList CellValues(TParamGrid &AGrid, const QString &AsWord)
{
    QStringList values;
    for (TGridCell *cell :
         AGrid.CellsOfRow(AGrid.GridRowByName(TQueryOrder::GetCmdRowName(AsWord))))
        values << cell->Value();
    return values;
}

TGridCell *Cell(TParamGrid &AGrid, const QString &AsWord, int AiIndex)
{
    return AGrid.CellsOfRow(AGrid.GridRowByName(TQueryOrder::GetCmdRowName(AsWord))).value(AiIndex);
}

TValueStyle Style(TParamGrid &AGrid, const QString &AsWord)
{
    return AGrid.RowValueStyle(AGrid.GridRowByName(TQueryOrder::GetCmdRowName(AsWord)));
}

// Decides a read of the shown module's command as the transceiver would.
void Decide(TOfflineGrid &AGrid, const QString &AsWord, const QString &AsValues,
            TOrderStatus AStatus = osSuccess)
{
    TQueryOrder *query = AGrid.Dev->Orders().FindQueryCmd(AsWord);
    query->Params().setSParamsQueried(AsValues);
    query->setOrderStatus(AStatus);
    AGrid.Grid.OnDevRcvQuery(AGrid.Dev, query);
}

// The widget shown and active, so that its fields take the keyboard.
bool ShowActive(QWidget &AWidget)
{
    AWidget.show();
    AWidget.activateWindow();
    return QTest::qWaitForWindowActive(&AWidget);
}

// The grid cell holding the focus widget, by its object name; empty when the focus is not in a
// cell.
QString FocusedCellName()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<TGridCell *>(w))
            return w->objectName();
    return QString();
}

// What a screen reader gets for the row's column: the accessible cell after the one that
// carries the row's caption.
QString AccessibleText(TParamGrid &AGrid, QTreeWidgetItem *ARow, int AiColumn)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&AGrid);
    for (int i = 0; tree && i + AiColumn < tree->childCount(); ++i)
        if (tree->child(i)->text(QAccessible::Name) == ARow->text(0))
            return tree->child(i + AiColumn)->text(QAccessible::Name);
    return QStringLiteral("(row not found)");
}

QLineEdit *EditOf(TParamGrid &AGrid, const QString &AsWord, int AiIndex)
{
    return qobject_cast<QLineEdit *>(Cell(AGrid, AsWord, AiIndex)->Editor());
}

QString ParentName(TParamGrid &AGrid, const QString &AsRow)
{
    QTreeWidgetItem *row = AGrid.GridRowByName(AsRow);
    return row && row->parent() ? TParamGrid::RowName(row->parent()) : QString();
}

} // namespace

class TstParamGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        GShowStream = true;
        QVERIFY(FDir.isValid());
        FsDelivered = FDir.filePath(QStringLiteral("data.db"));
        QVERIFY(QFile::copy(qEnvironmentVariable("VANTA_BIN_DIR") + QStringLiteral("/data.db"),
                            FsDelivered));
        QFile::setPermissions(FsDelivered, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FsFixture = FDir.filePath(QStringLiteral("fixture.db"));
        MakeGridDb(FsFixture, GridFixtureSql());
        FsModuleDb = FDir.filePath(QStringLiteral("module.db"));
        MakeGridDb(FsModuleDb, GridFixtureSql(2));
    }

    // Every delivered command gets its row below its category, with the editor its kind names
    // and its default; the read queues exactly the visible commands, top to bottom.
    void buildsDeliveredDatabase()
    {
        TOfflineGrid g(FsDelivered);
        g.Grid.QueryDevParams(g.Dev);
        QVERIFY(g.Grid.isEnabled());
        QCOMPARE(TParamGrid::RowName(g.Grid.topLevelItem(0)),
                 QStringLiteral("cxGrid_Devs_SelectedCount"));
        QTreeWidgetItem *devRow = g.Grid.topLevelItem(1);
        QCOMPARE(TParamGrid::RowName(devRow), QStringLiteral("cxGrid_Dev_Dev"));
        QCOMPARE(devRow->text(0),
                 QStringLiteral("Params request from the device[ 02A5C0000001 ] : "));
        QCOMPARE(ParentName(g.Grid, QStringLiteral("cxGrid_Catg_SockAConn")),
                 QStringLiteral("cxGrid_Catg_SockA"));
        QCOMPARE(ParentName(g.Grid, QStringLiteral("cxGrid_Cmd_NETP")),
                 QStringLiteral("cxGrid_Catg_SockAConn"));
        QCOMPARE(g.Grid.CmdRows().size(), g.Dev->Orders().Count());
        QCOMPARE(g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_NETP"))->text(0),
                 QStringLiteral("Protocol , Role , Remote port , Remote address"));

        struct TKindCase
        {
            const char *Word;
            int Index;
            TCellKind Kind;
            const char *Value;
        };
        const TKindCase cases[] = {
            {"WMODE", 0, TCellKind::ComboBox, "AP"},    {"E", 0, TCellKind::RadioGroup, "on"},
            {"MID", 0, TCellKind::TextEdit, "OX-W100"}, {"VER", 0, TCellKind::Label, ""},
            {"WSTA", 1, TCellKind::SecretEdit, ""},     {"UART", 0, TCellKind::ComboBox, "115200"},
            {"UART", 4, TCellKind::RadioGroup, "NFC"},  {"WAKEY", 2, TCellKind::SecretEdit, ""},
            {"WSLK", 0, TCellKind::Label, ""},
        };
        for (const TKindCase &c : cases) {
            TGridCell *cell = Cell(g.Grid, QString::fromLatin1(c.Word), c.Index);
            QVERIFY2(cell, c.Word);
            QCOMPARE(cell->Kind(), c.Kind);
            QCOMPARE(cell->Value(), QString::fromLatin1(c.Value));
            QCOMPARE(cell->IsEditable(), c.Kind != TCellKind::Label);
        }
        auto *combo = qobject_cast<QComboBox *>(Cell(g.Grid, QStringLiteral("WAP"), 2)->Editor());
        QCOMPARE(combo->count(), 12);
        auto *key = qobject_cast<QLineEdit *>(Cell(g.Grid, QStringLiteral("WSTA"), 1)->Editor());
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        Cell(g.Grid, QStringLiteral("WSTA"), 1)
            ->findChild<QToolButton *>(QStringLiteral("btnReveal"))
            ->click();
        QCOMPARE(key->echoMode(), QLineEdit::Normal);

        // WifiAp, SockAAdv, SockB and UartFrame start collapsed: their commands wait.
        const QStringList visible{"MID",     "VER",  "MAC",   "E",    "TMODE", "MSLP",
                                  "WMODE",   "WSTA", "WSLK",  "WANN", "DNS",   "LANN",
                                  "DHCPDEN", "NETP", "LPORT", "UART"};
        QCOMPARE(g.QueuedWords(), visible);
        for (QTreeWidgetItem *row : g.Grid.CmdRows()) {
            const QString word = g.Grid.GetsCmdWordByGridRow(row);
            const bool bQueued = visible.contains(word);
            QCOMPARE(g.Dev->Orders().FindQueryCmd(word)->bExpand(), bQueued);
            QCOMPARE(g.Grid.GetCmdRowVisiable(row), bQueued);
            QCOMPARE(g.Grid.RowValueStyle(row), TValueStyle::Wait);
        }

        // Busy: the grid stays as it is.
        QTreeWidgetItem *before = g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_MID"));
        g.Grid.QueryDevParams(g.Dev);
        QCOMPARE(g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_MID")), before);
        QCOMPARE(g.Log().filter(CWaitAMomentHint).size(), 1);
        QVERIFY(g.Grid.isEnabled());

        // Expanding reads what became visible; collapsing reads nothing.
        QTreeWidgetItem *wifiAp = g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_WifiAp"));
        wifiAp->setExpanded(true);
        QCOMPARE(g.QueuedWords().mid(visible.size()), (QStringList{"WAP", "WAKEY", "WAPMXSTA"}));
        wifiAp->setExpanded(false);
        g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Wifi"))->setExpanded(false);
        QCOMPARE(g.QueuedWords().size(), visible.size() + 3);
    }

    // Expanding a category reads only the commands whose every ancestor is expanded, and never
    // queues a read twice.
    void expandReadsVisibleCommands()
    {
        TOfflineGrid g(FsDelivered);
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        QTreeWidgetItem *net = g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Net"));
        net->setExpanded(false);
        net->setExpanded(true);
        QCOMPARE(g.QueuedWords(), (QStringList{"WANN", "DNS", "LANN", "DHCPDEN", "NETP", "LPORT"}));
        g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_SockB"))->setExpanded(true);
        net->setExpanded(false);
        net->setExpanded(true);
        QCOMPARE(g.QueuedWords(), (QStringList{"WANN", "DNS", "LANN", "DHCPDEN", "NETP", "LPORT",
                                               "SOCKB", "TCPLKB"}));
    }

    void buildsFixtureDatabase()
    {
        TOfflineGrid g(FsFixture);
        TPfmToolBar bar(g.Db, En);
        QMenu menu;
        g.Grid.SetPfmToolBar(&bar, &menu);
        g.Grid.QueryDevParams(g.Dev);
        // Deep sorts before its parent and still finds it; Orphan's parent is missing.
        QCOMPARE(ParentName(g.Grid, QStringLiteral("cxGrid_Catg_Deep")),
                 QStringLiteral("cxGrid_Catg_Inner"));
        QTreeWidgetItem *orphan = g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Orphan"));
        QVERIFY(orphan && !orphan->parent());
        QVERIFY(!g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Closed"))->isExpanded());
        // Sub-categories come before the commands of their parent.
        QCOMPARE(g.QueuedWords(), (QStringList{"DEEP", "FEW", "ODD", "TRI", "RAD", "CMB"}));
        // An editor kind nobody knows: plain text, no initial value.
        QCOMPARE(Cell(g.Grid, QStringLiteral("ODD"), 0)->Kind(), TCellKind::Unknown);
        QVERIFY(qobject_cast<QLineEdit *>(Cell(g.Grid, QStringLiteral("ODD"), 0)->Editor()));
        QCOMPARE(CellValues(g.Grid, QStringLiteral("ODD")), QStringList{QString()});
        auto *combo = qobject_cast<QComboBox *>(Cell(g.Grid, QStringLiteral("CMB"), 0)->Editor());
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), QStringLiteral("A B"));
        QCOMPARE(g.Grid.GetsParamsByGridRow(g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_TRI"))),
                 QStringLiteral("a,b,c"));
        QCOMPARE(
            g.Grid.GetsCmdWordByGridRow(g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Top"))),
            QString());
        // No quick actions: no buttons, no entries; the bar shows only with a selection.
        QCOMPARE(bar.findChildren<QToolButton *>().size(), 0);
        QCOMPARE(menu.actions().size(), 0);
        QVERIFY(bar.isHidden());
        g.Dev->setDbChecked(true);
        g.Grid.RefreshSelectedDevsRow();
        QVERIFY(!bar.isHidden());
        QCOMPARE(g.Grid.indexOfTopLevelItem(
                     g.Grid.GridRowByName(QStringLiteral("cxGrid_Devs_SelectedCount"))),
                 0);
        // Emptying the grid (list cleared, transport changed) leaves nothing that points into
        // the devices.
        g.Grid.BuildParamGrid(nullptr);
        QCOMPARE(g.Grid.topLevelItemCount(), 0);
        QVERIFY(!g.Grid.ShownDev());
    }

    // The rows hold the shown module's values: a decided read of another module is logged but
    // never written into them.
    void otherModuleReadLeavesRows()
    {
        TOfflineGrid g(FsFixture);
        g.Grid.QueryDevParams(g.Dev);
        TDevice *other = g.Trx.Devices().Add();
        other->setDsMac(QStringLiteral("02A5C0000002"));
        g.Db.DefQueryOrders(other->Orders());
        TQueryOrder *query = other->Orders().FindQueryCmd(QStringLiteral("TRI"));
        query->Params().setSParamsQueried(QStringLiteral("x,y,z"));
        query->setOrderStatus(osSuccess);
        g.Grid.OnDevRcvQuery(other, query);
        QCOMPARE(CellValues(g.Grid, QStringLiteral("TRI")), (QStringList{"a", "b", "c"}));
        QCOMPARE(Style(g.Grid, QStringLiteral("TRI")), TValueStyle::Wait);
        QCOMPARE(g.Log().filter(QStringLiteral("Query success-02A5C0000002-[TRI]")).size(), 1);
    }

    // Reads over a real network transceiver: rows light yellow while queued, filled and plain
    // after success; a reply with fewer values empties the remaining cells; a module that stops
    // answering shows red, and once it is back the next read works.
    void readsModule()
    {
        const quint16 port = FreeUdpPort();
        QString error;
        // Answers the check of its MAC, DEEP, FEW, ODD (refused) and the check after them; the
        // refusal drops the rest of the read.
        auto sim = StartModSim(
            port, 1, FsModuleDb,
            {QStringLiteral("--silent-after=5"), QStringLiteral("--error"), QStringLiteral("ODD")},
            &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 150, 1);
        TDmDatabase db(FsFixture, QString());
        db.DataModuleCreate();
        TRichEditCtrl log(&rig.Probe.sink, QStringLiteral("Main"));
        TParamGrid grid(db, &log, En);
        grid.SetSend(&rig.Trx);
        rig.Trx.RegisterOnRcvQuery(
            [&grid](TDevice *ADev, TQueryOrder *AOrder) { grid.OnDevRcvQuery(ADev, AOrder); });
        rig.Trx.Search();
        QTRY_COMPARE(rig.Trx.Devices().Count(), 1);
        TDevice *dev = rig.Trx.Devices().GetItem(0);

        grid.QueryDevParams(dev);
        QCOMPARE(Style(grid, QStringLiteral("TRI")), TValueStyle::Wait);
        QTRY_COMPARE(Style(grid, QStringLiteral("DEEP")), TValueStyle::Default);
        QTRY_COMPARE_WITH_TIMEOUT(Style(grid, QStringLiteral("ODD")), TValueStyle::Failure, 5000);
        QCOMPARE(Style(grid, QStringLiteral("FEW")), TValueStyle::Default);
        QVERIFY(dev->Queue().empty());
        // Dropped with the queue: shown as not read, without the database's defaults.
        QTRY_COMPARE(Style(grid, QStringLiteral("TRI")), TValueStyle::NotRead);
        QCOMPARE(CellValues(grid, QStringLiteral("TRI")), (QStringList{"", "", ""}));
        QCOMPARE(EditOf(grid, QStringLiteral("TRI"), 0)->placeholderText(),
                 QStringLiteral("not read"));
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("Query fail-02A5C0000001-[ODD]")), 1);
        QCOMPARE(rig.CountLines(ltOk, QStringLiteral("Query success-02A5C0000001-[DEEP]")), 1);

        sim.reset();
        sim = StartModSim(port, 1, FsModuleDb, {}, &error);
        QVERIFY2(sim, qPrintable(error));
        Cell(grid, QStringLiteral("TRI"), 0)->SetValue(QStringLiteral("stale"));
        grid.QueryDevParams(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 5000);
        for (const char *word : {"TRI", "RAD", "CMB", "FEW", "ODD", "DEEP"})
            QCOMPARE(Style(grid, QString::fromLatin1(word)), TValueStyle::Default);
        QCOMPARE(CellValues(grid, QStringLiteral("TRI")), (QStringList{"a", "b", "c"}));
        QCOMPARE(CellValues(grid, QStringLiteral("FEW")), (QStringList{"1", "2", ""}));
        QCOMPARE(CellValues(grid, QStringLiteral("ODD")), QStringList{"zzz"});
        QCOMPARE(ReceivedBy(*sim, QStringLiteral("127.0.0.2"), port),
                 (QStringList{"AT+DEEP\\r\\n", "AT+FEW\\r\\n", "AT+ODD\\r\\n", "AT+TRI\\r\\n",
                              "AT+RAD\\r\\n", "AT+CMB\\r\\n",
                              "AT+MAC\\r\\n"})); // the check of its MAC closes the read
    }

    // An edit saves the whole command to every selected module, once each, in registry order,
    // with the row's non-empty values.
    void savesToSelectedModules_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("outcomeType");
        // An empty middle field keeps its place: the third value stays the third.
        QTest::newRow("text, empty middle kept") << "TRI"
                                                 << "AT+TRI=first,,c\\r\\n"
                                                 << "Set success" << int(ltOk);
        QTest::newRow("radio group") << "RAD"
                                     << "AT+RAD=off\\r\\n"
                                     << "Set success" << int(ltOk);
        QTest::newRow("drop-down") << "CMB"
                                   << "AT+CMB=STA\\r\\n"
                                   << "Set success" << int(ltOk);
    }
    void savesToSelectedModules()
    {
        QFETCH(QString, word);
        QFETCH(QString, wire);
        QFETCH(QString, outcome);
        QFETCH(int, outcomeType);
        const quint16 port = FreeUdpPort();
        QString error;
        auto sim = StartModSim(port, 3, FsFixture, {}, &error);
        QVERIFY2(sim, qPrintable(error));
        TUdpRig rig(port, 3600000, 1);
        TDmDatabase db(FsFixture, QString());
        db.DataModuleCreate();
        TRichEditCtrl log(&rig.Probe.sink, QStringLiteral("Main"));
        TParamGrid grid(db, &log, En);
        grid.resize(900, 600);
        grid.show();
        grid.SetSend(&rig.Trx);
        QList<QPair<TDevice *, TOrderStatus>> saves;
        connect(&grid, &TParamGrid::saveStatusChanged, &grid,
                [&saves](TDevice *ADev, TSaveOrder *AOrder) {
                    saves.append({ADev, AOrder->OrderStatus()});
                });
        rig.Trx.RegisterOnRcvSave(
            [&grid](TDevice *ADev, TSaveOrder *AOrder) { grid.OnDevRcvSave(ADev, AOrder); });
        rig.Trx.Search();
        QTRY_COMPARE(rig.Trx.Devices().Count(), 3);
        TDevice *first = rig.DeviceAt(QStringLiteral("127.0.0.2"));
        TDevice *third = rig.DeviceAt(QStringLiteral("127.0.0.4"));
        grid.QueryDevParams(first);
        QTRY_VERIFY(first->Queue().empty());
        first->setDbChecked(true);
        third->setDbChecked(true);

        TGridCell *cell = Cell(grid, word, 0);
        if (word == QLatin1String("TRI")) {
            Cell(grid, word, 1)->SetValue(QString());
            auto *edit = qobject_cast<QLineEdit *>(cell->Editor());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("first"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Return); // a second Enter without a change is no edit
        } else if (word == QLatin1String("RAD")) {
            QRadioButton *off = cell->findChildren<QRadioButton *>().at(1);
            QTest::mouseClick(off, Qt::LeftButton, {}, QPoint(4, off->height() / 2));
        } else {
            auto *combo = qobject_cast<QComboBox *>(cell->Editor());
            combo->setCurrentIndex(0);
            Q_EMIT combo->activated(0); // what a choice in the open list raises
        }
        QCOMPARE(saves.size(), 2);
        QCOMPARE(saves[0].first, first);
        QCOMPARE(saves[1].first, third);
        QCOMPARE(saves[0].second, osUnExecuted);
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("[%1]:").arg(word)), 1);
        QTRY_COMPARE(
            ReceivedBy(*sim, QStringLiteral("127.0.0.4"), port).filter(QStringLiteral("=")),
            QStringList{wire});
        QCOMPARE(ReceivedBy(*sim, QStringLiteral("127.0.0.2"), port).filter(QStringLiteral("=")),
                 QStringList{wire});
        QCOMPARE(ReceivedBy(*sim, QStringLiteral("127.0.0.3"), port), QStringList());
        QTRY_COMPARE(saves.size(), 4);
        QCOMPARE(rig.CountLines(TeLineType(outcomeType),
                                QStringLiteral("%1-%2-[%3]").arg(outcome, third->DsMac(), word)),
                 1);
    }

    // Without a selection an edit is logged and warned about, and nothing is queued; a key
    // never reaches the log in the clear.
    void editWithoutSelection()
    {
        TOfflineGrid g(FsDelivered);
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        TGridCell *cell = Cell(g.Grid, QStringLiteral("WSTA"), 1);
        auto *edit = qobject_cast<QLineEdit *>(cell->Editor());
        QTest::keyClicks(edit, QStringLiteral("s3cret-key"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(cell->Param()->sParamChanged(), QStringLiteral("s3cret-key"));
        QVERIFY(g.Dev->Queue().empty());
        const QStringList log = g.Log();
        QCOMPARE(log.filter(QStringLiteral("Router key[WSTA]: -> ******")).size(), 1);
        QCOMPARE(log.filter(QStringLiteral("none is selected now")).size(), 1);
        QCOMPARE(log.filter(QStringLiteral("s3cret")).size(), 0);
    }

    // An open field loses the focus while its rows go (list cleared, transport changed, grid
    // closed): the edit is dropped and nothing touches the rows that are gone.
    void clearWhileTyping()
    {
        TOfflineGrid g(FsFixture);
        QVERIFY(ShowActive(g.Grid));
        g.Dev->setDbChecked(true);
        const auto typeInto = [&g](TParamGrid &AGrid) {
            AGrid.QueryDevParams(g.Dev);
            g.Trx.ClearQueue(g.Dev);
            QLineEdit *edit = EditOf(AGrid, QStringLiteral("TRI"), 0);
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("typed"));
            return edit->hasFocus();
        };
        QVERIFY(typeInto(g.Grid));
        g.Grid.BuildParamGrid(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(g.Dev->Queue().empty());

        auto other = std::make_unique<TParamGrid>(g.Db, &g.Console, En);
        other->SetSend(&g.Trx);
        QVERIFY(ShowActive(*other));
        QVERIFY(typeInto(*other));
        other.reset();
        QVERIFY(g.Dev->Queue().empty());
        QCOMPARE(g.Log().filter(QStringLiteral("typed")).size(), 0);
    }

    // Escape takes back what was typed: the field shows its value again and nothing is saved
    // when the focus leaves; typing again saves as usual.
    void escapeCancelsEdit()
    {
        TOfflineGrid g(FsFixture);
        QVERIFY(ShowActive(g.Grid));
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        g.Dev->setDbChecked(true);
        QLineEdit *edit = EditOf(g.Grid, QStringLiteral("TRI"), 0);
        QLineEdit *elsewhere = EditOf(g.Grid, QStringLiteral("TRI"), 2);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("LAB3"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("a"));
        elsewhere->setFocus();
        QVERIFY(g.Dev->Queue().empty());

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("LAB4"));
        elsewhere->setFocus();
        QCOMPARE(g.QueuedWords(), QStringList{QStringLiteral("AT+TRI=LAB4,b,c\r\n")});
    }

    // A value outside a radio group's choices stays the cell's value, so a save of the row
    // keeps every field in its place; a value among the choices puts it away again.
    void radioValueOutsideChoices()
    {
        TOfflineGrid g(FsDelivered);
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        g.Dev->setDbChecked(true);
        Decide(g, QStringLiteral("UART"), QStringLiteral("9600,6,1,NONE,NFC"));
        TGridCell *bits = Cell(g.Grid, QStringLiteral("UART"), 1);
        auto *outside = bits->findChild<QRadioButton *>(QStringLiteral("rbOutside"));
        QCOMPARE(bits->Value(), QStringLiteral("6"));
        QVERIFY(outside->isVisibleTo(bits) && outside->isChecked());

        auto *baud = qobject_cast<QComboBox *>(Cell(g.Grid, QStringLiteral("UART"), 0)->Editor());
        baud->setCurrentIndex(baud->findText(QStringLiteral("19200")));
        Q_EMIT baud->activated(baud->currentIndex());
        QCOMPARE(g.QueuedWords(), QStringList{QStringLiteral("AT+UART=19200,6,1,NONE,NFC\r\n")});

        Decide(g, QStringLiteral("UART"), QStringLiteral("9600,8,1,NONE,NFC"));
        QCOMPARE(bits->Value(), QStringLiteral("8"));
        QVERIFY(!outside->isVisibleTo(bits));
    }

    // A reply for rows below a category the user collapsed fills them but leaves the category
    // collapsed, and queues nothing.
    void lateReplyKeepsCategoryCollapsed()
    {
        TOfflineGrid g(FsFixture);
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        QTreeWidgetItem *top = g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Top"));
        top->setExpanded(false);
        Decide(g, QStringLiteral("DEEP"), QStringLiteral("q"));
        Decide(g, QStringLiteral("TRI"), QStringLiteral("x,y,z"));
        QVERIFY(!top->isExpanded());
        QVERIFY(g.Dev->Queue().empty());
        QCOMPARE(CellValues(g.Grid, QStringLiteral("TRI")), (QStringList{"x", "y", "z"}));
    }

    // Tab walks the editable cells of the rows in view, top to bottom, making rows it reaches
    // that were out of view, and hands on to the widget after the grid; Shift+Tab walks back.
    // Screen readers get each editor's caption and value, and each row's values.
    void keyboardAndScreenReader()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        TOfflineGrid g(FsFixture);
        layout->addWidget(&g.Grid);
        auto *after = new QLineEdit(&window);
        layout->addWidget(after);
        window.resize(500, 160); // most rows start out of view
        QVERIFY(ShowActive(window));
        g.Grid.QueryDevParams(g.Dev);
        g.Trx.ClearQueue(g.Dev);
        g.Grid.setCurrentItem(g.Grid.topLevelItem(0));
        g.Grid.setFocus();

        QStringList reached;
        for (int i = 0; i < 20 && (reached.isEmpty() || !reached.last().isEmpty()); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << FocusedCellName();
        }
        QCOMPARE(reached, (QStringList{"cell_DEEP_0", "cell_FEW_0", "cell_FEW_1", "cell_FEW_2",
                                       "cell_ODD_0", "cell_TRI_0", "cell_TRI_1", "cell_TRI_2",
                                       "cell_RAD_0", "cell_CMB_0", ""}));
        QVERIFY(after->hasFocus());
        EditOf(g.Grid, QStringLiteral("TRI"), 0)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(FocusedCellName(), QStringLiteral("cell_ODD_0"));
        EditOf(g.Grid, QStringLiteral("DEEP"), 0)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(g.Grid.hasFocus());
        // A field whose category is collapsed leaves the focus with the grid.
        EditOf(g.Grid, QStringLiteral("TRI"), 1)->setFocus();
        g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Top"))->setExpanded(false);
        QTRY_VERIFY(g.Grid.hasFocus());
        g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Top"))->setExpanded(true);

        Decide(g, QStringLiteral("TRI"), QStringLiteral("x,y,z"));
        QAccessibleInterface *edit =
            QAccessible::queryAccessibleInterface(EditOf(g.Grid, QStringLiteral("TRI"), 1));
        QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Two"));
        QCOMPARE(edit->text(QAccessible::Value), QStringLiteral("y"));
        QTreeWidgetItem *tri = g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_TRI"));
        QCOMPARE(AccessibleText(g.Grid, tri, 1), QStringLiteral("One: x; Two: y; Three: z"));
        QTreeWidgetItem *rad = g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_RAD"));
        QCOMPARE(AccessibleText(g.Grid, rad, 1), QStringLiteral("on"));
    }

    // A row is as tall as its cells: the rows of several lines (the serial line's settings) and,
    // in export marking with a picture in front of each row's first cell, the rows that wrap
    // then (the key beside the network name).
    void cellsStayInsideRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 360;
        QTest::newRow("medium") << 520;
        QTest::newRow("wide") << 760;
    }
    void cellsStayInsideRows()
    {
        QFETCH(int, width);
        TOfflineGrid g(FsDelivered);
        g.Grid.resize(width, 2400); // every row in view
        g.Grid.show();
        g.Grid.QueryDevParams(g.Dev);
        const auto allInside = [&g] {
            for (QTreeWidgetItem *row : g.Grid.CmdRows()) {
                auto *values = qobject_cast<TCmdRowWidget *>(g.Grid.itemWidget(row, 1));
                if (!values || !g.Grid.GetCmdRowVisiable(row))
                    continue;
                if (values->height() < values->sizeHint().height())
                    return false;
                for (TGridCell *cell : values->Cells())
                    if (cell->geometry().bottom() >= values->height())
                        return false;
            }
            return true;
        };
        QTRY_VERIFY(allInside());
        g.Grid.GridRowSelectStatus(CPicNotMarked);
        QTRY_VERIFY(allInside());
    }

    void quickActionContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << "Z"
                               << ""
                               << "AT+Z\r";
        QTest::newRow("upper") << "RST"
                               << "AT+Z[0D][0A]"
                               << "AT+Z\r\n";
        QTest::newRow("mixed") << "VER"
                               << "AT+VER[0d][0A]x"
                               << "AT+VER\r\nx";
    }
    void quickActionContent()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, sent);
        TPfmRow row;
        row.sPfmName = name;
        row.sPfmContent = content;
        QCOMPARE(TPfmToolBar::PfmContent(row), sent);
    }

    // Buttons and menu entries from the database, made once; a button sends its text to every
    // selected module, a menu entry hands its text to the menu's owner.
    void quickActionBar()
    {
        TOfflineGrid g(FsDelivered);
        TPfmToolBar bar(g.Db, En);
        bar.SetSend(&g.Trx);
        bar.SetLog(&g.Console);
        QMenu menu;
        bar.BuildPfmToolBar(&menu);
        bar.BuildPfmToolBar(&menu);
        QCOMPARE(bar.findChildren<QToolButton *>().size(), 7);
        QCOMPARE(menu.actions().size(), 7);
        QVERIFY(bar.findChild<QWidget *>(QStringLiteral("spcPfm_RELD")));
        auto *restart = bar.findChild<QToolButton *>(QStringLiteral("btnPfm_Z"));
        QCOMPARE(restart->text(), QStringLiteral("Restart"));
        QVERIFY(restart->font().bold());
        QCOMPARE(restart->toolTip(), QStringLiteral("AT+Z\r"));
        QVERIFY(!bar.findChild<QToolButton *>(QStringLiteral("btnPfm_VER"))->font().bold());

        // Nothing selected: nothing sent, and the log says why.
        QTest::mouseClick(bar.findChild<QToolButton *>(QStringLiteral("btnPfm_RELD")),
                          Qt::LeftButton);
        QVERIFY(g.Trx.Sent.empty());
        QCOMPARE(g.Log().filter(QStringLiteral("none is selected now")).size(), 1);

        TDevice *other = g.Trx.Devices().Add();
        g.Dev->setDbChecked(true);
        other->setDbChecked(true);
        TDevice *unselected = g.Trx.Devices().Add();
        TDialogs::setNextAnswer(QMessageBox::Yes); // factory defaults of two modules: asked
        QTest::mouseClick(bar.findChild<QToolButton *>(QStringLiteral("btnPfm_RELD")),
                          Qt::LeftButton);
        QCOMPARE(g.Trx.Sent.size(), size_t(2));
        QCOMPARE(g.Trx.Sent[0].Dev, g.Dev);
        QCOMPARE(g.Trx.Sent[1].Text, QStringLiteral("AT+RELD\r\n"));
        QCOMPARE(g.Trx.SentTo(unselected), 0);

        QSignalSpy chosen(&bar, &TPfmToolBar::devMenuContentChosen);
        menu.findChild<QAction *>(QStringLiteral("pmlvItem_VER"))->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("AT+VER\r\n"));

        QAction plugin(QStringLiteral("Wi-Fi upgrade"));
        plugin.setObjectName(QStringLiteral("ActionSkylift"));
        QToolButton *added = bar.AddPluginButton(&plugin);
        QCOMPARE(added->text(), QStringLiteral("Wi-Fi upgrade"));
        QCOMPARE(added->parentWidget(), &bar);
    }

    // Export marking toggles the first cell of a clicked command row; outside export a click
    // marks the clicked cell until the next click.
    void cellMarking()
    {
        TOfflineGrid g(FsFixture);
        g.Grid.show();
        g.Grid.QueryDevParams(g.Dev);
        QSignalSpy caption(&g.Grid, &TParamGrid::paramGroupCaptionChanged);
        QSignalSpy toggled(&g.Grid, &TParamGrid::exportMarkToggled);
        QTreeWidgetItem *tri = g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_TRI"));
        QTreeWidgetItem *rad = g.Grid.GridRowByName(QStringLiteral("cxGrid_Cmd_RAD"));
        const auto clickRowHeader = [&g](QTreeWidgetItem *ARow) {
            const QRect rect = g.Grid.visualItemRect(ARow);
            QTest::mouseClick(g.Grid.viewport(), Qt::LeftButton, {},
                              QPoint(rect.left() + 40, rect.center().y()));
        };

        TGridCell *second = Cell(g.Grid, QStringLiteral("TRI"), 1);
        QTest::mouseClick(second->Editor(), Qt::LeftButton);
        QCOMPARE(second->Picture(), CPicLastClicked);
        QCOMPARE(g.Grid.LastClickedCmdRow(), tri);
        clickRowHeader(rad);
        QCOMPARE(second->Picture(), CPicNone);
        QCOMPARE(g.Grid.LastClickedCmdRow(), rad);

        g.Grid.GridRowSelectStatus(CPicNotMarked);
        g.Grid.setExportMode(true);
        QCOMPARE(caption.last()[0].toString(),
                 QStringLiteral("Params -- Please check the parameters to be exported"));
        QCOMPARE(Cell(g.Grid, QStringLiteral("FEW"), 0)->Picture(), CPicNotMarked);
        QCOMPARE(Cell(g.Grid, QStringLiteral("FEW"), 1)->Picture(), CPicNone);
        clickRowHeader(tri);
        QCOMPARE(g.Grid.MarkedRows(), QList<QTreeWidgetItem *>{tri});
        QTest::mouseClick(Cell(g.Grid, QStringLiteral("RAD"), 0)->Editor(), Qt::LeftButton);
        QCOMPARE(g.Grid.MarkedRows(), (QList<QTreeWidgetItem *>{tri, rad}));
        clickRowHeader(g.Grid.GridRowByName(QStringLiteral("cxGrid_Catg_Top")));
        QCOMPARE(g.Grid.MarkedRows(), (QList<QTreeWidgetItem *>{tri, rad}));
        QCOMPARE(toggled.size(), 2);
        clickRowHeader(tri);
        QCOMPARE(g.Grid.MarkedRows(), QList<QTreeWidgetItem *>{rad});
        QCOMPARE(toggled.last()[1].toBool(), false);

        g.Grid.GridRowSelectStatus(-1);
        QCOMPARE(caption.last()[0].toString(), QStringLiteral("Params"));
        QVERIFY(g.Grid.MarkedRows().isEmpty());
        QCOMPARE(Cell(g.Grid, QStringLiteral("RAD"), 0)->Picture(), CPicNone);
    }

private:
    QTemporaryDir FDir;
    QString FsDelivered;
    QString FsFixture;
    QString FsModuleDb;
};

QTEST_MAIN(TstParamGrid)
#include "tst_paramgrid.moc"
