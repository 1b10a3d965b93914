#include "grid/uParamGrid.h"

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "grid/uGridCells.h"
#include "grid/uParamGridRoles.h"
#include "grid/uPfmToolBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "transport/uTRX.h"
#include "ui/uGridResStr.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace ParamGridRoles;

namespace {

// Rows whose editors exist beyond the visible ones, so a short scroll finds them ready.
constexpr int CRealiseMargin = 10;
constexpr int CInitialHeaderWidth = 284;

// Re-enables the grid however a read ends.
class TEnableOnExit
{
public:
    explicit TEnableOnExit(QWidget *AWidget) : FWidget(AWidget) { FWidget->setEnabled(false); }
    ~TEnableOnExit() { FWidget->setEnabled(true); }
    TEnableOnExit(const TEnableOnExit &) = delete;
    TEnableOnExit &operator=(const TEnableOnExit &) = delete;

private:
    QWidget *FWidget;
};

bool IsQueued(const TDevice *ADev, const TOrder *AOrder)
{
    const auto &queue = ADev->Queue();
    return std::find(queue.begin(), queue.end(), AOrder) != queue.end();
}

} // namespace

TParamGrid::TParamGrid(TDmDatabase &ADb, TRichEditCtrl *ALog, TCaptionRule ARule, QWidget *AParent)
    : QTreeWidget(AParent), FDb(ADb), FLog(ALog)
{
    setObjectName(QStringLiteral("cxVerticalGridParams"));
    setAccessibleDescription(objectName());
    SetCaptionRule(std::move(ARule));
    setColumnCount(2);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(24, 24));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, CInitialHeaderWidth);
    // Expanding by mouse or keyboard reads what became visible; collapsing reads nothing.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *AItem) {
        if (!FbBuilding && (RowKind(AItem) == rkCategory || RowKind(AItem) == rkDev))
            QueryCatgParams(AItem);
    });
    // Editors are made for the rows in view only: a database of hundreds of commands would
    // otherwise cost thousands of widgets before the first paint.
    FRealiseTimer.setSingleShot(true);
    FRealiseTimer.setInterval(0);
    connect(&FRealiseTimer, &QTimer::timeout, this, &TParamGrid::RealiseVisibleRows);
    // Decided orders come in bursts; the rows are checked once the burst is handled.
    FReadEndTimer.setSingleShot(true);
    FReadEndTimer.setInterval(0);
    connect(&FReadEndTimer, &QTimer::timeout, this, &TParamGrid::MarkRowsNotRead);
    const auto later = [this] { FRealiseTimer.start(); };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(this, &QTreeWidget::itemExpanded, this, later);
    connect(this, &QTreeWidget::itemCollapsed, this, later);
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        const int iWidth = header()->sectionSize(1);
        for (TCmdRowWidget *values : FRowOfValues.keys())
            values->SetAvailWidth(iWidth);
        scheduleDelayedItemsLayout();
        FRealiseTimer.start();
    });
}

TParamGrid::~TParamGrid()
{
    DropOpenEdit();
}

void TParamGrid::DropOpenEdit()
{
    // Removing the rows takes the focus from a field being typed in, and its edit would then be
    // posted for a row that is gone: the cells are cut off from the grid first.
    for (TCmdRowWidget *values : FRowOfValues.keys()) {
        values->disconnect(this);
        for (TGridCell *cell : values->Cells())
            cell->disconnect(this);
    }
    FRowOfValues.clear();
}

void TParamGrid::SetSend(ISend *ASend)
{
    if (ASend == FSend)
        return;
    BuildParamGrid(nullptr);
    FSend = ASend;
    RefreshSelectedDevsRow();
}

void TParamGrid::SetCaptionRule(TCaptionRule ARule)
{
    FCaptionRule = ARule ? std::move(ARule) : TCaptionRule(DefaultCaptionRule);
}

void TParamGrid::SetPfmToolBar(TPfmToolBar *ABar, QMenu *ADevMenu)
{
    FPfmBar = ABar;
    FDevMenu = ADevMenu;
    if (ABar)
        ABar->SetLog(FLog);
}

QString TParamGrid::RowName(const QTreeWidgetItem *ARow)
{
    return ARow ? ARow->data(0, CRoleName).toString() : QString();
}

