#pragma once
// TTrx: what both transceivers share. The device registry, the two reply parsers, the send
// timer that advances every device's queue by one state per step, the reply path that turns
// received text into order decisions, the search path, and the four events.
// A transport derives from it and puts one text on the wire in DoSendStr.

#include "model/uDevice.h"
#include "transport/uSendIntf.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <unordered_set>

class QTimer;
class TMultiOrderParse;

class TTrx : public QObject, public ISend
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds CDefSendInterval{1000};
    static constexpr int CDefReSendNum = 3;

    explicit TTrx(QObject *AOwner = nullptr);
    ~TTrx() override;

    TDevices &Devices() { return FDevices; }
    TDevices &GetDevices() override { return FDevices; }
    int iReSendNum() const { return FiReSendNum; }
    QTimer *SendTimer() const { return tmrSend; }

    void SetQueueParams(quint32 AiTmrIntervalMs, int AiReSendNum) override;

    void SendStrToDev(TDevice *ADev, const QString &AsStr) override;
    void SendStrToDevs(const QString &AsStr) override;
    void SendOrderToDev(TDevice *ADev, TOrder *AOrder) override;
    void SendOrdersToDev(TDevice *ADev, const TOrders &AOrders, quint16 AiMaxSendCount,
                         int AiDelayMs) override;
    void SendOrderToDevs(TOrder *AOrder) override;
    void SendOrdersToDevs(const TOrders &AOrders, quint16 AiMaxSendCount, int AiDelayMs) override;

    void RegisterOnNewDev(TNewDevEvent ANewDev) override;
    void RegisterOnRcvQuery(TRcvQueryEvent ARcvQuery) override;
    void RegisterOnRcvSave(TRcvSaveEvent ARcvSave) override;
    void RegisterOnRcvStr(TRcvStrEvent ARcvStr) override;

    // One queue step: every device's queue head moves on by one state (send, resend, time out,
    // drop, report). Run by the timer; public so that a driver can step the queue itself with a
    // long timer interval. A successful reply steps only the device that answered.
    void tmrSendTimer();
    // Sends the device's queue head now when it has not been sent yet, instead of at the next
    // timer step; other devices are left alone.
    void StartQueue(TDevice *ADev);
    // The reply path: a text received from a known device.
    void PerformParseOrder(TDevice *ADev, const QString &AsRcv);
    // The search path: a text from a peer that is not in the registry.
    void PerformParseSearch(const QString &AsRcv, const TUdpBinding &ABinding);

protected:
    // Puts one text on the wire to one device. Failures are the transport's to log; the order
    // then stays waiting and the resends cover it.
    virtual void DoSendStr(TDevice *ADev, const QString &AsStr) = 0;
    // A transport replaces the search parser when its search word changes.
    void SetSearchParser(std::shared_ptr<TMultiOrderParse> AParser);

private:
    enum class TStepCause
    {
        Timer,
        Reply
    };
    void StepDevice(TDevice *ADev, TStepCause ACause);
    void PopHead(TDevice *ADev);
    bool HasDevice(const TDevice *ADev) const;
    void ClearQueue(TDevice *ADev);

    QTimer *tmrSend = nullptr; // child of this object
    int FiReSendNum = CDefReSendNum;
    TDevices FDevices;
    TNewDevEvent OnNewDev;
    TRcvQueryEvent OnRcvQuery;
    TRcvSaveEvent OnRcvSave;
    TRcvStrEvent OnRcvStr;
    std::shared_ptr<TMultiOrderParse> FIParseOrder;
    // Orders first sent by a reply, between two timer steps: the next timer step leaves them
    // waiting instead of resending them after only a fraction of the interval.
    std::unordered_set<const TOrder *> FSentBetweenSteps;
    std::shared_ptr<TMultiOrderParse> FIParseSearch;
};
