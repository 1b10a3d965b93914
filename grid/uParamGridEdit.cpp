// Edits and marks: an edited cell becomes a save order for the selected modules and its outcome
// comes back into the row; in export mode a click toggles a command row's export mark.

#include "grid/uGridCells.h"
#include "grid/uParamGrid.h"
#include "grid/uParamGridRoles.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "transport/uSendIntf.h"
#include "ui/uDialogs.h"
#include "ui/uGridResStr.h"
#include "ui/uReachResStr.h"

#include <QMouseEvent>

using namespace ParamGridRoles;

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
    if (ADev == FDev) {
        FReadEndTimer.start();
        SaveDecided(AOrder);
    }
    Q_EMIT saveStatusChanged(ADev, AOrder);
}

void TParamGrid::CellEdited(TGridCell *ACell)
{
    QTreeWidgetItem *row = RowOfCell(ACell);
    TOdrParam *param = ACell->Param();
    if (!row || !param)
        return;
    const QString sValue = ACell->Value();
    const QString sFrom = param->sParamQueried();
    // A key never goes to the log in the clear.
    const bool bSecret = ACell->Kind() == TCellKind::SecretEdit;
    const auto shown = [bSecret](const QString &AsValue) {
        return bSecret && !AsValue.isEmpty() ? CMaskedValue : AsValue;
    };
    // Field by field, so that a value holding a comma or a quote goes out quoted.
    const QStringList fields = GetsParamFieldsByGridRow(row);
    // A value no module can be sent must not stay in the field as if it were held: the field
    // shows the module's value again and the log says why.
    if (const QString why = WhyNotSendable(param->sParamOwnCmd(), fields); !why.isEmpty()) {
        LogWarn(GetResStr(resValueNotSent).arg(ACell->Caption(), shown(sValue), why));
        ShowModuleValues(row);
        return;
    }
    param->setSParamChanged(sValue.isEmpty() ? param->sParamQueried() : sValue);
    UpdateRowAccessText(row);
    LogHint(QStringLiteral("%1[%2]:%3 -> %4")
                .arg(ACell->Caption(), param->sParamOwnCmd(), shown(sFrom),
                     shown(param->sParamChanged())));
    if (!FSend || FSend->GetDevices().SelectedCount() == 0) {
        LogWarn(GetResStr(resNoSelectedHint));
        return;
    }
    TDevices &devs = FSend->GetDevices();
    if (SaveToMany && devs.SelectedCount() > 1 && SaveToMany(param->sParamOwnCmd(), fields))
        return;
    QStringList refused;
    for (int i = 0; i < devs.Count(); ++i) {
        TDevice *dev = devs.GetItem(i);
        if (!dev->DbChecked())
            continue;
        // Another module answers at that address too: the write would reach both.
        if (const QString why = devs.WhyNotAddressable(dev); !why.isEmpty()) {
            refused << GetResStr(resAddressNotOwn).arg(dev->DsMac(), why);
            continue;
        }
        TSaveOrder *save = dev->Orders().AddSaveFields(param->sParamOwnCmd(), fields);
        if (!save)
            continue;
        save->setOrderStatus(osUnExecuted);
        OnDevRcvSave(dev, save);
        Enqueue(dev, save);
        KickQueue(dev);
    }
    if (!refused.isEmpty())
        TDialogs::Message(this, QMessageBox::Warning, QString(), refused.join(QLatin1Char('\n')));
}

QString TParamGrid::WhyNotSendable(const QString &AsCmd, const QStringList &AFields) const
{
    TSaveOrder probe;
    probe.SetCmdFields(AsCmd, AFields);
    // The wider codec leaves only the line breaks; the transport names what its wire lacks.
    if (QString why = probe.WhyUnsendable(TWireCodec::System); !why.isEmpty())
        return why;
    QString body = probe.sToSendText();
    body.chop(2); // CR LF
    const QString chars = FSend ? FSend->UnsendableIn(body) : QString();
    return chars.isEmpty() ? QString() : GetResStr(resCharsNotCarried).arg(chars);
}

QString TParamGrid::ModuleValue(QTreeWidgetItem *ARow, const TOdrParam *AParam) const
{
    if (ARow->data(0, CRoleRead).toBool())
        return AParam->sParamQueried();
    if (RowValueStyle(ARow) == TValueStyle::NotRead ||
        CellKindOf(AParam->sParamType()) == TCellKind::Unknown)
        return QString();
    return AParam->sParamDef();
}

void TParamGrid::ShowModuleValues(QTreeWidgetItem *ARow)
{
    auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1));
    if (values) {
        const bool bNotRead =
            !ARow->data(0, CRoleRead).toBool() && RowValueStyle(ARow) == TValueStyle::NotRead;
        for (TGridCell *cell : values->Cells()) {
            if (!cell->Param() || cell->IsEditing())
                continue;
            if (bNotRead)
                cell->SetNotRead(GetResStr(resNotRead));
            else
                cell->SetValue(ModuleValue(ARow, cell->Param()));
        }
    }
    UpdateRowAccessText(ARow);
}

void TParamGrid::SaveDecided(TSaveOrder *AOrder)
{
    QTreeWidgetItem *row = GridRowByName(TQueryOrder::GetCmdRowName(AOrder->sCmdWord()));
    TQueryOrder *own = OrderOfRow(row);
    if (!own)
        return;
    switch (AOrder->OrderStatus()) {
    case osSuccess: {
        // The module holds what was sent: the next edit's "from" is that value. The values are
        // taken from the wire text, which every save has (a job's keeps no parameters).
        const QString sHead = QStringLiteral("AT+%1=").arg(AOrder->sCmdWord());
        QString sValues = AOrder->sToSendText();
        if (!sValues.startsWith(sHead, Qt::CaseInsensitive))
            return;
        sValues = sValues.mid(sHead.size());
        while (sValues.endsWith(QLatin1Char('\n')) || sValues.endsWith(QLatin1Char('\r')))
            sValues.chop(1);
        own->Params().setSParamsQueried(sValues);
        row->setData(0, CRoleRead, true);
        if (RowValueStyle(row) == TValueStyle::NotRead)
            SetRowValueStyle(row, TValueStyle::Default);
        break;
    }
    case osFailure:
        // Refused (by the module, or before sending): it keeps its value.
        break;
    default:
        return; // queued, under way, or unknown after a time-out: the field stays as typed
    }
    ShowModuleValues(row);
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
