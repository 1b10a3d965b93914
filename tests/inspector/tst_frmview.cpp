// The component inspector over a small window built here, offscreen.

#include "inspector/uFrmView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Reads the names from the view's own list widget, top to bottom, so a comparison with the result
// checks order as well as content. The list is found by object name and used unchecked, so that
// name must exist in the view.
QStringList Entries(TfrmView &AView)
{
    auto *list = AView.findChild<QListWidget *>(QStringLiteral("cxListBoxComponents"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Scans column 0 for the property name and returns the first matching row, or -1 when there is
// none. QTableWidget::item() gives null for row -1, so a caller must be sure the row exists before
// it dereferences the cell.
int RowOf(QTableWidget *ATable, const QString &AsProperty)
{
    for (int i = 0; i < ATable->rowCount(); ++i)
        if (ATable->item(i, 0)->text() == AsProperty)
            return i;
    return -1;
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each one and around
// each data row, so edits to the window or the view never carry over.
class TstFrmView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FRoot = std::make_unique<QWidget>();
        FRoot->setObjectName(QStringLiteral("frmMain"));
        FRoot->resize(400, 300);
        // Creation order matters from here on: the children are expected in the list in the order
        // they are made, with the action between two widgets. The layout is a child too, but has
        // no name.
        auto *layout = new QVBoxLayout(FRoot.get());
        auto *label = new QLabel(QStringLiteral("hello"), FRoot.get());
        label->setObjectName(QStringLiteral("cxLabel1"));
        layout->addWidget(label);
        auto *images = new QListWidget(FRoot.get());
        images->setObjectName(QStringLiteral("cxImageListGrid"));
        layout->addWidget(images);
        auto *action = new QAction(QStringLiteral("导出"), FRoot.get());
        action->setObjectName(QStringLiteral("ActionExport"));
        auto *edit = new QLineEdit(FRoot.get());
        edit->setObjectName(QStringLiteral("cxVerticalGridParams"));
        layout->addWidget(edit);
        new QObject(FRoot.get()); // unnamed: not listed
        FRoot->show();
        QVERIFY(QTest::qWaitForWindowExposed(FRoot.get()));
        FView = std::make_unique<TfrmView>(FRoot.get());
        FView->show();
    }
    void cleanup()
    {
        // The view was built on a raw pointer to the root window, so it is destroyed while that
        // window still exists.
        FView.reset();
        FRoot.reset();
    }

    void listsRootAndNamedComponentsInOrder()
    {
        QCOMPARE(Entries(*FView), (QStringList{"frmMain", "cxLabel1", "cxImageListGrid",
                                               "ActionExport", "cxVerticalGridParams"}));
        // Reopening lists what was created since.
        FView->hide();
        auto *late = new QAction(FRoot.get());
        late->setObjectName(QStringLiteral("btnPfm_Reboot"));
        FView->show();
        QCOMPARE(Entries(*FView).last(), QStringLiteral("btnPfm_Reboot"));
    }

    void findSelectsByUpperCaseContainment()
    {
        auto *search = FView->findChild<QLineEdit *>(QStringLiteral("cxTextEdit1"));
        auto *list = FView->findChild<QListWidget *>(QStringLiteral("cxListBoxComponents"));
        // Each key narrows the text from "g" to "grid", and every step first matches
        // cxImageListGrid, since "Image" already holds a "g". Return then moves on past
        // ActionExport to the next match and inspects it.
        QTest::keyClicks(search, QStringLiteral("grid"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("cxImageListGrid"));
        QVERIFY(FView->Inspected() == nullptr); // typing only selects
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("cxVerticalGridParams"));
        QCOMPARE(FView->Inspected()->objectName(), QStringLiteral("cxVerticalGridParams"));
        QTest::keyClick(search, Qt::Key_Return); // no wrap-around
        QCOMPARE(list->currentItem()->text(), QStringLiteral("cxVerticalGridParams"));
    }

    void pickingFlashesOnlyWidgets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flash");
        QTest::newRow("the window itself") << "frmMain" << true;
        QTest::newRow("a widget") << "cxLabel1" << true;
        QTest::newRow("an action") << "ActionExport" << false;
    }
    void pickingFlashesOnlyWidgets()
    {
        QFETCH(QString, name);
        QFETCH(bool, flash);
        auto *list = FView->findChild<QListWidget *>(QStringLiteral("cxListBoxComponents"));
        const auto items = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        list->setCurrentItem(items.first());
        // setCurrentItem() only moves the selection and emits no click, so the click handler is
        // called directly.
        FView->ListClick();
        QCOMPARE(FView->Inspected()->objectName(), name);
        auto *table = FView->findChild<QTableWidget *>(QStringLiteral("Inspector"));
        const int row = RowOf(table, QStringLiteral("objectName"));
        QVERIFY(row >= 0);
        QCOMPARE(table->item(row, 1)->text(), name);
        QWidget *frame = FRoot->findChild<QWidget *>(QStringLiteral("frmViewFlash"));
        QCOMPARE(frame != nullptr, flash);
        if (flash) {
            // findChild() searches descendants only and would never return FRoot itself, so the
            // window's own name needs a separate case.
            QWidget *target =
                name == FRoot->objectName() ? FRoot.get() : FRoot->findChild<QWidget *>(name);
            QCOMPARE(frame->size(), target->size());
            // Runs the event loop until the frame is gone, which shows that the flash ends without
            // further input.
            QTRY_VERIFY(FRoot->findChild<QWidget *>(QStringLiteral("frmViewFlash")) == nullptr);
        }
    }

    void valuesAreEditable()
    {
        auto *label = FRoot->findChild<QLabel *>(QStringLiteral("cxLabel1"));
        auto *edit = FRoot->findChild<QLineEdit *>(QStringLiteral("cxVerticalGridParams"));
        auto *table = FView->findChild<QTableWidget *>(QStringLiteral("Inspector"));

        FView->Inspect(label);
        table->item(RowOf(table, QStringLiteral("text")), 1)->setText(QStringLiteral("changed"));
        QCOMPARE(label->text(), QStringLiteral("changed"));
        // Retries while events are processed, so the row may be missing briefly after an edit. The
        // next line dereferences its cell and needs it back.
        QTRY_VERIFY(RowOf(table, QStringLiteral("text")) >= 0);
        table->item(RowOf(table, QStringLiteral("margin")), 1)->setText(QStringLiteral("7"));
        QCOMPARE(label->margin(), 7);
        QTRY_VERIFY(RowOf(table, QStringLiteral("margin")) >= 0);
        table->item(RowOf(table, QStringLiteral("margin")), 1)->setText(QStringLiteral("seven"));
        QCOMPARE(label->margin(), 7); // not a number: nothing written
        QTRY_VERIFY(RowOf(table, QStringLiteral("wordWrap")) >= 0);
        // A boolean is edited through the cell's check state, not its text.
        table->item(RowOf(table, QStringLiteral("wordWrap")), 1)->setCheckState(Qt::Checked);
        QVERIFY(label->wordWrap());

        FView->Inspect(edit);
        auto *box = qobject_cast<QComboBox *>(
            table->cellWidget(RowOf(table, QStringLiteral("echoMode")), 1));
        QVERIFY(box);
        const int password = box->findText(QStringLiteral("Password"));
        box->setCurrentIndex(password);
        // QComboBox emits activated() only for user interaction, not for setCurrentIndex(), so the
        // user's choice is imitated by hand.
        Q_EMIT box->activated(password);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    void closesWithItsWindowAndKeepsNoProcessAlive()
    {
        QVERIFY(FView->isVisible());
        // The zero timer fires only once exec() is running, so the close happens inside the event
        // loop that it has to end.
        QTimer::singleShot(0, FRoot.get(), [this] { FRoot->close(); });
        // Ends as a program does: when its last window that counts has closed.
        QTimer::singleShot(5000, FView.get(), [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!FView->isVisible());
    }

private:
    // Members are destroyed in reverse order, so keeping FRoot first lets the view go before its
    // window even without cleanup().
    std::unique_ptr<QWidget> FRoot;
    std::unique_ptr<TfrmView> FView;
};

QTEST_MAIN(TstFrmView)
#include "tst_frmview.moc"
