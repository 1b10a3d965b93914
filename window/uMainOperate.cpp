// What the window does on the modules: choosing the transport and taking its events to the
// device list and the grid, clearing, search, the serial port, configuration mode, reading.

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "devices/uDevList.h"
#include "devices/uSearchSettings.h"
#include "devices/uSerialSettings.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "jobsui/uWindowJobs.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "pluginhost/uPluginHost.h"
#include "store/uSettings.h"
#include "transport/uTRX.h"
#include "ui/uDialogs.h"
#include "ui/uJobsResStr.h"
#include "ui/uReachResStr.h"
#include "window/uLogPane.h"
#include "window/uMain.h"
#include "window/uMainActions.h"
#include "window/uMainExportImport.h"
#include "window/uMainReach.h"
#include "window/uTransportHost.h"

#include <QAction>
#include <QLabel>
#include <QScopeGuard>

namespace {
constexpr int CSearchWaitMs = 500;
constexpr int CEnCfgWaitMs = 300;
} // namespace

void TfrmMain::UseTransport(bool AbNetwork)
{
    TMainActions *a = FActions;
    a->ActionUseUdp->setEnabled(false);
    a->ActionUseUart->setEnabled(false);
    const auto enable = qScopeGuard([a] {
        a->ActionUseUdp->setEnabled(true);
        a->ActionUseUart->setEnabled(true);
    });
    (AbNetwork ? a->ActionUseUdp : a->ActionUseUart)->setChecked(true);

    // The grid and the list point into the old registry: they go first.
    ClearDevsAndGrid();
    if (FGrid != nullptr)
        FGrid->SetSend(nullptr);
    if (FPfmBar != nullptr)
        FPfmBar->SetSend(nullptr);
    FTransport->Create(AbNetwork);
    ISend *send = FTransport->Current();
    GSendIntervalMs = AbNetwork ? GIniOpt.ATUdpSendIntervalMs() : GIniOpt.ATUartSendIntervalMs();
    send->SetQueueParams(quint32(std::max(GSendIntervalMs, 1)), GIniOpt.ATMaxReSendNum());
    send->CreatLogCtrl(LogSink());
    if (AbNetwork)
        send->RegisterOnNewDev([this](TDevice *ADev) {
            EndStartHint();
            FDevList->OnDevFound(ADev);
        });
    send->RegisterOnRcvQuery([this](TDevice *ADev, TQueryOrder *AOrder) {
        if (FGrid != nullptr)
            FGrid->OnDevRcvQuery(ADev, AOrder);
        Q_EMIT devRcvQuery(ADev, AOrder);
    });
    send->RegisterOnRcvSave([this](TDevice *ADev, TSaveOrder *AOrder) {
        // The grid logs the outcome and hands the picture on to the device list.
        if (FGrid != nullptr)
            FGrid->OnDevRcvSave(ADev, AOrder);
        else
            FDevList->OnDevRcvSave(ADev, AOrder);
        Q_EMIT devRcvSave(ADev, AOrder);
    });
    if (FGrid != nullptr)
        FGrid->SetSend(send);
    if (FPfmBar != nullptr)
        FPfmBar->SetSend(send);
    send->RegisterOnRcvStr(
        [this](TDevice *ADev, const QString &AsStr) { Q_EMIT devRcvStr(ADev, AsStr); });
    // A serial port that vanishes closes by itself: the open/close button follows at once.
    FTransport->CurrentTrx()->RegisterOnActiveChanged([this](bool) { UpdateActions(); });
    ApplyTransportUi(AbNetwork);
    ClearDevsAndGrid();
    if (AbNetwork)
        FSearch->ApplyUdpParams();
    else
        FSerial->ApplyUartParams();
    UpdateActions();
    Q_EMIT transportChanged(AbNetwork);
}

void TfrmMain::ApplyTransportUi(bool AbNetwork)
{
    FActions->ApplyTransportUi(AbNetwork, ReadToolOptions());
    FDevList->setVisible(AbNetwork);
    // Serial modules are not searched for: the hint would point at a hidden button.
    lblStartHint->setVisible(AbNetwork && !FbSearched);
}

