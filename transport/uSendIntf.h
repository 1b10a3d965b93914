#pragma once
// ISend: the one interface through which the main window (or a command-line front end) uses a
// transceiver, whichever transport it is, and the four events a transceiver raises.

#include "transport/uTrxParams.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class TDevice;
class TDevices;
class TOrder;
class TOrders;
class TQueryOrder;
class TSaveOrder;
class TLogSink;
class TRichEditCtrl;

// After a search reply added a device.
using TNewDevEvent = std::function<void(TDevice *ADev)>;
// After a query (save) order was decided (osSuccess, osFailure) or timed out
// (osRequestTimedOut). The decided order is still the head of the device's queue.
using TRcvQueryEvent = std::function<void(TDevice *ADev, TQueryOrder *AOrder)>;
using TRcvSaveEvent = std::function<void(TDevice *ADev, TSaveOrder *AOrder)>;
// Every text received from a known device, before it is parsed.
using TRcvStrEvent = std::function<void(TDevice *ADev, const QString &AsStr)>;

class ISend
{
public:
    virtual ~ISend() = default;

    // The device the grid shows (network), or the implicit device (serial).
    virtual TDevice *GetCurrentDev() = 0;
    virtual void SetCurrentDev(TDevice *ADev) = 0;
    virtual TDevices &GetDevices() = 0;
    // Which devices an edit affects, as a caption for the grid.
    virtual QString GetDevsCaption() = 0;
    // Send timer interval and resends after the first send; restarts the timer.
    virtual void SetQueueParams(quint32 AiTmrIntervalMs, int AiReSendNum) = 0;
    // A record of another transport (or monostate) is ignored.
    virtual void SetTrxParam(const TTrxParam &AParam) = 0;
    virtual bool GetIsActive() = 0;
    // True when the transport's state after the call equals AbActive.
    virtual bool SetIsActive(bool AbActive) = 0;
    virtual void Search() = 0;
    // Creates (replacing any earlier one) the transport's log console writing into ARichEdit;
    // the console is owned by the transport.
    virtual TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) = 0;

    // Raw texts go out at once, bypassing the queue; a null device sends nothing. Text the wire
    // cannot carry as given is refused with a warning in the log: UnsendableIn names its
    // characters beforehand (empty: it can be sent).
    virtual QString UnsendableIn(const QString &AsStr) const
    {
        Q_UNUSED(AsStr)
        return QString();
    }
    virtual void SendStrToDev(TDevice *ADev, const QString &AsStr) = 0;
    virtual void SendStrToDevs(const QString &AsStr) = 0; // every selected device
    virtual void SendOrderToDev(TDevice *ADev, TOrder *AOrder) = 0;
    // Every order except query orders whose bExpand is false; the count and delay are unused.
    virtual void SendOrdersToDev(TDevice *ADev, const TOrders &AOrders, quint16 AiMaxSendCount,
                                 int AiDelayMs) = 0;
    virtual void SendOrderToDevs(TOrder *AOrder) = 0;
    virtual void SendOrdersToDevs(const TOrders &AOrders, quint16 AiMaxSendCount,
                                  int AiDelayMs) = 0;

    // Each registration replaces the earlier handler.
    virtual void RegisterOnNewDev(TNewDevEvent ANewDev) = 0;
    virtual void RegisterOnRcvQuery(TRcvQueryEvent ARcvQuery) = 0;
    virtual void RegisterOnRcvSave(TRcvSaveEvent ARcvSave) = 0;
    virtual void RegisterOnRcvStr(TRcvStrEvent ARcvStr) = 0;
};
