// What reaches a module from the grid, and what the grid shows of it: nothing goes out without
// a commit (the wheel scrolls, keys only choose until Enter or leaving the cell, Escape takes
// the choice back), a value no module can be sent is put back, the log's "from" is the value the
// module holds, and showing another module stops the first one's read. Real modsim on loopback.

#include "GridFixture.h"
#include "GridLive.h"
#include "grid/uGridCells.h"
#include "model/uDevice.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace {

QString En(const QString &AsEn, const QString &, const QString &)
{
    return AsEn;
}

TGridCell *Cell(TParamGrid &AGrid, const QString &AsWord, int AiIndex)
{
    return AGrid.CellsOfRow(AGrid.GridRowByName(TQueryOrder::GetCmdRowName(AsWord))).value(AiIndex);
}

// One notch of the wheel over the widget, as from the mouse: what it ignores goes on to its
// parents.
void TurnWheel(QWidget *AAt, int AiDelta)
{
    const QPointF pos(AAt->width() / 2.0, AAt->height() / 2.0);
    QWheelEvent wheel(pos, AAt->mapToGlobal(pos), QPoint(), QPoint(0, AiDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Straight to notify: sendEvent would make it a synthetic event, which is not propagated.
    QApplication::instance()->notify(AAt, &wheel);
}

// The saves a module received.
QStringList SavesTo(TChildProcess &ASim, const QString &AsIp, quint16 AiPort)
{
    return ReceivedBy(ASim, AsIp, AiPort).filter(QStringLiteral("="));
}

bool ShowActive(QWidget &AWidget)
{
    AWidget.show();
    AWidget.activateWindow();
    return QTest::qWaitForWindowActive(&AWidget);
}

} // namespace

class TstGridCommit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FsDb = FDir.filePath(QStringLiteral("fixture.db"));
        MakeGridDb(FsDb, GridFixtureSql());
    }

    void init()
    {
        FiPort = FreeUdpPort();
        QString error;
        FSim = StartModSim(FiPort, 2, FsDb, {}, &error);
        QVERIFY2(FSim, qPrintable(error));
        FGrid = std::make_unique<TLiveGrid>(FiPort, FsDb, En);
        FGrid->Grid.resize(520, 160); // rows below the fold: the wheel has something to scroll
        QVERIFY(ShowActive(FGrid->Grid));
        FGrid->Rig.Trx.Search();
        QTRY_COMPARE(FGrid->Rig.Trx.Devices().Count(), 2);
        FDev = FGrid->Rig.DeviceAt(QStringLiteral("127.0.0.2"));
    }

    void cleanup()
    {
        FGrid.reset();
        FSim.reset();
    }

    // Per editor kind: the wheel over it scrolls the grid and changes nothing; a choice by keys
    // is only shown and Escape takes it back; nothing of either reaches the module. Enter, or
    // leaving the cell, then sends the choice, once.
    void nothingSentWithoutCommit_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("wheel");
        QTest::addColumn<int>("key"); // the key that changes the value; 0: typing
        QTest::addColumn<QString>("wire");
        const struct
        {
            const char *kind, *word;
            int key;
            const char *wire;
        } kinds[] = {{"drop-down", "CMB", Qt::Key_Up, "AT+CMB=STA\\r\\n"},
                     {"radio", "RAD", Qt::Key_Right, "AT+RAD=off\\r\\n"},
                     {"text", "TRI", 0, "AT+TRI=typed,b,c\\r\\n"}};
        for (const auto &k : kinds)
            for (const bool wheel : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1String(k.kind), wheel ? QLatin1String("wheel") : QLatin1String("keys"))))
                    << QString::fromLatin1(k.word) << wheel << k.key << QString::fromLatin1(k.wire);
    }
    void nothingSentWithoutCommit()
    {
        QFETCH(QString, word);
        QFETCH(bool, wheel);
        QFETCH(int, key);
        QFETCH(QString, wire);
        TParamGrid &grid = FGrid->Grid;
        grid.QueryDevParams(FDev);
        QTRY_VERIFY(FDev->Queue().empty());
        FDev->setDbChecked(true);
        QTreeWidgetItem *row = grid.GridRowByName(TQueryOrder::GetCmdRowName(word));
        grid.scrollToItem(row, QAbstractItemView::PositionAtTop);
        TGridCell *cell = Cell(grid, word, 0);
        const QString before = cell->Value();
        const auto change = [&] {
            QWidget *editor = cell->FocusTarget();
            editor->setFocus();
            if (key == 0) {
                qobject_cast<QLineEdit *>(editor)->selectAll();
                QTest::keyClicks(editor, QStringLiteral("typed"));
            } else {
                QTest::keyClick(editor, Qt::Key(key));
            }
            return editor;
        };

        if (wheel) {
            QScrollBar *bar = grid.verticalScrollBar();
            const int at = bar->value();
            QVERIFY(bar->maximum() > 0);
            TurnWheel(cell->FocusTarget(), at < bar->maximum() ? -120 : 120);
            QCOMPARE(cell->Value(), before);
            QVERIFY(bar->value() != at); // the grid took the wheel
            grid.scrollToItem(row, QAbstractItemView::PositionAtTop);
        } else {
            QWidget *editor = change();
            QVERIFY(cell->Value() != before);
            QTest::keyClick(editor, Qt::Key_Escape);
            QCOMPARE(cell->Value(), before);
            grid.setFocus(); // leaving after Escape sends nothing either
        }
        QVERIFY(FDev->Queue().empty());

        // The module's log is in order: the committed save is the first and only one.
        QWidget *editor = change();
        // Back to the cell before (each has one): the last cell's Tab has nowhere to go here.
        QTest::keyClick(editor, wheel ? Qt::Key_Backtab : Qt::Key_Return);
        QTRY_COMPARE(SavesTo(*FSim, FDev->DsIp(), FiPort), QStringList{wire});
        QTRY_VERIFY(FDev->Queue().empty());
        QCOMPARE(SavesTo(*FSim, FDev->DsIp(), FiPort), QStringList{wire});
    }

    // A value the wire cannot carry is refused before anything is queued: the field shows the
    // module's value again and the log says why. The log's "from" is always what the module
    // holds: after a save, the saved value.
    void refusedValueShowsModuleValue()
    {
        TParamGrid &grid = FGrid->Grid;
        TUdpRig &rig = FGrid->Rig;
        grid.QueryDevParams(FDev);
        QTRY_VERIFY(FDev->Queue().empty());
        FDev->setDbChecked(true);
        TGridCell *cell = Cell(grid, QStringLiteral("TRI"), 0);
        auto *edit = qobject_cast<QLineEdit *>(cell->Editor());
        const auto enter = [edit](const QString &AsText) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(AsText); // as typed (key clicks carry Latin-1 only)
            QTest::keyClick(edit, Qt::Key_Return);
        };

        enter(QStringLiteral("Caf\u00e9-\u5317"));
        QCOMPARE(cell->Value(), QStringLiteral("a"));
        QCOMPARE(cell->Param()->sParamChanged(), QString());
        QVERIFY(FDev->Queue().empty());
        QCOMPARE(rig.CountLines(ltWarn, QStringLiteral("One: \"Caf\u00e9-\u5317\" not sent")), 1);
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("One[TRI]:")), 0);

        enter(QStringLiteral("x"));
        QTRY_COMPARE(rig.CountLines(ltOk, QStringLiteral("Set success")), 1);
        enter(QStringLiteral("y"));
        QTRY_COMPARE(rig.CountLines(ltOk, QStringLiteral("Set success")), 2);
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("One[TRI]:a -> x")), 1);
        QCOMPARE(rig.CountLines(ltHint, QStringLiteral("One[TRI]:x -> y")), 1);
        QCOMPARE(SavesTo(*FSim, FDev->DsIp(), FiPort),
                 (QStringList{"AT+TRI=x,b,c\\r\\n", "AT+TRI=y,b,c\\r\\n"}));
        QCOMPARE(cell->Value(), QStringLiteral("y"));
    }

    // Showing another module while the first is still being read: nothing more of the first
    // read goes out, and the second is read whole.
    void otherModuleStopsRead()
    {
        TParamGrid &grid = FGrid->Grid;
        TDevice *second = FGrid->Rig.DeviceAt(QStringLiteral("127.0.0.3"));
        grid.QueryDevParams(FDev);
        const int iQueued = int(FDev->Queue().size());
        QVERIFY(iQueued > 3); // the read had far to go
        grid.QueryDevParams(second);
        QVERIFY(FDev->Queue().empty());
        QTRY_VERIFY(second->Queue().empty());
        QCOMPARE(grid.ShownDev(), second);
        QCOMPARE(grid.RowValueStyle(grid.GridRowByName(QStringLiteral("cxGrid_Cmd_TRI"))),
                 TValueStyle::Default);
        const QStringList first = ReceivedBy(*FSim, FDev->DsIp(), FiPort);
        QVERIFY2(first.size() <= 2, qPrintable(first.join(QLatin1Char(' '))));
        QTest::qWait(200); // what a step or a late answer would still send
        QCOMPARE(ReceivedBy(*FSim, FDev->DsIp(), FiPort), first);
    }

private:
    QTemporaryDir FDir;
    QString FsDb;
    quint16 FiPort = 0;
    std::unique_ptr<TChildProcess> FSim;
    std::unique_ptr<TLiveGrid> FGrid;
    TDevice *FDev = nullptr;
};

QTEST_MAIN(TstGridCommit)
#include "tst_gridcommit.moc"
