#pragma once
// Named notifications: a name maps to a stable integer id for the whole run, and a notification
// is delivered synchronously, inside Send, to every receiver subscribed to its id.

#include "plugins/framework/uPluginIntf.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class VANTAPLUGIN_EXPORT TNotifyManager
{
public:
    // The id of the name, made on first use.
    int IdByName(const QString &AsName);
    // Empty for an id never made.
    QString NameOf(int AId) const;

    // A receiver is subscribed once, however often it asks.
    void Subscribe(int AId, INotifyReceiver *AReceiver);
    void Unsubscribe(int AId, INotifyReceiver *AReceiver);
    bool IsSubscribed(int AId, const INotifyReceiver *AReceiver) const;
    int SubscriberCount(int AId) const;
    // Every subscription of every id, for checks that nothing was left behind.
    int TotalSubscriptions() const;

    // Delivers in the order of subscription. A receiver unsubscribed by an earlier one during
    // the delivery gets nothing.
    void Send(int AId, const TPluginParams &AParams);
    void Send(const QString &AsName, const TPluginParams &AParams)
    {
        Send(IdByName(AsName), AParams);
    }

private:
    QHash<QString, int> FIds;
    QStringList FNames; // index = id
    QHash<int, std::vector<INotifyReceiver *>> FReceivers;
};

// The one manager of the process, shared by the host and every plug-in.
VANTAPLUGIN_EXPORT TNotifyManager &NotifyManager();
