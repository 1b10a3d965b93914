// The grid's rows for a module: the selected-devices row, the module's row, the categories of
// the command database and their command rows; cells are made later, when a row comes into view.

#include "base/uPublic.h"
#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "grid/uParamGridRoles.h"
#include "grid/uPfmToolBar.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "transport/uSendIntf.h"

#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace ParamGridRoles;

void TParamGrid::RefreshSelectedDevsRow()
{
    if (!FSend) {
        if (FPfmBar)
            FPfmBar->setVisible(false);
        return;
    }
    TDevices &devs = FSend->GetDevices();
    const QString sName = TDevices::GetDevsRowName(devs);
    QTreeWidgetItem *row = GridRowByName(sName);
    if (FPfmBar)
        FPfmBar->setVisible(devs.SelectedCount() > 0);
    // An empty grid with nothing selected stays empty (after the list was cleared).
    if (!FDev && devs.SelectedCount() == 0) {
        FRows.remove(sName);
        delete row;
        return;
    }
    if (!row) {
        row = NewRow(nullptr, sName, rkDevs);
        row->setIcon(0, GridPicture(CPicDevsRow));
        row->setFont(0, ImpCaptionFont(font()));
        row->setForeground(0, CImpCaptionColor);
    }
    if (indexOfTopLevelItem(row) != 0)
        insertTopLevelItem(0, takeTopLevelItem(indexOfTopLevelItem(row)));
    row->setFirstColumnSpanned(true);
    row->setText(0, FSend->GetDevsCaption());
    row->setToolTip(0, row->text(0));
}

QTreeWidgetItem *TParamGrid::AddCmdRow(TQueryOrder *AOrder)
{
    const QString &sWord = AOrder->sCmdWord();
    QTreeWidgetItem *parent = GridRowByName(TDmDatabase::GetCatgRowName(AOrder->sCatg()));
    QTreeWidgetItem *row = NewRow(parent, TQueryOrder::GetCmdRowName(sWord), rkCommand);
    row->setData(0, CRoleOrder, QVariant::fromValue(reinterpret_cast<quintptr>(AOrder)));
    row->setData(0, CRoleStyle, int(TValueStyle::Wait));
    row->setData(0, CRolePicture, CPicNone);
    const TOdrParams &params = AOrder->Params();
    QStringList captions;
    QStringList hints{QStringLiteral("AT+") + sWord};
    int iLines = 1; // a radio group takes a line per two choices
    for (int i = 0; i < params.Count(); ++i) {
        const TOdrParam *param = params.GetItem(i);
        const QString sCaption = CellCaption(sWord, param);
        captions.append(sCaption);
        hints.append(sCaption + QStringLiteral(": ") + ParamHint(sWord, param));
        if (CellKindOf(param->sParamType()) == TCellKind::RadioGroup)
            iLines = std::max(
                iLines, int((SplitStr(param->sParamOptional(), QLatin1Char(',')).size() + 1) / 2));
    }
    row->setText(0, captions.join(QStringLiteral(" , ")));
    row->setToolTip(0, WholeCaptionTip(row->text(0), hints.join(QLatin1Char('\n'))));
    // Until its editors exist the row takes about the height they will take.
    const int iLine = fontMetrics().height();
    row->setSizeHint(1, QSize(0, (params.Count() > 1 ? iLine + 2 : 0) +
                                     std::max(iLines * (iLine + 6), iLine + 12)));
    UpdateRowAccessText(row);
    return row;
}

void TParamGrid::BuildParamGrid(TDevice *ADev)
{
    // A new read keeps the place the user scrolled to.
    const int keptScroll = FDev ? verticalScrollBar()->value() : 0;
    DropOpenEdit();
    clear();
    FRows.clear();
    FLastCatgRow = nullptr;
    FLastCmdRow = nullptr;
    FLastCell = nullptr;
    FReadEndTimer.stop();
    FDev = ADev;
    if (!ADev)
        return;
    const bool bUpdates = updatesEnabled();
    setUpdatesEnabled(false);
    FbBuilding = true;

    RefreshSelectedDevsRow();

    QTreeWidgetItem *devRow = NewRow(nullptr, TDevice::GetDevRowName(ADev->DsMac()), rkDev);
    devRow->setText(0, TDevice::GetDevRowCaption(ADev->DsMac()));
    devRow->setFont(0, CatgCaptionFont(font()));
    devRow->setIcon(0, GridPicture(CPicDevRow));
    devRow->setToolTip(0, WholeCaptionTip(devRow->text(0), ADev->DsMac()));

    // Every category row exists before any is placed, so a category finds its parent whatever
    // the order of the rows; one whose parent is missing goes to the top level.
    QList<QPair<QTreeWidgetItem *, QString>> catgs;
    for (const TCatgRow &catg : FDb.QueryCatgs()) {
        const QString sName = TDmDatabase::GetCatgRowName(catg.sCatgName);
        QTreeWidgetItem *row = GridRowByName(sName);
        if (!row) {
            row = NewRow(nullptr, sName, rkCategory);
            catgs.append({row, catg.sCatgOwnCategory});
        }
        row->setFont(0, CatgCaptionFont(font()));
        row->setText(0, FCaptionRule(catg.sCatgCaptionEn, catg.sCatgCaption, sName));
        row->setToolTip(0, WholeCaptionTip(row->text(0), CatgHint(catg)));
        row->setData(0, CRoleExpand, FExpandChosen.value(sName, catg.bCatgExpand));
    }
    for (const auto &[row, sParent] : catgs) {
        QTreeWidgetItem *parent = sParent == QLatin1String("Dev")
                                      ? devRow
                                      : GridRowByName(TDmDatabase::GetCatgRowName(sParent));
        for (QTreeWidgetItem *up = parent; up; up = up->parent())
            if (up == row) // a loop of categories: the row stays at the top level
                parent = nullptr;
        if (parent)
            parent->addChild(takeTopLevelItem(indexOfTopLevelItem(row)));
    }

    TOrders &orders = ADev->Orders();
    for (int i = 0; i < orders.Count(); ++i) {
        TQueryOrder *query = orders.GetItem(i)->AsQuery();
        if (query && !GridRowByName(TQueryOrder::GetCmdRowName(query->sCmdWord())))
            AddCmdRow(query);
    }

    // Rows are placed for good now: expansion (a row needs its children first) and the caption
    // rows' span over both columns.
    devRow->setExpanded(true);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (RowKind(*it) == rkCommand)
            continue;
        (*it)->setFirstColumnSpanned(true);
        if (RowKind(*it) == rkCategory)
            (*it)->setExpanded((*it)->data(0, CRoleExpand).toBool());
    }
    FbBuilding = false;
    // Rows take their real heights as their editors are made: the place is reached when the
    // grid is tall enough again (KeepScroll).
    FiScrollWanted = keptScroll > 0 ? keptScroll : -1;
    executeDelayedItemsLayout();
    KeepScroll();
    RealiseVisibleRows();
    setUpdatesEnabled(bUpdates);
}
