#pragma once
// TTrx: what both transceivers share. The device registry, the two reply parsers, the send
// timer that advances every device's queue by one state per step, the reply path that turns
// received text into order decisions, the search path, and the events.
// A transport derives from it and puts one text on the wire in DoSendStr.
// The send queues belong to the transceiver: callers add and drop orders through Enqueue and
// ClearQueue, and learn that a device has nothing left to send from the drained event.

#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "transport/uTrxSettings.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class QTimer;
class TMultiOrderParse;

// What a device's queue does when the module refuses an order (a reply that is no "+OK").
enum class TRefusalPolicy
{
    StopDevice, // the orders behind it are dropped unsent
    GoOn        // the refused order leaves the queue and the next one goes out at once
};

// The device's queue became empty by its own course: its last order was decided, or a refusal
// or a time-out dropped the rest. Not raised by ClearQueue.
using TQueueDrainedEvent = std::function<void(TDevice *ADev)>;
// The transport was opened or closed, also when it closed by itself (a serial port that
// vanished).
using TActiveChangedEvent = std::function<void(bool AbActive)>;
// A device already reported by the new-device event changed how it is seen: a conflict kind
// was added (another module's answer may flag it) or another path was heard.
using TDevChangedEvent = std::function<void(TDevice *ADev)>;

class TTrx : public QObject, public ISend
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds CDefSendInterval{1000};
    static constexpr int CDefReSendNum = 3;

    explicit TTrx(QObject *AOwner = nullptr, const TTrxSettings &ASettings = {});
    ~TTrx() override;

    const TTrxSettings &Settings() const { return FSettings; }
    // Switched at run time; the serial transport applies it to a log console created later.
    virtual void SetDebugMode(bool AbOn) { FSettings.bDebugMode = AbOn; }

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
    void RegisterOnQueueDrained(TQueueDrainedEvent AQueueDrained);
    void RegisterOnActiveChanged(TActiveChangedEvent AActiveChanged);
    void RegisterOnDevChanged(TDevChangedEvent ADevChanged);
    // Devices added by search answers since this transceiver was made (never goes down; a
    // sweep counts its finds by it).
    quint64 RegisteredCount() const { return FiRegistered; }

    // Appends orders (of the device's own Orders()) to the device's queue as they are; they go
    // out at the next timer step, or at once with StartQueue. Null devices and orders are
    // ignored.
    void Enqueue(TDevice *ADev, TOrder *AOrder);
    void Enqueue(TDevice *ADev, const std::vector<TOrder *> &AOrders);
    // Drops every order of the device's queue without sending or reporting it.
    void ClearQueue(TDevice *ADev);
    // The same for a read the user left (another module shown): an answer still owed to the
    // order under way is not taken for a later one, and the drained event is raised, so that
    // what waits for the queue goes on.
    void StopQueue(TDevice *ADev);
    TRefusalPolicy RefusalPolicy() const { return FRefusalPolicy; }
    void SetRefusalPolicy(TRefusalPolicy APolicy) { FRefusalPolicy = APolicy; }

    // One queue step: every device's queue head moves on by one state (send, resend, time out,
    // drop, report). Run by the timer; public so that a driver can step the queue itself with a
    // long timer interval. A successful reply steps only the device that answered.
    void tmrSendTimer();
    // Sends the device's queue head now when it has not been sent yet, instead of at the next
    // timer step; other devices are left alone.
    void StartQueue(TDevice *ADev);
    QString UnsendableIn(const QString &AsStr) const override;
    // The reply path: a text received from a known device.
    void PerformParseOrder(TDevice *ADev, const QString &AsRcv);
    // Milliseconds on a steady clock; the pairing of answers keeps its time windows on it.
    // Tests that step the queue by hand give it their own clock.
    using TClock = std::function<qint64()>;
    void SetClock(TClock AClock) { FNow = std::move(AClock); }
    // The search path: a search answer, from a known or an unknown peer. The module is
    // registered (TDevices::Register); each new conflict gets a warning line in the log.
    void PerformParseSearch(const QString &AsRcv, const TUdpBinding &ABinding);
    // Ends the registry's search round (TDevices::EndRound) and tells the devices whose stale
    // mark or conflicts changed. Ending a round twice changes nothing the second time.
    void EndSearchRound();
    // A search answer ("IP,MAC,name,version" with a valid address and MAC), as opposed to a
    // reply to a command: it goes to the search path whoever sent it.
    bool IsSearchAnswer(const QString &AsRcv) const;

