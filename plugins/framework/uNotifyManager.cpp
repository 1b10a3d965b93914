/*
 * Hands out integer ids for names and calls the receivers subscribed to an id. Subscribe and
 * Unsubscribe edit the receiver list of one id, and Send walks a copy of that list, asking the
 * live list again before each call. The lists hold bare pointers and there is no lock, so a
 * receiver has to unsubscribe before it is destroyed.
 */
#include "plugins/framework/uNotifyManager.h"

#include <algorithm>

IVantaPlugin::~IVantaPlugin() = default;
IPluginAction::~IPluginAction() = default;
INotifyReceiver::~INotifyReceiver() = default;

int TNotifyManager::IdByName(const QString &AsName)
{
    const auto it = FIds.constFind(AsName);
    if (it != FIds.constEnd())
        return it.value();
    // The new id is the index the name is about to get in FNames: with two names held, the third
    // gets 2. Names are never removed, which keeps earlier ids valid.
    const int id = static_cast<int>(FNames.size());
    FNames.append(AsName);
    FIds.insert(AsName, id);
    return id;
}

QString TNotifyManager::NameOf(int AId) const
{
    return AId >= 0 && AId < FNames.size() ? FNames.at(AId) : QString();
}

void TNotifyManager::Subscribe(int AId, INotifyReceiver *AReceiver)
{
    if (AId < 0 || AReceiver == nullptr || IsSubscribed(AId, AReceiver))
        return;
    FReceivers[AId].push_back(AReceiver);
}

void TNotifyManager::Unsubscribe(int AId, INotifyReceiver *AReceiver)
{
    const auto it = FReceivers.find(AId);
    if (it == FReceivers.end())
        return;
    auto &list = it.value();
    list.erase(std::remove(list.begin(), list.end(), AReceiver), list.end());
    if (list.empty())
        FReceivers.erase(it);
}

bool TNotifyManager::IsSubscribed(int AId, const INotifyReceiver *AReceiver) const
{
    const auto it = FReceivers.constFind(AId);
    return it != FReceivers.constEnd() && std::find(it->begin(), it->end(), AReceiver) != it->end();
}

int TNotifyManager::SubscriberCount(int AId) const
{
    const auto it = FReceivers.constFind(AId);
    return it == FReceivers.constEnd() ? 0 : static_cast<int>(it->size());
}

int TNotifyManager::TotalSubscriptions() const
{
    int total = 0;
    for (const auto &list : FReceivers)
        total += static_cast<int>(list.size());
    return total;
}

void TNotifyManager::Send(int AId, const TPluginParams &AParams)
{
    // A copy: receivers may subscribe and unsubscribe while they are being called.
    const std::vector<INotifyReceiver *> receivers = FReceivers.value(AId);
    bool fireNext = true;
    for (INotifyReceiver *receiver : receivers) {
        // The copy may hold a receiver that an earlier one has just unsubscribed or destroyed;
        // asking the live list avoids calling it. One that subscribes during the delivery is not
        // in the copy and waits for the next Send.
        if (!IsSubscribed(AId, receiver))
            continue;
        receiver->Notify(AId, AParams, fireNext);
        if (!fireNext)
            break;
    }
}

TNotifyManager &NotifyManager()
{
    static TNotifyManager manager;
    return manager;
}
