// The parameter grid from the keyboard and for screen readers: Tab from cell to cell in display
// order, and the values column of each row as accessible text.

#include "grid/uParamGrid.h"

#include "base/uResStr.h"
#include "grid/uGridCells.h"
#include "grid/uParamGridRoles.h"
#include "model/uOrder.h"
#include "model/uParam.h"
#include "ui/uGridResStr.h"

#include <QApplication>

using namespace ParamGridRoles;

namespace {

TGridCell *CellOfWidget(QWidget *AWidget, const QWidget *AGrid)
{
    for (QWidget *w = AWidget; w && w != AGrid; w = w->parentWidget())
        if (auto *cell = qobject_cast<TGridCell *>(w))
            return cell;
    return nullptr;
}

bool TakesTabFocus(const QWidget *AWidget)
{
    return (AWidget->focusPolicy() & Qt::TabFocus) && AWidget->isEnabled() &&
           AWidget->isVisibleTo(AWidget->window());
}

} // namespace

bool TParamGrid::focusNextPrevChild(bool ANext)
{
    QWidget *focus = QApplication::focusWidget();
    TGridCell *cell = CellOfWidget(focus, this);
    if (focus != this && !cell)
        return QTreeWidget::focusNextPrevChild(ANext);
    if (cell) {
        QTreeWidgetItem *row = RowOfCell(cell);
        // A field whose row is going (the grid is being emptied) hands the focus on as usual; one
        // whose category was just collapsed leaves it with the grid.
        if (!row)
            return QTreeWidget::focusNextPrevChild(ANext);
        if (!GetCmdRowVisiable(row)) {
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (!cell && !ANext)
        return LeaveGrid(false);
    TGridCell *target = NeighbourCell(cell, ANext);
    if (!target) {
        if (ANext)
            return LeaveGrid(true);
        setFocus(Qt::BacktabFocusReason); // before the first cell: the grid itself
        return true;
    }
    QTreeWidgetItem *row = RowOfCell(target);
    // The row may have been made just now: its place and its editors' places come first.
    executeDelayedItemsLayout();
    setCurrentItem(row, 1);
    scrollToItem(row);
    updateEditorGeometries();
    target->FocusTarget()->setFocus(ANext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

TGridCell *TParamGrid::NeighbourCell(TGridCell *ACell, bool ANext)
{
    QTreeWidgetItem *row = ACell ? RowOfCell(ACell) : currentItem();
    if (!row)
        row = topLevelItem(0);
    const int iStep = ANext ? 1 : -1;
    QList<TGridCell *> cells = RowKind(row) == rkCommand ? Realise(row)->Cells()
                                                          : QList<TGridCell *>();
    int i = ACell ? int(cells.indexOf(ACell)) : -1;
    while (row) {
        for (i += iStep; i >= 0 && i < cells.size(); i += iStep)
            if (cells.at(i)->FocusTarget())
                return cells.at(i);
        // Only rows in view order: a collapsed category's rows are skipped.
        row = ANext ? itemBelow(row) : itemAbove(row);
        cells = RowKind(row) == rkCommand ? Realise(row)->Cells() : QList<TGridCell *>();
        i = ANext ? -1 : int(cells.size());
    }
    return nullptr;
}

bool TParamGrid::LeaveGrid(bool ANext)
{
    QWidget *w = this;
    do {
        w = ANext ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && !isAncestorOf(w) && TakesTabFocus(w)) {
            w->setFocus(ANext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != this);
    return false;
}

void TParamGrid::UpdateRowAccessText(QTreeWidgetItem *ARow)
{
    const TQueryOrder *order = OrderOfRow(ARow);
    if (!order)
        return;
    const TOdrParams &params = order->Params();
    const bool bRead = ARow->data(0, CRoleRead).toBool();
    const bool bNotRead = RowValueStyle(ARow) == TValueStyle::NotRead;
    auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1));
    QStringList parts;
    for (int i = 0; i < params.Count(); ++i) {
        const TOdrParam *param = params.GetItem(i);
        const TGridCell *cell = values ? values->Cells().value(i) : nullptr;
        const TCellKind kind = CellKindOf(param->sParamType());
        QString sValue = cell                                   ? cell->Value()
                         : bRead                                ? param->sParamQueried()
                         : bNotRead || kind == TCellKind::Unknown ? QString()
                                                                : param->sParamDef();
        if (sValue.isEmpty() && bNotRead)
            sValue = GetResStr(resNotRead);
        else if (kind == TCellKind::SecretEdit && !sValue.isEmpty())
            sValue = CMaskedValue;
        parts << (params.Count() > 1
                      ? QStringLiteral("%1: %2").arg(CellCaption(order->sCmdWord(), param), sValue)
                      : sValue);
    }
    ARow->setData(1, Qt::AccessibleTextRole, parts.join(QStringLiteral("; ")));
}
