// The device list from the mouse and the keyboard: finding a row, a click on a row or on its
// tick column, the device menu by right click or menu key, Enter and Space.

#include "devices/uDevList.h"

#include "devices/uDevMenu.h"
#include "model/uDevice.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

// Upper-cases both the wanted text and the row texts, so case does not matter. The scan runs from
// AiStart down to the last row without wrapping. A negative start counts as 0, and a start past
// the end finds nothing. On failure the current row and selection stay as they were.
bool TDevListPane::FindFrom(int AiStart)
{
    const QString wanted = cxTextEditPos->text().toUpper();
    const int count = cxListViewDevs->topLevelItemCount();
    if (wanted.isEmpty() || count == 0)
        return false;
    for (int i = std::max(AiStart, 0); i < count; ++i) {
        QTreeWidgetItem *item = cxListViewDevs->topLevelItem(i);
        QStringList texts;
        // Starts after the picture column, which is not searched. The newline put between the
        // columns keeps a match inside one of them: an IP ending in 12 beside a name starting with
        // 3A is not found by "123A".
        for (int column = lcIp; column < lcCount; ++column)
            texts << item->text(column);
        if (texts.join(QLatin1Char('\n')).toUpper().contains(wanted)) {
            cxListViewDevs->setCurrentItem(item);
            cxListViewDevs->scrollToItem(item);
            return true;
        }
    }
    return false;
}

void TDevListPane::FindNext()
{
    QTreeWidgetItem *current = cxListViewDevs->currentItem();
    // A current item can remain without being selected, and then the search starts from the top.
    // With row 4 selected it starts at row 5; after the last match it finds nothing more and that
    // row stays selected.
    const bool selected = current != nullptr && current->isSelected();
    FindFrom(selected ? cxListViewDevs->indexOfTopLevelItem(current) + 1 : 0);
}

void TDevListPane::OnListClick(const QPoint &APos)
{
    // The current item outlives a click on the empty area below the rows, so the position must be
    // tested too, or such a click would act on the row chosen before.
    QTreeWidgetItem *item = cxListViewDevs->currentItem();
    if (item == nullptr || !item->isSelected() || !IsCursorOnItem(item, APos))
        return;
    ActOnRow(item, ColumnAtX(APos.x()) == lcSel);
}

void TDevListPane::ActOnRow(QTreeWidgetItem *AItem, bool AbTickColumn)
{
    TDevice *dev = DevOfItem(AItem);
    if (dev == nullptr || !IsDevInSameNet(dev, false))
        return;
    if (cxCheckBoxAutoSingle->isChecked()) {
        // Unchecking everything has to come first, or it would take away this row's tick as well.
        // In this mode the tick column does not toggle: clicking a ticked row leaves it ticked and
        // reads it again.
        SetAllChecks(-1);
        SetChecked(AItem, true);
        Q_EMIT queryRequested(dev);
        return;
    }
    if (AbTickColumn) {
        SetChecked(AItem, !IsChecked(AItem));
        return;
    }
    Q_EMIT queryRequested(dev);
}

void TDevListPane::OnContextMenu(const QPoint &APos)
{
    QTreeWidgetItem *item = cxListViewDevs->itemAt(APos);
    if (item == nullptr || !IsCursorOnItem(item, APos))
        return;
    OpenDevMenu(item, APos);
}

void TDevListPane::OpenDevMenu(QTreeWidgetItem *AItem, const QPoint &APos)
{
    TDevice *dev = DevOfItem(AItem);
    if (dev == nullptr || !IsDevInSameNet(dev, false))
        return;
    // Must precede the popup: the menu entries find their device by this title, and popup returns
    // at once, before an entry is chosen.
    FDevMenu->setTitleMac(dev->DsMac());
    FDevMenu->Menu()->popup(cxListViewDevs->viewport()->mapToGlobal(APos));
}

bool TDevListPane::OnListKey(const QKeyEvent *AKey)
{
    // Enter on the numeric keypad arrives with the keypad modifier set; without masking it out,
    // that key would fail the test for no modifiers.
    const Qt::KeyboardModifiers mods = AKey->modifiers() & ~Qt::KeypadModifier;
    const int key = AKey->key();
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    const bool space = key == Qt::Key_Space && mods == Qt::NoModifier;
    const bool menu = (key == Qt::Key_Menu && mods == Qt::NoModifier) ||
                      (key == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (!enter && !space && !menu)
        return false;
    // The highlighted row, as a click would find it; the key is ours even without one.
    QTreeWidgetItem *item = cxListViewDevs->currentItem();
    if (item == nullptr || !item->isSelected())
        return true;
    if (menu) {
        // Scrolling comes before measuring, because the rectangle is relative to the viewport and
        // would lie outside it for a row scrolled out of view. A row with left 0, height 20 and
        // bottom 59 opens the menu at (20, 59).
        cxListViewDevs->scrollToItem(item);
        const QRect row = cxListViewDevs->visualItemRect(item);
        OpenDevMenu(item, QPoint(row.left() + row.height(), row.bottom()));
    } else {
        // Enter is a click on the row, Space one on its tick column.
        ActOnRow(item, space);
    }
    return true;
}

bool TDevListPane::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Keys reach the tree itself but mouse events reach its viewport, hence two watched objects. A
    // handled key stops here, so the tree does not also act on it; mouse releases are passed on
    // after the click is handled.
    if (AWatched == cxListViewDevs && AEvent->type() == QEvent::KeyPress) {
        if (OnListKey(static_cast<QKeyEvent *>(AEvent)))
            return true;
    } else if (AWatched == cxListViewDevs->viewport() &&
               AEvent->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(AEvent);
        if (mouse->button() == Qt::LeftButton)
            OnListClick(mouse->position().toPoint());
    } else if (AWatched == cxTextEditPos && AEvent->type() == QEvent::MouseButtonRelease) {
        // After the field placed its caret: a click selects the whole text.
        QTimer::singleShot(0, cxTextEditPos, &QLineEdit::selectAll);
    }
    return QGroupBox::eventFilter(AWatched, AEvent);
}
