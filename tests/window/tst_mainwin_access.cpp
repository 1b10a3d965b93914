// What a screen reader finds in the real window, offscreen: every control it can reach has a
// name, in the language of the window.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "inspector/uFrmView.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "window/uMainActions.h"

#include <QAccessible>
#include <QDockWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Roles a user operates; each needs a name to be told apart.
bool IsInteractive(QAccessible::Role ARole)
{
    // Roles that are not listed, such as plain text, are not reported themselves, but Unnamed
    // still looks at what lies below them.
    switch (ARole) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::MenuItem:
    case QAccessible::ProgressBar:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

// Builds a line that lets a maintainer find the element: the object names from the outermost
// parent inwards, the role in hexadecimal, the class. Parts such as table cells may have no
// QObject; they get an empty path and the word "item".
QString Describe(QAccessibleInterface *AItem)
{
    QObject *object = AItem->object();
    QString path;
    // Prepending turns the walk from child to parent into a path read from the outside in. The
    // walk stops once the path has 200 characters.
    for (QObject *o = object; o != nullptr && path.size() < 200; o = o->parent())
        if (!o->objectName().isEmpty())
            path.prepend(o->objectName() + QLatin1Char('/'));
    return QStringLiteral("%1 role 0x%2 (%3)")
        .arg(path)
        .arg(int(AItem->role()), 0, 16)
        .arg(object != nullptr ? QLatin1String(object->metaObject()->className())
                               : QLatin1String("item"));
}

// The unnamed interactive elements below ARoot, visible ones only; column headers that are
// bare numbers count as unnamed. Bounded: a few thousand elements at most.
QStringList Unnamed(QAccessibleInterface *ARoot)
{
    QStringList found;
    // A queue, not recursion: items are taken from the front and their children added at the back,
    // so the tree is searched level by level and the limit cuts off the deepest parts first.
    QList<QAccessibleInterface *> todo{ARoot};
    for (int seen = 0; !todo.isEmpty() && seen < 5000; ++seen) {
        QAccessibleInterface *item = todo.takeFirst();
        // Leaving here also skips everything below the item, since its children are never queued.
        if (item == nullptr || !item->isValid() || item->state().invisible)
            continue;
        const QString name = item->text(QAccessible::Name).trimmed();
        // Qt shows the column number when a header has no text, so a forgotten header is called
        // "3" instead of being empty. Only headers are judged this way; a button may well be named
        // with a digit.
        bool digitsOnly = false;
        name.toInt(&digitsOnly);
        if (IsInteractive(item->role()) &&
            (name.isEmpty() || (item->role() == QAccessible::ColumnHeader && digitsOnly)))
            found << Describe(item);
        // A thousand rows say nothing more than the first few.
        const int children = std::min(item->childCount(), 60);
        for (int i = 0; i < children; ++i)
            todo << item->child(i);
    }
    return found;
}

// Searches afresh at each call, so the result reflects what is visible at that moment.
QStringList UnnamedIn(QWidget *AWidget)
{
    return Unnamed(QAccessible::queryAccessibleInterface(AWidget));
}

} // namespace

class TestMainwinAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlIsNamed_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("English") << true;
        QTest::newRow("Chinese") << false;
    }

    void everyControlIsNamed()
    {
        QFETCH(bool, english);
        ModsimProcess sim;
        const quint16 port = FreeUdpPort();
        QVERIFY2(sim.start({QStringLiteral("--count"), QStringLiteral("2"),
                            QStringLiteral("--port"), QString::number(port)}),
                 qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(rig.OpenAndSearch(port, 2), qPrintable(rig.Error()));
        // The first entry of the menu is English, the second Chinese. It is chosen after the
        // search, so the names must also follow a change of language in a window already filled.
        rig.Form()->Actions()->LangMenu()->actions().value(english ? 0 : 1)->trigger();
        rig.Form()->resize(1280, 900);
        rig.ClickRow(0, TDevListPane::lcSel); // one ticked, one not

        QVERIFY2(UnnamedIn(rig.Form()).isEmpty(), qPrintable(UnnamedIn(rig.Form()).join('\n')));

        // The Sel cells tell their state.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rig.List());
        QVERIFY(list->tableInterface() != nullptr);
        // The state told to a screen reader is compared with what the list itself holds, for a
        // ticked and an unticked row; a cell that always gave the same answer would fail on one of
        // them.
        for (int row = 0; row < 2; ++row) {
            QAccessibleInterface *cell = list->tableInterface()->cellAt(row, TDevListPane::lcSel);
            QVERIFY(cell != nullptr);
            QVERIFY(cell->state().checkable);
            // The state is a bit-field of an integer type, and QCOMPARE wants the same type on
            // both sides.
            QCOMPARE(bool(cell->state().checked),
                     rig.Form()->DevList()->IsChecked(rig.List()->topLevelItem(row)));
        }
        QVERIFY(!list->text(QAccessible::Name).isEmpty());

        // The jobs pane, shown.
        auto *dock = rig.Part<QDockWidget>(QStringLiteral("dockJobs"));
        QVERIFY(dock != nullptr);
        // Without this the check would prove nothing: a hidden pane is skipped as invisible and
        // gives an empty list.
        dock->show();
        QVERIFY2(UnnamedIn(dock).isEmpty(), qPrintable(UnnamedIn(dock).join('\n')));

        // The drop-downs of the search and serial settings, opened.
        for (const char *name : {"dxBarPopupMenuSearch", "dxBarPopupMenuUart"}) {
            auto *menu = rig.Part<QMenu>(QLatin1String(name));
            QVERIFY2(menu != nullptr, name);
            // popup returns at once, whereas exec would block the test until the menu closes.
            menu->popup(rig.Form()->geometry().center());
            QTRY_VERIFY(menu->isVisible());
            // The names are collected while the menu is open and judged after it is closed,
            // because a failed check leaves the function and would otherwise leave the menu open.
            const QStringList unnamed = UnnamedIn(menu);
            menu->close();
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        }

        // The address book.
        QTest::mouseClick(rig.Part<QPushButton>(QStringLiteral("dxBarButtonAddrBook")),
                          Qt::LeftButton);
        QWidget *book = nullptr;
        // The book need not exist right after the click, so the search for it is repeated until it
        // is found or the time is up. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((book = rig.Form()->findChild<QWidget *>(QStringLiteral("frmAddressBook"))));
        QTRY_VERIFY(book->isVisible());
        // Has to come before close, as a closed window is invisible and would pass with nothing
        // examined.
        const QStringList unnamed = UnnamedIn(book);
        book->close();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));

        // The component inspector.
        TfrmView inspector(rig.Form());
        inspector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inspector));
        QVERIFY2(UnnamedIn(&inspector).isEmpty(), qPrintable(UnnamedIn(&inspector).join('\n')));
    }
};

// Real widgets need a full application object, unlike the watcher's tests.
QTEST_MAIN(TestMainwinAccess)
#include "tst_mainwin_access.moc"
