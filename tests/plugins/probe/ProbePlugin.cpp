/*
 * Registers small windows with the plug-in registry to exercise the host's menu and tool bar
 * entries. A probe window answers a GetMessage request with its caption and name, and any other
 * request that carries a MAC subscribes it to that device's notifications, which it records until
 * it is closed.
 */
#include "ProbePlugin.h"

#include "base/uGlobals.h"
#include "plugins/framework/uNotifyManager.h"
#include "plugins/framework/uServiceRegistry.h"

TProbeWindow::TProbeWindow(QString AsCaption, QString AsName)
    : FsCaption(std::move(AsCaption)), FsName(std::move(AsName))
{
    setObjectName(QStringLiteral("ProbeWindow"));
}

bool TProbeWindow::DoAction(const TPluginParams &AParams, TPluginParams *AResult)
{
    const QString at = AParams.AsString(QStringLiteral("@"));
    if (at == QLatin1String("GetMessage")) {
        if (AResult != nullptr) {
            AResult->Add(QStringLiteral("@"), QStringLiteral("GetMessage"));
            // Empty texts are left out, so the ProbeMenu window answers with the "@" entry alone.
            if (!FsCaption.isEmpty())
                AResult->Add(QStringLiteral("Caption"), FsCaption);
            if (!FsName.isEmpty())
                AResult->Add(QStringLiteral("Name"), FsName);
        }
        return true;
    }
    if (const TPluginParam *mac = AParams.ByName(QStringLiteral("MAC"))) {
        FsMac = mac->Value;
        // Subscribes once per opening. A later MAC replaces FsMac, but the window stays with the
        // first device's notifications.
        if (FNotifyId == -1) {
            FNotifyId = NotifyManager().IdByName(Dev2DllName(FsMac));
            NotifyManager().Subscribe(FNotifyId, this);
        }
    }
    return true;
}

void TProbeWindow::Notify(int AId, const TPluginParams &AParams, bool &)
{
    if (AId == FNotifyId)
        FReceived << AParams.AsString(0);
}

void TProbeWindow::done(int AResult)
{
    NotifyManager().Unsubscribe(FNotifyId, this);
    // Back to -1, so that the next request with a MAC subscribes again if the window is reused.
    FNotifyId = -1;
    QDialog::done(AResult);
}

void TProbePlugin::Initialize()
{
    PluginRegistry().RegisterForm(CSvcDevPopupMenu, QStringLiteral("ProbeMenu"),
                                  [] { return new TProbeWindow(QString(), QString()); });
    // A window without the action operation gets no entry.
    PluginRegistry().RegisterForm(CSvcDevPopupMenu, QStringLiteral("Mute"),
                                  [] { return new QDialog; });
    PluginRegistry().RegisterForm(CSvcDevParamToolBar, QStringLiteral("ProbeBar"), [] {
        return new TProbeWindow(QStringLiteral("Probe bar"), QStringLiteral("ProbeBtn"));
    });
}

// Each service and name must match its registration in Initialize, as the factories are code of
// this library.
void TProbePlugin::Finalize()
{
    PluginRegistry().Unregister(CSvcDevPopupMenu, QStringLiteral("ProbeMenu"));
    PluginRegistry().Unregister(CSvcDevPopupMenu, QStringLiteral("Mute"));
    PluginRegistry().Unregister(CSvcDevParamToolBar, QStringLiteral("ProbeBar"));
}
