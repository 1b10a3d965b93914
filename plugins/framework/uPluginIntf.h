#pragma once
// What the host and the plug-ins know of each other: the root object every plug-in library
// exports, the action operation of a plug-in window, and the notification receiver.

#include "plugins/framework/uPluginParams.h"
#include "plugins/framework/uVantaPluginExport.h"

#include <QStringList>
#include <QtPlugin>

// The root object of a plug-in library. Initialize registers its services, Finalize removes
// them again (destroying their windows) before the library is unloaded.
class VANTAPLUGIN_EXPORT IVantaPlugin
{
public:
    virtual ~IVantaPlugin();
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
};

#define VantaPlugin_iid "org.vanta.Plugin/1"
Q_DECLARE_INTERFACE(IVantaPlugin, VantaPlugin_iid)

// The custom action of a plug-in window. AResult may be null. Always true.
class VANTAPLUGIN_EXPORT IPluginAction
{
public:
    virtual ~IPluginAction();
    virtual bool DoAction(const TPluginParams &AParams, TPluginParams *AResult) = 0;
};

// Receives notifications it subscribed to. Clearing AFireNext stops the delivery to the
// receivers behind it.
class VANTAPLUGIN_EXPORT INotifyReceiver
{
public:
    virtual ~INotifyReceiver();
    virtual void Notify(int AId, const TPluginParams &AParams, bool &AFireNext) = 0;
};

// The two notification families of one module; AsMac is empty in serial operation.
inline QString Dev2DllName(const QString &AsMac)
{
    return AsMac + QStringLiteral("/Dev2Dll");
}
inline QString Dll2DevName(const QString &AsMac)
{
    return QStringLiteral("Dll2Dev/") + AsMac;
}
// Kinds of a "Dll2Dev/" notification (its parameter 0).
inline const QString CNotifyKindStr = QStringLiteral("Str");
inline const QString CNotifyKindLog = QStringLiteral("Log");
// A "Log" notification may name the outcome it reports (its parameter 2), so that the line
// takes the colour of a success or a failure; without it the line is a hint.
inline const QString CNotifyLogOk = QStringLiteral("Ok");
inline const QString CNotifyLogFail = QStringLiteral("Fail");
// An "Upgrade" notification ends a firmware upgrade the plug-in ran: parameter 1 the outcome
// (CNotifyLogOk: the module took the image; CNotifyLogFail), 2 the firmware file, 3 why it
// failed. The host follows it as a job, so that the module's new version proves it.
inline const QString CNotifyKindUpgrade = QStringLiteral("Upgrade");

// A plug-in window's caption naming the module it works on: "Title - MAC, IP", leaving out what
// is not known (in serial operation neither is).
inline QString ModuleCaption(const QString &AsTitle, const QString &AsMac, const QString &AsIp)
{
    QStringList module;
    if (!AsMac.isEmpty())
        module << AsMac;
    if (!AsIp.isEmpty())
        module << AsIp;
    return module.isEmpty()
               ? AsTitle
               : QStringLiteral("%1 - %2").arg(AsTitle, module.join(QStringLiteral(", ")));
}