protected:
    // How this transport turns text into bytes: what it cannot carry is refused, never changed.
    virtual TWireCodec WireCodec() const = 0;
    // A warning in the transport's log console, when it has one.
    virtual void LogWarning(const QString &AsMsg) = 0;
    // Puts one text on the wire to one device. Failures are the transport's to log; the order
    // then stays waiting and the resends cover it.
    virtual void DoSendStr(TDevice *ADev, const QString &AsStr) = 0;
    // A transport replaces the search parser when its search word changes.
    void SetSearchParser(std::shared_ptr<TMultiOrderParse> AParser);
    // What a newly registered device's Subnet() says, by the binding its answer came on.
    virtual QString SubnetFor(const TUdpBinding &ABinding) const
    {
        Q_UNUSED(ABinding)
        return QString();
    }
    // For a transport whose active state changed, whoever caused it.
    void DoActiveChanged(bool AbActive);

private:
    enum class TStepCause
    {
        Timer,
        Reply
    };
    // AbPlain: step the queue without the pairing checks (modules whose MAC is unknown, and
    // orders decided by whoever queued them).
    void StepDevice(TDevice *ADev, TStepCause ACause, bool AbPlain = false);
    // The decided order's event (OnRcvQuery or OnRcvSave), whichever its kind has.
    void ReportDecided(TDevice *ADev, TOrder *AOrder);
    // The head order cannot go out as it is: it fails with the reason, nothing is sent.
    void RefuseHead(TDevice *ADev, TOrder *AOrder, const QString &AsWhy,
                    const QString &AsRcvPrefix);
    // The pairing of answers with orders for a module with a known MAC (uTrxLink.cpp).
    static bool Linked(const TDevice *ADev);
    TOrder *LinkInFlight(TDevice *ADev) const;
    void StepLinked(TDevice *ADev, TStepCause ACause);
    void SendSync(TDevice *ADev, bool AbCheckpoint, TStepCause ACause);
    void SendLinkedOrder(TDevice *ADev, TOrder *AOrder, TStepCause ACause);
    bool MayJoinSegment(const TDevice *ADev, const TOrder *ANext, const QString &AsPrevious) const;
    void OnLinkedText(TDevice *ADev, const QString &AsRcv);
    void OnLinkedAnswer(TDevice *ADev, const QString &AsText);
    // The held orders are proved: reported in order.
    void ConfirmHeld(TDevice *ADev);
    // The held orders (and the one in flight) are asked again after a sync.
    void DistrustHeld(TDevice *ADev, const QString &AsWhy, bool AbSyncInFlight);
    // The sync or checkpoint got no answer: the module is gone.
    void LinkLost(TDevice *ADev);
    void ResetLink(TDevice *ADev);
    // The module answered the sync with "+ERR": it has no AT+MAC, and takes the plain queue.
    void UnlinkRefusingModule(TDevice *ADev);
    // Milliseconds to wait before AOrder may go out: a save right after another "+OK" (or
    // "+ERR") could be answered by that answer's late copy.
    qint64 RepeatWaitMs(const TDevice *ADev, const TOrder *AOrder) const;
    void StepLinkedLater(TDevice *ADev, qint64 AiMs);
    // The order in flight got a repeat of another's answer: it is asked again when no more
    // such repeats can come, rather than after a whole send interval.
    void ReaskAfterRepeatWindow(TDevice *ADev);
    void Reask(TDevice *ADev, TOrder *AOrder);
    // A decided or timed-out order still has AiAnswers sends without their answer: the module
    // may still answer them, so the device's next order waits for those answers (or AiSteps
    // queue steps) and they are not taken as its reply.
    void ExpectLateAnswers(TDevice *ADev, int AiAnswers, int AiSteps);
    // A reply that answers an earlier send: dropped, and the held order goes when none is owed.
    bool AbsorbLateAnswer(TDevice *ADev, const QString &AsRcv);
    void PopHead(TDevice *ADev);
    bool HasDevice(const TDevice *ADev) const;
    static QString ConflictText(const TDevice *ADev, TConflictKind AKind,
                                const TUdpBinding &ABinding);
    bool DropQueue(TDevice *ADev); // false when it was empty
    // After the queue changed by its own course; false when the handler removed the device.
    bool ReportIfDrained(TDevice *ADev);

    TTrxSettings FSettings;
    QTimer *tmrSend = nullptr; // child of this object
    int FiReSendNum = CDefReSendNum;
    TDevices FDevices;
    TNewDevEvent OnNewDev;
    TRcvQueryEvent OnRcvQuery;
    TRcvSaveEvent OnRcvSave;
    TRcvStrEvent OnRcvStr;
    TQueueDrainedEvent OnQueueDrained;
    TActiveChangedEvent OnActiveChanged;
    TDevChangedEvent OnDevChanged;
    quint64 FiRegistered = 0;
    TRefusalPolicy FRefusalPolicy = TRefusalPolicy::StopDevice;
    std::shared_ptr<TMultiOrderParse> FIParseOrder;
    // Orders first sent by a reply, between two timer steps: the next timer step leaves them
    // waiting instead of resending them after only a fraction of the interval.
    std::unordered_set<const TOrder *> FSentBetweenSteps;
    std::shared_ptr<TMultiOrderParse> FIParseSearch;
    TClock FNow;
};