TParamGrid::TRowKind TParamGrid::RowKind(const QTreeWidgetItem *ARow)
{
    return ARow ? static_cast<TRowKind>(ARow->data(0, CRoleKind).toInt()) : rkNone;
}

QTreeWidgetItem *TParamGrid::GridRowByName(const QString &AsName) const
{
    return FRows.value(AsName);
}

QList<TGridCell *> TParamGrid::CellsOfRow(QTreeWidgetItem *ARow) const
{
    if (RowKind(ARow) != rkCommand)
        return {};
    return const_cast<TParamGrid *>(this)->Realise(ARow)->Cells();
}

TValueStyle TParamGrid::RowValueStyle(QTreeWidgetItem *ARow) const
{
    return RowKind(ARow) == rkCommand ? static_cast<TValueStyle>(ARow->data(0, CRoleStyle).toInt())
                                      : TValueStyle::Default;
}

void TParamGrid::SetRowValueStyle(QTreeWidgetItem *ARow, TValueStyle AStyle)
{
    ARow->setData(0, CRoleStyle, int(AStyle));
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        values->SetValueStyle(AStyle);
}

TQueryOrder *TParamGrid::OrderOfRow(const QTreeWidgetItem *ARow)
{
    return RowKind(ARow) == rkCommand
               ? reinterpret_cast<TQueryOrder *>(ARow->data(0, CRoleOrder).value<quintptr>())
               : nullptr;
}

int TParamGrid::FirstCellPicture(QTreeWidgetItem *ARow) const
{
    return ARow->data(0, CRolePicture).toInt();
}

void TParamGrid::SetFirstCellPicture(QTreeWidgetItem *ARow, int AiPicture)
{
    TQueryOrder *order = OrderOfRow(ARow);
    if (!order || order->Params().Count() == 0)
        return;
    ARow->setData(0, CRolePicture, AiPicture);
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        values->Cells().first()->SetPicture(AiPicture);
}

TCmdRowWidget *TParamGrid::Realise(QTreeWidgetItem *ARow)
{
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        return values;
    TQueryOrder *order = OrderOfRow(ARow);
    const QString &sWord = order->sCmdWord();
    TOdrParams &params = order->Params();
    const bool bRead = ARow->data(0, CRoleRead).toBool();
    // Made inside the viewport: a widget that starts as a window of its own may keep a native
    // window after it moves into the grid, painted outside the grid and left behind when the
    // grid hides.
    auto *values = new TCmdRowWidget(viewport());
    values->hide();
    for (int i = 0; i < params.Count(); ++i) {
        TOdrParam *param = params.GetItem(i);
        auto *cell = new TGridCell(param, CellCaption(sWord, param), params.Count() > 1, values);
        cell->setObjectName(QStringLiteral("cell_%1_%2").arg(sWord).arg(i));
        if (bRead)
            cell->SetValue(param->sParamQueried());
        else if (RowValueStyle(ARow) == TValueStyle::NotRead)
            cell->SetNotRead(GetResStr(resNotRead));
        connect(cell, &TGridCell::valueEdited, this, &TParamGrid::CellEdited);
        connect(cell, &TGridCell::released, this, &TParamGrid::CellReleased);
        values->AddCell(cell);
    }
    if (!values->Cells().isEmpty())
        values->Cells().first()->SetPicture(FirstCellPicture(ARow));
    values->SetAvailWidth(header()->sectionSize(1));
    values->SetValueStyle(RowValueStyle(ARow));
    FRowOfValues.insert(values, ARow);
    setItemWidget(ARow, 1, values);
    // A cell that grows (a picture in front, a value outside the choices) makes its row taller.
    connect(values, &TCmdRowWidget::heightChanged, this, [this] {
        scheduleDelayedItemsLayout();
        FRealiseTimer.start();
    });
    return values;
}