void TfrmMain::EndStartHint()
{
    FbSearched = true;
    lblStartHint->hide();
}

void TfrmMain::ClearDevsAndGrid()
{
    if (FGrid != nullptr)
        FGrid->BuildParamGrid(nullptr);
    FDevList->ClearRows();
    Q_EMIT devsCleared();
}

void TfrmMain::ClearDevList()
{
    ClearDevsAndGrid();
    if (TTrx *trx = FTransport->CurrentTrx()) {
        trx->SetCurrentDev(nullptr);
        trx->GetDevices().Clear();
    }
    // Nothing is selected any more: the selection hint and the quick actions go as at start.
    FDevList->SelectedDevsHint()->clear();
    if (FGrid != nullptr)
        FGrid->RefreshSelectedDevsRow();
}

void TfrmMain::QueryDevParams(TDevice *ADev)
{
    if (ADev == nullptr)
        return;
    // A read renews the device's orders, the job's among them.
    if (FJobs != nullptr && FJobs->Uses(ADev)) {
        MainLog()->AddWarn(GetResStr(resJobBusy));
        return;
    }
    // Another module answers at that address too: neither could be told apart.
    if (ISend *send = CurrentSend(); send != nullptr) {
        const QString why = send->GetDevices().WhyNotAddressable(ADev);
        if (!why.isEmpty()) {
            TDialogs::Message(this, QMessageBox::Warning, QString(),
                              GetResStr(resAddressNotOwn).arg(ADev->DsMac(), why));
            return;
        }
    }
    Q_EMIT queryRequested(ADev);
    if (FGrid != nullptr)
        FGrid->QueryDevParams(ADev);
    FPluginHost->BuildPluginToolBar();
}

void TfrmMain::ActionSearchExecute()
{
    QAction *search = FActions->ActionSearch;
    search->setEnabled(false);
    const auto enable = qScopeGuard([search] { search->setEnabled(true); });
    EndStartHint();
    // A wrong address typed in the drop-down is told, and nothing goes out.
    if (FReach->Search())
        DelayMs(CSearchWaitMs);
}

void TfrmMain::ActionUartOpenExecute()
{
    ISend *send = CurrentSend();
    if (send == nullptr)
        return;
    FSerial->ApplyUartParams();
    const bool opened = send->SetIsActive(true);
    UpdateActions();
    if (!opened)
        FActions->ShowUartMenu();
}

void TfrmMain::ActionUartCloseExecute()
{
    ISend *send = CurrentSend();
    if (send == nullptr)
        return;
    if (send->SetIsActive(false)) {
        UpdateActions();
        FActions->ShowUartMenu();
    }
}

void TfrmMain::ActionEnCfgExecute()
{
    if (ISend *send = CurrentSend())
        send->SendStrToDev(send->GetCurrentDev(), QStringLiteral("+++"));
    DelayMs(CEnCfgWaitMs);
    // The transport may have changed during the wait: ask again.
    if (ISend *send = CurrentSend())
        send->SendStrToDev(send->GetCurrentDev(), QStringLiteral("a"));
}

void TfrmMain::ActionEntmExecute()
{
    if (ISend *send = CurrentSend())
        send->SendStrToDev(send->GetCurrentDev(), QStringLiteral("AT+ENTM\r\n"));
}

void TfrmMain::ActionUartQueryExecute()
{
    QAction *query = FActions->ActionUartQuery;
    query->setEnabled(false);
    const auto enable = qScopeGuard([this] { UpdateActions(); });
    if (ISend *send = CurrentSend())
        QueryDevParams(send->GetCurrentDev());
}

void TfrmMain::UpdateActions()
{
    ISend *send = CurrentSend();
    const bool serial = send != nullptr && !FTransport->IsNetwork();
    FActions->UpdateUartActions(serial && send->GetIsActive());
}
