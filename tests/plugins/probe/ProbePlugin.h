#pragma once
// A plug-in built only for the host's tests: a device-menu service whose window describes
// itself without a caption, a tool bar service with caption and name, and a menu service that
// is no window with an action. The windows keep what the host hands them.

#include "plugins/framework/uPluginIntf.h"

#include <QDialog>
#include <QObject>
#include <QStringList>

class TProbeWindow : public QDialog, public IPluginAction, public INotifyReceiver
{
    Q_OBJECT
    Q_PROPERTY(QStringList received MEMBER FReceived)
    Q_PROPERTY(QString mac MEMBER FsMac)
    Q_PROPERTY(int notifyId MEMBER FNotifyId)
public:
    TProbeWindow(QString AsCaption, QString AsName);
    bool DoAction(const TPluginParams &AParams, TPluginParams *AResult) override;
    void Notify(int AId, const TPluginParams &AParams, bool &AFireNext) override;
    void done(int AResult) override;

private:
    QString FsCaption;
    QString FsName;
    QString FsMac;
    int FNotifyId = -1;
    QStringList FReceived;
};

class TProbePlugin : public QObject, public IVantaPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VantaPlugin_iid FILE "Probe.json")
    Q_INTERFACES(IVantaPlugin)
public:
    void Initialize() override;
    void Finalize() override;
};
