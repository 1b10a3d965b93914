// Reading a module into the grid: the reads of the visible commands are queued, each answer
// fills its row, and rows whose read ended without an answer say they were not read.

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "grid/uParamGridRoles.h"
#include "grid/uPfmToolBar.h"
#include "model/uDevice.h"
#include "model/uParseImpl.h"
#include "store/uDmDatabase.h"
#include "transport/uTRX.h"
#include "ui/uGridResStr.h"

#include <QMenu>
#include <QSet>
#include <algorithm>

using namespace ParamGridRoles;

namespace {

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

void TParamGrid::QueryDevParams(TDevice *ADev)
{
    if (!ADev)
        return;
    TEnableOnExit enableOnExit(this);
    if (!ADev->Queue().empty()) {
        LogHint(CWaitAMomentHint);
        return;
    }
    if (FDev && FDev != ADev)
        StopRead(FDev);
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
    if (AOrder != OrderOfRow(row)) {
        TakeOtherRead(row, AOrder);
        return;
    }
    // The grid stays where the user scrolled it: an answer never moves it.
    FReadEndTimer.start();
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

void TParamGrid::TakeOtherRead(QTreeWidgetItem *ARow, const TQueryOrder *AOrder)
{
    // Its failure says nothing of the row; its values stand in its reply (it has no
    // parameters of its own).
    TQueryOrder *own = OrderOfRow(ARow);
    if (!own || AOrder->OrderStatus() != osSuccess)
        return;
    TMultiOrderParse(QString()).GetQueryOrder(nullptr, own->Params(), AOrder->sNewRcv());
    ARow->setData(0, CRoleRead, true);
    if (RowValueStyle(ARow) != TValueStyle::Wait)
        SetRowValueStyle(ARow, TValueStyle::Default);
    ShowModuleValues(ARow);
}

void TParamGrid::StopRead(TDevice *ADev)
{
    // Another module is shown now: nothing more of this one's read goes out. A queue holding
    // anything besides the grid's reads (a save, a job) is left to run.
    auto *trx = dynamic_cast<TTrx *>(FSend);
    if (!trx || ADev->Queue().empty())
        return;
    QSet<const TOrder *> reads;
    for (QTreeWidgetItem *row : CmdRows())
        reads.insert(OrderOfRow(row));
    for (const TOrder *order : ADev->Queue())
        if (!reads.contains(order))
            return;
    trx->StopQueue(ADev);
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