void TParamGrid::RealiseVisibleRows()
{
    // Rows are picked first and made after: every new editor schedules a layout of the whole
    // grid, which the next position query would run.
    QList<QTreeWidgetItem *> rows;
    QTreeWidgetItem *row = itemAt(QPoint(1, 1));
    if (!row)
        row = topLevelItem(0);
    const int iBottom = viewport()->height();
    int iBeyond = 0;
    for (; row && iBeyond < CRealiseMargin; row = itemBelow(row)) {
        if (visualItemRect(row).top() > iBottom)
            ++iBeyond;
        if (RowKind(row) == rkCommand && !itemWidget(row, 1))
            rows.append(row);
    }
    for (QTreeWidgetItem *pending : rows)
        Realise(pending);
}

QString TParamGrid::CellCaption(const QString &AsWord, const TOdrParam *AParam) const
{
    return FCaptionRule(AParam->sParamCaptionEn(), AParam->sParamCaption(),
                        QStringLiteral("cxGrid_Cmd_%1-%2").arg(AsWord, AParam->sParamName()));
}

QList<QTreeWidgetItem *> TParamGrid::CmdRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(const_cast<TParamGrid *>(this)); *it; ++it)
        if (RowKind(*it) == rkCommand)
            rows.append(*it);
    return rows;
}

QList<QTreeWidgetItem *> TParamGrid::MarkedRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItem *row : CmdRows())
        if (FirstCellPicture(row) == CPicMarked)
            rows.append(row);
    return rows;
}

QStringList TParamGrid::GetsParamFieldsByGridRow(QTreeWidgetItem *ARow) const
{
    // An empty field keeps its place, or the fields after it would land in the wrong parameters;
    // empty fields at the end are left out (a module may take fewer than the database lists).
    QStringList values;
    for (const TGridCell *cell : CellsOfRow(ARow))
        values.append(cell->Value());
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

QString TParamGrid::GetsParamsByGridRow(QTreeWidgetItem *ARow) const
{
    return GetsParamFieldsByGridRow(ARow).join(QLatin1Char(','));
}

QString TParamGrid::GetsCmdWordByGridRow(QTreeWidgetItem *ARow) const
{
    const TQueryOrder *order = OrderOfRow(ARow);
    if (!order || order->Params().Count() == 0)
        return QString();
    return order->Params().GetItem(0)->sParamOwnCmd();
}

bool TParamGrid::GetCmdRowVisiable(QTreeWidgetItem *ARow) const
{
    for (QTreeWidgetItem *up = ARow ? ARow->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded())
            return false;
    return true;
}

QTreeWidgetItem *TParamGrid::NewRow(QTreeWidgetItem *AParent, const QString &AsName, TRowKind AKind)
{
    auto *row = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
    row->setData(0, CRoleName, AsName);
    row->setData(0, CRoleKind, AKind);
    if (AKind != rkCommand)
        row->setFlags(Qt::ItemIsEnabled); // caption rows take no focus
    FRows.insert(AsName, row);
    return row;
}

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
        hints.append(sCaption + QStringLiteral(": ") + param->sParamHint());
        if (CellKindOf(param->sParamType()) == TCellKind::RadioGroup)
            iLines = std::max(
                iLines, int((SplitStr(param->sParamOptional(), QLatin1Char(',')).size() + 1) / 2));
    }
    row->setText(0, captions.join(QStringLiteral(" , ")));
    row->setToolTip(0, hints.join(QLatin1Char('\n')));
    // Until its editors exist the row takes about the height they will take.
    const int iLine = fontMetrics().height();
    row->setSizeHint(1, QSize(0, (params.Count() > 1 ? iLine + 2 : 0) +
                                     std::max(iLines * (iLine + 6), iLine + 12)));
    UpdateRowAccessText(row);
    return row;
}

void TParamGrid::BuildParamGrid(TDevice *ADev)
{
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
    devRow->setToolTip(0, ADev->DsMac());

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
        row->setToolTip(0, catg.sCatgHint);
        row->setText(0, FCaptionRule(catg.sCatgCaptionEn, catg.sCatgCaption, sName));
        row->setData(0, CRoleExpand, catg.bCatgExpand);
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
    RealiseVisibleRows();
    setUpdatesEnabled(bUpdates);
}

