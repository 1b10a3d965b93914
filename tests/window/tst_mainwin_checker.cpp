// The attribution checker in the window: a module answering with seeded hostility (late,
// repeated, lost and stray answers) is read into the grid, and every row the grid shows as
// read must hold exactly what the module holds (its truth dump). A row shown failed or not
// read is honest and only counted.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "model/uCommaText.h"
#include "model/uDevice.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Each data row gets its own simulator, window and temporary folder. The test reads one module
// through the window until its queue is empty, asks the simulator for its dump, then walks the
// device's orders and compares grid cells with dumped answers.
class TestMainwinChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gridShowsOnlyTheModulesValues_data()
    {
        QTest::addColumn<QStringList>("hostile");
        // Each list is appended to the simulator's command line. The seed is fixed per row, so
        // both runs ask for the same seed each time.
        QTest::newRow("every answer twice")
            << QStringList{"--duplicate", "1", "--duplicate-delay", "0-150", "--seed", "3"};
        QTest::newRow("late, repeated, lost and stray")
            << QStringList{"--answer-delay", "0-300",   "--duplicate", "0.2",    "--lose",
                           "0.05",           "--stale", "0.05",        "--seed", "5"};
    }
    void gridShowsOnlyTheModulesValues()
    {
        QFETCH(QStringList, hostile);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const quint16 port = FreeUdpPort();
        ModsimProcess sim;
        QVERIFY2(sim.start(QStringList{"--count", "1", "--port", QString::number(port), "--dump",
                                       dir.filePath("truth.json"), "--db",
                                       BinPath(QStringLiteral("data.db"))} +
                           hostile),
                 qPrintable(sim.errors()));
        // Declared after the simulator and the folder, so when a failed check returns early the
        // window is destroyed first, then the simulator, then the folder its dump goes to.
        TWindowRig rig;
        QVERIFY2(rig.OpenAndSearch(port, 1), qPrintable(rig.Error()));
        rig.ClickRow(0, TDevListPane::lcIp); // reads the module into the grid
        TDevice *dev = rig.DevOfRow(0);
        QVERIFY(dev != nullptr);
        // An empty queue alone would also hold before any order exists, so the order count is
        // checked with it.
        QTRY_VERIFY_WITH_TIMEOUT(dev->Orders().Count() > 0 && dev->Queue().empty(), 180000);

        QVERIFY(sim.requestDump());
        QList<ModsimTruth> truth;
        QString why;
        QVERIFY2(ModsimProcess::readDump(sim.dumpPath(), &truth, &why), qPrintable(why));
        QCOMPARE(truth.size(), 1);
        TParamGrid *grid = rig.Form()->ParamGrid();
        int shown = 0;
        int honest = 0;
        QStringList wrong;
        for (int i = 0; i < dev->Orders().Count(); ++i) {
            const TQueryOrder *query = dev->Orders().GetItem(i)->AsQuery();
            if (query == nullptr || !query->bExpand())
                continue;
            QTreeWidgetItem *row =
                grid->GridRowByName(TQueryOrder::GetCmdRowName(query->sCmdWord()));
            if (row == nullptr)
                continue;
            // Either sign of failure is enough to count the row as honest, and its cells are then
            // not compared at all.
            if (grid->RowValueStyle(row) != TValueStyle::Default ||
                query->OrderStatus() != osSuccess) {
                ++honest;
                continue;
            }
            ++shown;
            QStringList cells;
            for (TGridCell *cell : grid->CellsOfRow(row))
                cells << cell->Value();
            // A command absent from the dump gives an empty text here, which fails the "+OK=" test
            // below and counts as wrong.
            const QString held =
                QString::fromLatin1(truth.first().answers.value(query->sCmdWord().toUpper()));
            // Only the first "=" cuts: "+OK=115200,8,1" leaves "115200,8,1", and a later "=" stays
            // in the values. With no "=", indexOf gives -1 and the whole text is kept.
            QStringList values = SplitValueList(held.mid(held.indexOf(QLatin1Char('=')) + 1));
            // Three values against five cells gain two empty ones, so the extra cells must be
            // empty. Surplus values are not trimmed and make the row wrong.
            while (values.size() < cells.size())
                values << QString(); // the module knows fewer fields than the database
            if (!held.startsWith(QLatin1String("+OK=")) || cells != values)
                wrong << QStringLiteral("%1 shows %2, module holds %3")
                             .arg(query->sCmdWord(), cells.join(QLatin1Char(',')), held);
        }
        qInfo("grid: %d rows shown read, %d failed or not read, %d wrong", shown, honest,
              int(wrong.size()));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // Without this, a run in which every row failed would pass with nothing compared.
        QVERIFY(shown > 0);
        rig.Close();
        QVERIFY(sim.stop());
    }
};

QTEST_MAIN(TestMainwinChecker)
#include "tst_mainwin_checker.moc"
