// The firmware upgrade of the ticked modules as a fleet job: the device menu's two entries
// (Ethernet, Wi-Fi), and "Fw Update" with several modules ticked. Each module ends verified
// only when it is found again reporting a new version.

#include "base/uAppPaths.h"
#include "devices/uDevMenu.h"
#include "fwup/uFwUpWorkflow.h"
#include "fwupui/uDevFwUp.h"
#include "fwupui/uFwUpHost.h"
#include "jobsui/uWindowJobs.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "pluginhost/uPluginHost.h"
#include "transport/uSendIntf.h"
#include "transport/uUdpTrx.h"
#include "ui/uDialogs.h"
#include "ui/uJobsResStr.h"
#include "window/uMain.h"
#include "window/uMainActions.h"
#include "window/uTransportHost.h"

#include <QFileInfo>
#include <QMenu>

namespace {

// An entry placed right after the device menu's own upgrade entry.
QAction *AddAfter(QMenu *AMenu, QAction *AAfter, const QString &AsName)
{
    auto *entry = new QAction(AMenu);
    entry->setObjectName(AsName);
    const QList<QAction *> actions = AMenu->actions();
    const qsizetype at = actions.indexOf(AAfter);
    AMenu->insertAction(at >= 0 ? actions.value(at + 1) : nullptr, entry);
    return entry;
}

} // namespace

void TfrmMain::WireUpgradeJobs()
{
    TUpgradeServices &services = FJobs->UpgradeServices;
    services.EthServer = [this] {
        if (!FFwUpHost)
            FFwUpHost = std::make_unique<TFwUpHost>(LogSink());
        return FFwUpHost->GetFwUpSubject();
    };
    services.Trx = [this]() -> TUdpTrx * {
        if (!FTransport || !FTransport->IsNetwork())
            return nullptr;
        return qobject_cast<TUdpTrx *>(FTransport->CurrentTrx());
    };
    services.sFeedpost = GetProgramFile(QStringLiteral("Feedpost"));
    connect(this, &TfrmMain::devRcvStr, FJobs, &TWindowJobs::ModuleText);
    // A plug-in's upgrade of one module is followed and proved like the window's own.
    connect(FPluginHost, &TPluginHost::upgradeEnded, FJobs,
            [this](TDevice *ADev, bool AbTaken, const QString &AsFile, const QString &AsReason) {
                FJobs->FollowUpgrade(TUpgradeKind::Wifi, ADev, AbTaken, AsFile, AsReason);
            });

    QAction *eth = AddAfter(DevMenu()->Menu(), DevMenu()->FwUpEntry(),
                            QStringLiteral("dxBarButtonLvUpgradeTickedEth"));
    QAction *wifi =
        AddAfter(DevMenu()->Menu(), eth, QStringLiteral("dxBarButtonLvUpgradeTickedWifi"));
    eth->setText(GetResStr(resCptUpgradeTickedEth));
    wifi->setText(GetResStr(resCptUpgradeTickedWifi));
    connect(eth, &QAction::triggered, this, [this] { UpgradeTicked(TUpgradeKind::Ethernet); });
    connect(wifi, &QAction::triggered, this, [this] { UpgradeTicked(TUpgradeKind::Wifi); });
    // Offered where the single upgrade is: the Ethernet one only where the database allows it.
    eth->setVisible(FActions->ActionFwUp->isVisible());
    connect(FActions->ActionFwUp, &QAction::visibleChanged, eth,
            [this, eth] { eth->setVisible(FActions->ActionFwUp->isVisible()); });
}

void TfrmMain::FollowFwUpDialog(TFrmDevFwUp *ADialog)
{
    TFwUpWorkflow *flow = ADialog != nullptr ? ADialog->Workflow() : nullptr;
    if (flow == nullptr)
        return;
    // The connection goes with the dialog's workflow; the module is looked up when it ends (a
    // MAC typed by hand counts when the list has that module).
    connect(flow, &TFwUpWorkflow::attemptEnded, FJobs, [this, flow](bool AbOk) {
        // An attempt the user stopped (closing the dialog) is no outcome to follow.
        if (!AbOk && flow->FailureCaption().isEmpty())
            return;
        ISend *send = CurrentSend();
        TDevice *dev = send != nullptr && FTransport->IsNetwork()
                           ? send->GetDevices().GetDevByMac(flow->DevMac())
                           : nullptr;
        if (dev != nullptr)
            FJobs->FollowUpgrade(TUpgradeKind::Ethernet, dev, AbOk, flow->FileName(),
                                 AbOk ? QString() : flow->FailureCaption());
    });
}

void TfrmMain::UpgradeTicked(TUpgradeKind AKind)
{
    TTrx *trx = FTransport && FTransport->IsNetwork() ? FTransport->CurrentTrx() : nullptr;
    if (trx == nullptr)
        return;
    // Asked before the file is: one job runs at a time.
    if (FJobs->IsRunning()) {
        MainLog()->AddWarn(GetResStr(resJobBusy));
        return;
    }
    TWindowUpgradeRequest request;
    request.Kind = AKind;
    TDevices &devs = trx->GetDevices();
    for (int i = 0; i < devs.Count(); ++i)
        if (TDevice *dev = devs.GetItem(i); dev != nullptr && dev->DbChecked())
            request.Targets.push_back(TJobTarget{dev, JobModuleOf(dev), {}, QString(), QString()});
    if (request.Targets.empty()) {
        MainLog()->AddWarn(GetResStr(resUpgradeTickedNone));
        return;
    }
    const QString caption = GetResStr(AKind == TUpgradeKind::Ethernet ? resCptUpgradeTickedEth
                                                                      : resCptUpgradeTickedWifi);
    request.sFile = TDialogs::OpenFileName(this, GetResStr(resCptUpgradeFile), QString(),
                                           QStringLiteral("Bin File (*.bin);;All File (*)"));
    if (request.sFile.isEmpty())
        return;
    const QFileInfo file(request.sFile);
    if (!file.isFile() || !file.isReadable()) {
        TDialogs::Error(this, QStringLiteral("%1: %2").arg(file.absoluteFilePath(),
                                                           GetResStr(resUpgradeFileUnreadable)));
        return;
    }
    const QString question =
        GetResStr(resUpgradeTickedAsk).arg(request.Targets.size()).arg(file.fileName());
    if (TDialogs::Message(this, QMessageBox::Question, caption, question,
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FJobs->RunUpgrade(std::move(request));
}