void TParamGrid::QueryDevParams(TDevice *ADev)
{
    if (!ADev)
        return;
    TEnableOnExit enableOnExit(this);
    if (!ADev->Queue().empty()) {
        LogHint(CWaitAMomentHint);
        return;
    }
    FDb.DefQueryOrders(ADev->Orders());
    BuildParamGrid(ADev);
    if (FPfmBar)
        FPfmBar->BuildPfmToolBar(FDevMenu);
    Q_EMIT paramsGridBuilt(ADev);
    if (FSend)
        FSend->SetCurrentDev(ADev);
    if (FSend && !GWaitModuleRespond && FDb.QueryOptBool(QStringLiteral("auto_send_e"))) {
        FSend->SendStrToDev(ADev, QStringLiteral("AT+E=ON\r\n"));
        DelayMs(GSendIntervalMs);
        if (FDev != ADev) // the list was cleared or another module shown meanwhile
            return;
    }
    for (QTreeWidgetItem *row : CmdRows()) {
        TQueryOrder *query = ADev->Orders().FindQueryCmd(GetsCmdWordByGridRow(row));
        if (!query)
            continue;
        query->setBExpand(GetCmdRowVisiable(row));
        if (query->bExpand())
            QueueRowRead(row, query);
    }
    KickQueue(ADev);
}

void TParamGrid::QueueRowRead(QTreeWidgetItem *ARow, TQueryOrder *AOrder)
{
    // A read already queued (or under way) keeps its place: queueing it twice would restart
    // an order that is waiting for its reply.
    if (IsQueued(FDev, AOrder))
        return;
    SetRowValueStyle(ARow, TValueStyle::Wait);
    AOrder->setOrderStatus(osUnExecuted);
    Enqueue(FDev, AOrder);
}

void TParamGrid::QueryCatgParams(QTreeWidgetItem *ARow)
{
    if (!ARow || !FDev)
        return;
    QList<QTreeWidgetItem *> pending{ARow};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *row = pending.takeFirst();
        for (int i = 0; i < row->childCount(); ++i)
            pending.append(row->child(i));
        if (RowKind(row) != rkCommand || !GetCmdRowVisiable(row))
            continue;
        if (TQueryOrder *query = FDev->Orders().FindQueryCmd(GetsCmdWordByGridRow(row)))
            QueueRowRead(row, query);
    }
    KickQueue(FDev);
}

void TParamGrid::OnDevRcvQuery(TDevice *ADev, TQueryOrder *AOrder)
{
    if (!ADev || !AOrder)
        return;
    const QString &sWord = AOrder->sCmdWord();
    QTreeWidgetItem *row = GridRowByName(TQueryOrder::GetCmdRowName(sWord));
    if (!row)
        return;
    const QString sLine = QStringLiteral("%1-%2-[%3]");
    TValueStyle style = TValueStyle::Default;
    switch (AOrder->OrderStatus()) {
    case osUnExecuted:
    case osSuccess:
        if (AOrder->OrderStatus() == osSuccess)
            LogOk(sLine.arg(GetResStr(resQuerySuccess), ADev->DsMac(), sWord));
        break;
    case osFailure:
        LogWarn(sLine.arg(GetResStr(resQueryFail), ADev->DsMac(), sWord));
        style = TValueStyle::Failure;
        break;
    case osRequestTimedOut:
        LogWarn(sLine.arg(GetResStr(resRequestTimedOut), ADev->DsMac(), sWord));
        style = TValueStyle::Failure;
        break;
    case osWaitResult:
        style = TValueStyle::Wait;
        break;
    }
    // Rows hold the shown module's values: another module's answer must not land in them.
    if (ADev != FDev)
        return;
    FReadEndTimer.start();
    // Keep the row in view, without taking the keyboard from a cell being typed in. A row
    // below a collapsed category stays hidden: scrolling to it would expand its parents.
    if (GetCmdRowVisiable(row)) {
        setCurrentItem(row, 0);
        scrollToItem(row);
    }
    SetRowValueStyle(row, style);
    row->setData(0, CRoleRead, true);
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(row, 1))) {
        const TOdrParams &params = AOrder->Params();
        for (int i = 0; i < values->Cells().size(); ++i) {
            const TOdrParam *param = params.GetItem(i);
            values->Cells().at(i)->SetValue(param ? param->sParamQueried() : QString());
        }
    }
    UpdateRowAccessText(row);
    viewport()->update();
}

