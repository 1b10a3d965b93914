#pragma once
// The reply parsers' interfaces: the search parser turns a search reply into a registry entry,
// the order parser attributes a device's reply to the order it answers and decides it.
// Held by std::shared_ptr; the parsers keep no state between calls.

#include "model/uOrder.h"
#include "model/uBinding.h"

#include <QString>
#include <vector>

class TDevice;
class TDevices;

class IParseSearch
{
public:
    virtual ~IParseSearch() = default;
    // Adds a device for a valid search reply "IP,MAC,name,version" and returns it; nullptr when
    // the text is not such a reply or the registry rejects its values.
    virtual TDevice *AddNewDev(TDevices &ADevs, const QString &AsText,
                               const TUdpBinding &ABinding) = 0;
};

class IParseOrder
{
public:
    virtual ~IParseOrder() = default;
    // The orders of ADev that AsText answers (at most the waiting head of its queue), each with
    // its sNewRcv set. Empty for a null device.
    virtual std::vector<TOrder *> GetArrOrder(TDevice *ADev, const QString &AsText) = 0;
    // Decides a query reply: "+OK=" (any case) stores the values in AParams' queried values and
    // gives osSuccess; anything else gives osFailure. The status is also set on AOrder.
    virtual TOrderStatus GetQueryOrder(TQueryOrder *AOrder, TOdrParams &AParams,
                                       const QString &AsText) = 0;
    // Decides a save reply: "+OK" (any case) gives osSuccess, anything else osFailure.
    virtual TOrderStatus GetSaveOrder(TOrder *AOrder, const QString &AsText) = 0;
};
