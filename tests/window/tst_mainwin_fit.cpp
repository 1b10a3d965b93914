// The real main window, offscreen, at the sizes of a small laptop and of a desktop, in both
// languages: the start hint until the first search, a read that leaves the grid where the user
// put it, captions that say all of themselves when they do not fit, panes that give room back,
// and the send settings beside the search's.

#include "WindowRig.h"
#include "devices/uSearchSettings.h"
#include "exchange/uImportPanel.h"
#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "jobsui/uWindowJobs.h"
#include "model/uDevice.h"
#include "store/uIniFile.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uTRX.h"
#include "window/uJobsDockHeight.h"
#include "window/uMainActions.h"
#include "window/uMainExportImport.h"
#include "window/uTransportHost.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

constexpr int CReadWaitMs = 30000;

void UseLanguage(TWindowRig &ARig, bool AbEnglish)
{
    const QList<QAction *> entries = ARig.Form()->Actions()->LangMenu()->actions();
    (AbEnglish ? entries.value(0) : entries.value(1))->trigger();
}

bool HasHan(const QString &AsText)
{
    for (const QChar c : AsText)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// The window at a fixed size, as on a screen of that size without a window manager.
void FitWindow(TfrmMain *AForm, const QSize &ASize)
{
    AForm->setWindowState(Qt::WindowNoState);
    AForm->resize(ASize);
    QTest::qWait(50);
}

bool Shown(QTreeWidgetItem *ARow)
{
    for (QTreeWidgetItem *up = ARow->parent(); up != nullptr; up = up->parent())
        if (!up->isExpanded())
            return false;
    return true;
}

// Rows whose caption the column cuts and whose tip does not hold the whole of it.
QStringList CutRowsWithoutTip(TParamGrid *AGrid)
{
    QStringList cut;
    for (QTreeWidgetItemIterator it(AGrid); *it; ++it) {
        QTreeWidgetItem *row = *it;
        if (!Shown(row) || row->text(0).isEmpty())
            continue;
        // What the text gets: the column less the indentation, the picture and the margins.
        int depth = 0;
        for (QTreeWidgetItem *up = row->parent(); up != nullptr; up = up->parent())
            ++depth;
        const int indent = (depth + (AGrid->rootIsDecorated() ? 1 : 0)) * AGrid->indentation();
        const int column =
            row->isFirstColumnSpanned() ? AGrid->header()->length() : AGrid->columnWidth(0);
        const int picture = row->icon(0).isNull() ? 0 : AGrid->iconSize().width() + 4;
        const int room = column - indent - picture - 8;
        const int needs = QFontMetrics(row->font(0)).horizontalAdvance(row->text(0));
        if (needs > room && !row->toolTip(0).contains(row->text(0)))
            cut << row->text(0);
    }
    return cut;
}

// Cell captions in view that are narrower than their text, without the whole text in a tip.
QStringList CutCellCaptionsWithoutTip(TParamGrid *AGrid)
{
    QStringList cut;
    for (QLabel *label : AGrid->findChildren<QLabel *>(QStringLiteral("lblCaption"))) {
        if (!label->isVisible())
            continue;
        const int needs = label->fontMetrics().horizontalAdvance(label->text());
        if (needs <= label->contentsRect().width())
            continue;
        QString tip = label->toolTip();
        for (QWidget *up = label->parentWidget(); tip.isEmpty() && up != nullptr;
             up = up->parentWidget())
            tip = up->toolTip();
        if (!tip.contains(label->text()))
            cut << label->text();
    }
    return cut;
}

} // namespace

class TestMainwinFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        FRig.reset();
        FSim.reset();
    }

    // The empty window says where to begin, in the window's language, until the first search;
    // serial operation, which has no search, does not show it.
    void startHintUntilFirstSearch()
    {
        QVERIFY(Open(1));
        TfrmMain *form = FRig->Form();
        auto *hint = FRig->Part<QLabel>(QStringLiteral("lblStartHint"));
        QVERIFY(hint != nullptr);
        QVERIFY(hint->isVisible());
        UseLanguage(*FRig, true);
        QCOMPARE(hint->text(), QStringLiteral("Press Search (F5) to find modules"));
        UseLanguage(*FRig, false);
        QVERIFY2(HasHan(hint->text()) && hint->text().contains(QStringLiteral("F5")),
                 qPrintable(hint->text()));
        form->UseTransport(false);
        QVERIFY(!hint->isVisible());
        form->UseTransport(true);
        QVERIFY(hint->isVisible());

        form->Actions()->ActionSearch->trigger();
        QVERIFY(!hint->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 1, 10000);
        // Cleared and searched for no more, the window is not new again.
        form->UseTransport(true);
        QVERIFY(!hint->isVisible());
    }

    // A second read leaves the grid scrolled where the user put it and the categories as the
    // user opened or closed them.
    void readKeepsScrollAndCategories()
    {
        QVERIFY(Open(1));
        TfrmMain *form = FRig->Form();
        FitWindow(form, QSize(1024, 700));
        form->Actions()->ActionSearch->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 1, 10000);
        TDevice *dev = FRig->DevOfRow(0);
        form->QueryDevParams(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), CReadWaitMs);

        TParamGrid *grid = form->ParamGrid();
        QList<QTreeWidgetItem *> catgs;
        for (QTreeWidgetItemIterator it(grid); *it; ++it)
            if (TParamGrid::RowKind(*it) == TParamGrid::rkCategory && (*it)->childCount() > 0)
                catgs << *it;
        QVERIFY(catgs.size() >= 2);
        // The user turns the first two categories over.
        QHash<QString, bool> chosen;
        for (QTreeWidgetItem *catg : catgs.mid(0, 2)) {
            catg->setExpanded(!catg->isExpanded());
            chosen.insert(TParamGrid::RowName(catg), catg->isExpanded());
        }
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), CReadWaitMs);
        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY2(bar->maximum() > 300, qPrintable(QString::number(bar->maximum())));
        const int kept = bar->maximum() / 2;
        bar->setValue(kept);

        form->QueryDevParams(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), CReadWaitMs);
        QTest::qWait(50);
        for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
            QCOMPARE(grid->GridRowByName(it.key())->isExpanded(), it.value());
        QVERIFY2(std::abs(bar->value() - kept) <= 40,
                 qPrintable(QStringLiteral("%1 kept, %2 now").arg(kept).arg(bar->value())));
    }

    void captionsSayAllOfThemselves_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("english");
        QTest::newRow("1024x700 English") << QSize(1024, 700) << true;
        QTest::newRow("1024x700 Chinese") << QSize(1024, 700) << false;
        QTest::newRow("1600x1000 English") << QSize(1600, 1000) << true;
        QTest::newRow("1600x1000 Chinese") << QSize(1600, 1000) << false;
    }

    // Every grid caption the window cuts (row captions in their column, field captions above
    // narrow fields) has a tip holding the whole text, with every category open.
    void captionsSayAllOfThemselves()
    {
        QFETCH(QSize, size);
        QFETCH(bool, english);
        QVERIFY(Open(1));
        TfrmMain *form = FRig->Form();
        UseLanguage(*FRig, english);
        FitWindow(form, size);
        form->Actions()->ActionSearch->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 1, 10000);
        TDevice *dev = FRig->DevOfRow(0);
        form->QueryDevParams(dev);
        TParamGrid *grid = form->ParamGrid();
        grid->expandAll();
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), CReadWaitMs);

        const QStringList rows = CutRowsWithoutTip(grid);
        QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QStringLiteral(" | "))));
        // Field captions exist for the rows in view: the grid is walked a page at a time.
        QScrollBar *bar = grid->verticalScrollBar();
        QStringList cells;
        int pages = 0;
        for (int at = 0; pages < 100; at += grid->viewport()->height() / 2, ++pages) {
            bar->setValue(at);
            QTest::qWait(5);
            cells << CutCellCaptionsWithoutTip(grid);
            if (at >= bar->maximum())
                break;
        }
        cells.removeDuplicates();
        QVERIFY2(cells.isEmpty(), qPrintable(cells.join(QStringLiteral(" | "))));
    }

    // The jobs pane opens small and grows while a job runs; the import panel gives the panes
    // their widths back when it closes.
    void panesGiveRoomBack()
    {
        QVERIFY(Open(2));
        TfrmMain *form = FRig->Form();
        FitWindow(form, QSize(1024, 700));
        form->Actions()->ActionSearch->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 2, 10000);
        auto *splitter = FRig->Part<QSplitter>(QStringLiteral("cxSplitterMain"));
        QTest::qWait(50);
        const QList<int> widths = splitter->sizes();
        form->Actions()->ActionImport->trigger();
        QTRY_VERIFY(form->ExportImport()->ImportPanel()->isVisible());
        form->Actions()->ActionImport->trigger();
        QTRY_VERIFY(!form->ExportImport()->ImportPanel()->isVisible());
        QTRY_COMPARE(splitter->sizes(), widths);

        TWindowJobs *jobs = form->Jobs();
        jobs->ActionJobs->trigger();
        QTRY_VERIFY(jobs->Dock()->isVisible());
        // The dock's frame and title come on top of the height asked for.
        QTRY_VERIFY(
            std::abs(jobs->Dock()->height() - TJobsDockHeight::IdleHeight(form->height())) <= 8);
        QVERIFY(jobs->Dock()->height() <= form->height() / 4);

        TDevice *dev = FRig->DevOfRow(0);
        form->QueryDevParams(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), CReadWaitMs);
        QTest::mouseClick(FRig->Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        auto *version = FRig->Part<QToolButton>(QStringLiteral("btnPfm_VER"));
        QVERIFY(version != nullptr);
        QTest::mouseClick(version, Qt::LeftButton);
        QVERIFY(jobs->IsRunning());
        QTRY_VERIFY(jobs->Dock()->height() >= TJobsDockHeight::RunningHeight(form->height()) - 8);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CReadWaitMs);
    }

    // The send interval and resends of the network commands are set in the search drop-down,
    // in the window's language; they reach the transceiver at once and Cfg.ini at the end.
    void sendSettingsBesideTheSearch()
    {
        QVERIFY(Open(1));
        TSearchSettings *search = FRig->Form()->SearchSettings();
        QSpinBox *interval = search->SendIntervalEdit();
        QSpinBox *resends = search->ResendEdit();
        QVERIFY(search->Menu()->findChildren<QSpinBox *>().contains(interval));
        QVERIFY(search->Menu()->findChildren<QSpinBox *>().contains(resends));
        QCOMPARE(interval->value(), GIniOpt.ATUdpSendIntervalMs());
        QCOMPARE(resends->value(), GIniOpt.ATMaxReSendNum());

        for (const bool english : {true, false}) {
            UseLanguage(*FRig, english);
            for (QSpinBox *field : {interval, resends}) {
                auto *label = FRig->Part<QLabel>(field->objectName() + QStringLiteral("_Label"));
                QVERIFY(label != nullptr);
                QVERIFY2(HasHan(label->text()) != english, qPrintable(label->text()));
            }
        }

        interval->setValue(700);
        resends->setValue(5);
        TTrx *trx = FRig->Form()->Transport()->CurrentTrx();
        QCOMPARE(trx->iReSendNum(), 5);
        QCOMPARE(GIniOpt.ATUdpSendIntervalMs(), 700);
        const QString cfg = FRig->Dir() + QStringLiteral("/Cfg.ini");
        SaveAllSettings(cfg);
        TIniFile file(cfg);
        QCOMPARE(file.ReadInteger(QStringLiteral("AT"), QStringLiteral("ATUdpSendIntervalMs"), 0),
                 700);
        QCOMPARE(file.ReadInteger(QStringLiteral("AT"), QStringLiteral("ATMaxReSendNum"), 0), 5);
    }

private:
    bool Open(int AiModules)
    {
        const quint16 port = FreeUdpPort();
        FSim = std::make_unique<ModsimProcess>();
        if (!FSim->start({QStringLiteral("--count"), QString::number(AiModules),
                          QStringLiteral("--port"), QString::number(port)})) {
            qWarning("%s", qPrintable(FSim->errors()));
            return false;
        }
        FRig = std::make_unique<TWindowRig>();
        if (!FRig->Prepare(port) || !FRig->Open()) {
            qWarning("%s", qPrintable(FRig->Error()));
            return false;
        }
        return true;
    }

    std::unique_ptr<ModsimProcess> FSim;
    std::unique_ptr<TWindowRig> FRig;
};

QTEST_MAIN(TestMainwinFit)
#include "tst_mainwin_fit.moc"