void TParamGrid::MarkRowsNotRead()
{
    // The module's queue no longer holds a row's read (it was dropped after a failure or a
    // time-out, or never queued): what the row shows would be the database's defaults.
    if (!FDev)
        return;
    for (QTreeWidgetItem *row : CmdRows()) {
        if (RowValueStyle(row) != TValueStyle::Wait || IsQueued(FDev, OrderOfRow(row)))
            continue;
        SetRowValueStyle(row, TValueStyle::NotRead);
        if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(row, 1)))
            for (TGridCell *cell : values->Cells())
                cell->SetNotRead(GetResStr(resNotRead));
        UpdateRowAccessText(row);
    }
}

void TParamGrid::OnDevRcvSave(TDevice *ADev, TSaveOrder *AOrder)
{
    if (!ADev || !AOrder)
        return;
    const QString sLine = QStringLiteral("%1-%2-[%3]");
    switch (AOrder->OrderStatus()) {
    case osWaitResult:
        return;
    case osFailure:
        LogWarn(sLine.arg(GetResStr(resSetFail), ADev->DsMac(), AOrder->sCmdWord()));
        break;
    case osSuccess:
        LogOk(sLine.arg(GetResStr(resSetSuccess), ADev->DsMac(), AOrder->sCmdWord()));
        break;
    case osRequestTimedOut:
        LogWarn(sLine.arg(GetResStr(resRequestTimedOut), ADev->DsMac(), AOrder->sCmdWord()));
        break;
    case osUnExecuted:
        break;
    }
    // A refused save may have dropped the reads queued behind it.
    if (ADev == FDev)
        FReadEndTimer.start();
    Q_EMIT saveStatusChanged(ADev, AOrder);
}

void TParamGrid::CellEdited(TGridCell *ACell)
{
    QTreeWidgetItem *row = RowOfCell(ACell);
    TOdrParam *param = ACell->Param();
    if (!row || !param)
        return;
    const QString sValue = ACell->Value();
    param->setSParamChanged(sValue.isEmpty() ? param->sParamQueried() : sValue);
    UpdateRowAccessText(row);
    // A key never goes to the log in the clear.
    const bool bSecret = ACell->Kind() == TCellKind::SecretEdit;
    const auto shown = [bSecret](const QString &AsValue) {
        return bSecret && !AsValue.isEmpty() ? CMaskedValue : AsValue;
    };
    LogHint(QStringLiteral("%1[%2]:%3 -> %4")
                .arg(ACell->Caption(), param->sParamOwnCmd(), shown(param->sParamQueried()),
                     shown(param->sParamChanged())));
    if (!FSend || FSend->GetDevices().SelectedCount() == 0) {
        LogWarn(GetResStr(resNoSelectedHint));
        return;
    }
    const QString sParams = GetsParamsByGridRow(row);
    TDevices &devs = FSend->GetDevices();
    for (int i = 0; i < devs.Count(); ++i) {
        TDevice *dev = devs.GetItem(i);
        if (!dev->DbChecked())
            continue;
        TSaveOrder *save = dev->Orders().AddSave(param->sParamOwnCmd(), sParams);
        if (!save)
            continue;
        save->setOrderStatus(osUnExecuted);
        OnDevRcvSave(dev, save);
        Enqueue(dev, save);
        KickQueue(dev);
    }
}

QTreeWidgetItem *TParamGrid::RowOfCell(const TGridCell *ACell) const
{
    return FRowOfValues.value(ACell ? qobject_cast<TCmdRowWidget *>(ACell->parentWidget())
                                    : nullptr);
}

void TParamGrid::CellReleased(TGridCell *ACell)
{
    MarkRelease(RowOfCell(ACell), ACell);
}

void TParamGrid::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QTreeWidget::mouseReleaseEvent(AEvent);
    // A release inside a cell has been handled by the cell itself.
    for (QWidget *w = viewport()->childAt(AEvent->position().toPoint()); w; w = w->parentWidget())
        if (qobject_cast<TGridCell *>(w))
            return;
    MarkRelease(itemAt(AEvent->position().toPoint()), nullptr);
}

void TParamGrid::MarkRelease(QTreeWidgetItem *ARow, TGridCell *ACell)
{
    FLastCatgRow = nullptr;
    FLastCmdRow = nullptr;
    if (FLastCell && FLastCell->Picture() != CPicNotMarked && FLastCell->Picture() != CPicMarked)
        FLastCell->SetPicture(CPicNone);
    FLastCell = nullptr;
    const TRowKind kind = RowKind(ARow);
    if (kind == rkCategory || kind == rkDev) {
        FLastCatgRow = ARow;
        return;
    }
    if (kind != rkCommand)
        return;
    FLastCmdRow = ARow;
    if (!FbExportMode) {
        if (ACell) {
            FLastCell = ACell;
            ACell->SetPicture(CPicLastClicked);
        }
        return;
    }
    const int iPicture = FirstCellPicture(ARow);
    if (iPicture == CPicNotMarked || iPicture == CPicMarked) {
        const bool bMarked = iPicture == CPicNotMarked;
        SetFirstCellPicture(ARow, bMarked ? CPicMarked : CPicNotMarked);
        Q_EMIT exportMarkToggled(ARow, bMarked);
    }
}

void TParamGrid::GridRowSelectStatus(int AiStatus)
{
    Q_EMIT paramGroupCaptionChanged(AiStatus == -1 ? GetResStr(resParamArea)
                                                   : GetResStr(resParamArea2));
    const bool bUpdates = updatesEnabled();
    setUpdatesEnabled(false);
    for (QTreeWidgetItem *row : CmdRows()) {
        SetFirstCellPicture(row, AiStatus);
        if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(row, 1)))
            for (TGridCell *cell : values->Cells())
                cell->SetEditable(true);
    }
    setUpdatesEnabled(bUpdates);
}

void TParamGrid::resizeEvent(QResizeEvent *AEvent)
{
    QTreeWidget::resizeEvent(AEvent);
    header()->resizeSection(0, width() / 2);
}

void TParamGrid::Enqueue(TDevice *ADev, TOrder *AOrder)
{
    // The transceiver owns the queues.
    if (auto *trx = dynamic_cast<TTrx *>(FSend))
        trx->Enqueue(ADev, AOrder);
}

void TParamGrid::KickQueue(TDevice *ADev)
{
    // The first order goes out now rather than at the next step of the send timer.
    if (auto *trx = dynamic_cast<TTrx *>(FSend))
        trx->StartQueue(ADev);
}

void TParamGrid::LogHint(const QString &AsText)
{
    if (FLog)
        FLog->AddHint(AsText);
}

void TParamGrid::LogWarn(const QString &AsText)
{
    if (FLog)
        FLog->AddWarn(AsText);
}

void TParamGrid::LogOk(const QString &AsText)
{
    if (FLog)
        FLog->AddOk(AsText);
}

void TParamGrid::RetranslateCaptions()
{
    for (const TCatgRow &catg : FDb.QueryCatgs()) {
        const QString sName = TDmDatabase::GetCatgRowName(catg.sCatgName);
        if (QTreeWidgetItem *row = GridRowByName(sName))
            row->setText(0, FCaptionRule(catg.sCatgCaptionEn, catg.sCatgCaption, sName));
    }
    for (QTreeWidgetItem *row : CmdRows()) {
        const TQueryOrder *order = OrderOfRow(row);
        if (order == nullptr)
            continue;
        const QString &sWord = order->sCmdWord();
        QStringList captions;
        QStringList hints{QStringLiteral("AT+") + sWord};
        const TOdrParams &params = order->Params();
        for (int i = 0; i < params.Count(); ++i) {
            captions.append(CellCaption(sWord, params.GetItem(i)));
            hints.append(captions.last() + QStringLiteral(": ") + params.GetItem(i)->sParamHint());
        }
        row->setText(0, captions.join(QStringLiteral(" , ")));
        row->setToolTip(0, hints.join(QLatin1Char('\n')));
        // Cells not made yet take their captions when they are made.
        if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(row, 1)))
            for (TGridCell *cell : values->Cells())
                if (cell->Param() != nullptr)
                    cell->SetCaption(CellCaption(sWord, cell->Param()));
    }
    if (FSend != nullptr && FDev != nullptr)
        RefreshSelectedDevsRow();
}
