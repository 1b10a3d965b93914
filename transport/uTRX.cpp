#include "transport/uTRX.h"

#include "model/uModelResStr.h"
#include "model/uParseImpl.h"
#include "transport/uTrxResStr.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

QString DevName(const TDevice *ADev)
{
    return ADev->DsMac().isEmpty() ? GetResStr(resTheModule) : ADev->DsMac();
}

// A reply to a command ("+OK..." or "+ERR..." after any echo), as opposed to an echo alone or the
// rest of an answer that arrived in pieces.
bool IsAnswer(const QString &AsRcv)
{
    return AsRcv.contains(QLatin1String("+OK"), Qt::CaseInsensitive) ||
           AsRcv.contains(QLatin1String("+ERR"), Qt::CaseInsensitive);
}

// Steps to wait for the late answers of a decided order sent AiSends times: the module is
// answering, and the answers to its resends follow over up to AiSends intervals, plus one more
// for the module's own delay varying.
int LateAnswerSteps(int AiSends)
{
    return AiSends + 2;
}
// After a time-out the module may be gone altogether: a short wait (covering a module up to about
// two intervals slower than all the resends), which each late answer that does arrive renews.
constexpr int CLateAfterTimeOutSteps = 3;

// Stops the send timer for the length of a step and starts it again on every way out, an
// exception included; stop + start also gives the next step a full interval.
class TTimerPause
{
public:
    explicit TTimerPause(QTimer *ATimer) : FTimer(ATimer) { FTimer->stop(); }
    ~TTimerPause() { FTimer->start(); }
    TTimerPause(const TTimerPause &) = delete;
    TTimerPause &operator=(const TTimerPause &) = delete;

private:
    QTimer *FTimer;
};

} // namespace

TTrx::TTrx(QObject *AOwner, const TTrxSettings &ASettings)
    : QObject(AOwner), FSettings(ASettings), tmrSend(new QTimer(this)),
      FIParseOrder(std::make_shared<TMultiOrderParse>(ASettings.sSearchWord)),
      FIParseSearch(std::make_shared<TMultiOrderParse>(ASettings.sSearchWord))
{
    auto uptime = std::make_shared<QElapsedTimer>();
    uptime->start();
    FNow = [uptime] { return uptime->elapsed(); };
    tmrSend->setInterval(CDefSendInterval);
    connect(tmrSend, &QTimer::timeout, this, &TTrx::tmrSendTimer);
    tmrSend->start();
}

TTrx::~TTrx()
{
    tmrSend->stop();
}

void TTrx::SetQueueParams(quint32 AiTmrIntervalMs, int AiReSendNum)
{
    tmrSend->stop();
    FiReSendNum = AiReSendNum;
    const quint32 maxMs = static_cast<quint32>(std::numeric_limits<int>::max());
    tmrSend->setInterval(static_cast<int>(std::min(AiTmrIntervalMs, maxMs)));
    tmrSend->start();
}

QString TTrx::UnsendableIn(const QString &AsStr) const
{
    return UnsendableChars(AsStr, WireCodec());
}

void TTrx::SendStrToDev(TDevice *ADev, const QString &AsStr)
{
    if (ADev == nullptr)
        return;
    // Text the wire cannot carry would arrive changed: it is not sent at all.
    const QString chars = UnsendableChars(AsStr, WireCodec());
    if (!chars.isEmpty()) {
        LogWarning(
            GetResStr(resNotSentTo).arg(DevName(ADev), GetResStr(resCharsNotCarried).arg(chars)));
        return;
    }
    DoSendStr(ADev, AsStr);
}

void TTrx::SendStrToDevs(const QString &AsStr)
{
    // By index and re-checked each time: a send may run nested handlers that change the list.
    for (int i = 0; i < FDevices.Count(); ++i) {
        TDevice *dev = FDevices.GetItem(i);
        if (dev != nullptr && dev->DbChecked())
            SendStrToDev(dev, AsStr);
    }
}

void TTrx::SendOrderToDev(TDevice *ADev, TOrder *AOrder)
{
    if (AOrder == nullptr)
        return;
    SendStrToDev(ADev, AOrder->sToSendText());
}

void TTrx::SendOrdersToDev(TDevice *ADev, const TOrders &AOrders, quint16 AiMaxSendCount,
                           int AiDelayMs)
{
    Q_UNUSED(AiMaxSendCount)
    Q_UNUSED(AiDelayMs)
    for (int i = 0; i < AOrders.Count(); ++i) {
        TOrder *order = AOrders.GetItem(i);
        if (order == nullptr)
            continue;
        const TQueryOrder *query = order->AsQuery();
        if (query == nullptr || query->bExpand())
            SendOrderToDev(ADev, order);
    }
}

void TTrx::SendOrderToDevs(TOrder *AOrder)
{
    if (AOrder == nullptr)
        return;
    SendStrToDevs(AOrder->sToSendText());
}

void TTrx::SendOrdersToDevs(const TOrders &AOrders, quint16 AiMaxSendCount, int AiDelayMs)
{
    for (int i = 0; i < FDevices.Count(); ++i) {
        TDevice *dev = FDevices.GetItem(i);
        if (dev != nullptr && dev->DbChecked())
            SendOrdersToDev(dev, AOrders, AiMaxSendCount, AiDelayMs);
    }
}

void TTrx::RegisterOnNewDev(TNewDevEvent ANewDev)
{
    OnNewDev = std::move(ANewDev);
}

void TTrx::RegisterOnRcvQuery(TRcvQueryEvent ARcvQuery)
{
    OnRcvQuery = std::move(ARcvQuery);
}

void TTrx::RegisterOnRcvSave(TRcvSaveEvent ARcvSave)
{
    OnRcvSave = std::move(ARcvSave);
}

void TTrx::RegisterOnRcvStr(TRcvStrEvent ARcvStr)
{
    OnRcvStr = std::move(ARcvStr);
}

void TTrx::RegisterOnQueueDrained(TQueueDrainedEvent AQueueDrained)
{
    OnQueueDrained = std::move(AQueueDrained);
}

void TTrx::RegisterOnDevChanged(TDevChangedEvent ADevChanged)
{
    OnDevChanged = std::move(ADevChanged);
}

void TTrx::RegisterOnActiveChanged(TActiveChangedEvent AActiveChanged)
{
    OnActiveChanged = std::move(AActiveChanged);
}

void TTrx::DoActiveChanged(bool AbActive)
{
    if (OnActiveChanged)
        OnActiveChanged(AbActive);
}

void TTrx::Enqueue(TDevice *ADev, TOrder *AOrder)
{
    if (ADev != nullptr && AOrder != nullptr)
        ADev->MutableQueue().push_back(AOrder);
}

void TTrx::Enqueue(TDevice *ADev, const std::vector<TOrder *> &AOrders)
{
    for (TOrder *order : AOrders)
        Enqueue(ADev, order);
}

void TTrx::ClearQueue(TDevice *ADev)
{
    if (ADev != nullptr)
        DropQueue(ADev);
}

void TTrx::StopQueue(TDevice *ADev)
{
    if (!HasDevice(ADev) || ADev->Queue().empty())
        return;
    const TOrder *head = ADev->Queue().front();
    if (!Linked(ADev) && head->OrderStatus() == osWaitResult)
        ExpectLateAnswers(ADev, head->iSendedNum() + 1, CLateAfterTimeOutSteps);
    if (DropQueue(ADev))
        ReportIfDrained(ADev);
}

void TTrx::SetSearchParser(std::shared_ptr<TMultiOrderParse> AParser)
{
    if (AParser)
        FIParseSearch = std::move(AParser);
}

void TTrx::tmrSendTimer()
{
    TTimerPause pause(tmrSend);
    // The count is taken once: devices added meanwhile wait for the next step.
    const int count = FDevices.Count();
    for (int i = 0; i < count; ++i)
        StepDevice(FDevices.GetItem(i), TStepCause::Timer);
    // Every waiting order has now had its step; what is left belonged to devices that are gone.
    FSentBetweenSteps.clear();
}

// Sends come last in each branch: a send may run nested steps and replies (the serial send
// waits with the event loop running), after which neither the device nor the order is touched.
void TTrx::StepDevice(TDevice *dev, TStepCause ACause, bool AbPlain)
{
    if (dev == nullptr)
        return;
    if (!AbPlain && Linked(dev)) {
        StepLinked(dev, ACause);
        return;
    }
    if (ACause == TStepCause::Timer && dev->FiLateSteps > 0 && --dev->FiLateSteps == 0)
        dev->FiLateAnswers = 0; // those answers were lost: stop waiting for them
    if (dev->Queue().empty())
        return;
    TOrder *order = dev->Queue().front();
    switch (order->OrderStatus()) {
    case osUnExecuted: {
        if (dev->FiLateAnswers > 0)
            break; // an answer still owed to an earlier send would be taken as this one's
        const QString why = order->WhyUnsendable(WireCodec());
        if (!why.isEmpty()) {
            RefuseHead(dev, order, why, QStringLiteral("not sent: "));
            break;
        }
        order->ResetSendNum();
        order->setOrderStatus(osWaitResult);
        if (ACause == TStepCause::Reply)
            FSentBetweenSteps.insert(order);
        SendOrderToDev(dev, order);
        break;
    }
    case osWaitResult:
        if (FSentBetweenSteps.erase(order) > 0)
            break; // sent moments ago by a reply: it gets a full interval before its resend
        if (order->iSendedNum() < FiReSendNum) {
            order->IncSendNum();
            SendOrderToDev(dev, order);
        } else {
            order->setOrderStatus(osRequestTimedOut);
            ExpectLateAnswers(dev, order->iSendedNum() + 1, CLateAfterTimeOutSteps);
        }
        break;
    case osSuccess:
        PopHead(dev);
        ReportIfDrained(dev);
        break;
    case osFailure:
        if (FRefusalPolicy == TRefusalPolicy::GoOn)
            PopHead(dev);
        else
            DropQueue(dev);
        ReportIfDrained(dev);
        break;
    case osRequestTimedOut:
        ReportDecided(dev, order);
        // The handler may have cleared the registry or the queue.
        if (HasDevice(dev) && DropQueue(dev))
            ReportIfDrained(dev);
        break;
    }
}

void TTrx::StartQueue(TDevice *ADev)
{
    if (HasDevice(ADev) && !ADev->Queue().empty() &&
        ADev->Queue().front()->OrderStatus() == osUnExecuted)
        StepDevice(ADev, TStepCause::Reply);
}

void TTrx::PerformParseOrder(TDevice *ADev, const QString &AsRcv)
{
    if (ADev == nullptr)
        return;
    // The transport decoded the bytes already, each the way its wire wants.
    if (OnRcvStr) {
        OnRcvStr(ADev, AsRcv);
        if (!HasDevice(ADev))
            return;
    }
    if (Linked(ADev)) {
        OnLinkedText(ADev, AsRcv);
        return;
    }
    if (AbsorbLateAnswer(ADev, AsRcv))
        return;
    const std::vector<TOrder *> orders = FIParseOrder->GetArrOrder(ADev, AsRcv);
    for (TOrder *order : orders) {
        TOrderStatus status;
        if (TQueryOrder *query = order->AsQuery()) {
            status = FIParseOrder->GetQueryOrder(query, query->Params(), query->sNewRcv());
            if (OnRcvQuery)
                OnRcvQuery(ADev, query);
        } else if (TSaveOrder *save = order->AsSave()) {
            status = FIParseOrder->GetSaveOrder(save, save->sNewRcv());
            if (OnRcvSave)
                OnRcvSave(ADev, save);
        } else {
            continue;
        }
        // The event ran before the queue changes so that its handler sees the decided order at
        // the head; it may also have cleared the registry.
        if (!HasDevice(ADev))
            return;
        if (status != osFailure && status != osSuccess)
            continue;
        ExpectLateAnswers(ADev, order->iSendedNum(), LateAnswerSteps(order->iSendedNum() + 1));
        if (status == osFailure && FRefusalPolicy == TRefusalPolicy::StopDevice) {
            if (DropQueue(ADev) && !ReportIfDrained(ADev))
                return;
            continue;
        }
        if (!ADev->Queue().empty() && ADev->Queue().front() == order) {
            PopHead(ADev);
            if (!ReportIfDrained(ADev))
                return;
        }
        // Only the device that answered moves on: stepping every device here would resend
        // the other devices' orders early, and their second answers would then be taken as the
        // replies to their next orders.
        StepDevice(ADev, TStepCause::Reply);
    }
}

bool TTrx::IsSearchAnswer(const QString &AsRcv) const
{
    return TMultiOrderParse::IsSearchAnswer(AsRcv);
}

void TTrx::PerformParseSearch(const QString &AsRcv, const TUdpBinding &ABinding)
{
    const TRegistration added = TMultiOrderParse::RegisterAnswer(FDevices, AsRcv, ABinding);
    if (added.Dev == nullptr)
        return;
    if (added.bNew) {
        ++FiRegistered;
        added.Dev->setSubnet(SubnetFor(ABinding));
    }
    // Warnings first, then the events: a handler may clear the registry.
    for (const auto &[dev, kind] : added.Raised)
        LogWarning(ConflictText(dev, kind, ABinding));
    const quint64 clears = FDevices.ClearCount();
    if (added.bNew && OnNewDev)
        OnNewDev(added.Dev);
    std::vector<TDevice *> changed;
    if (added.bNewPath || added.bNewVersion || added.bHeardAgain)
        changed.push_back(added.Dev);
    for (const auto &raised : added.Raised)
        if (raised.first != added.Dev || !added.bNew)
            if (std::find(changed.begin(), changed.end(), raised.first) == changed.end())
                changed.push_back(raised.first);
    for (TDevice *dev : changed) {
        if (FDevices.ClearCount() != clears || !OnDevChanged)
            return;
        OnDevChanged(dev);
    }
}

void TTrx::EndSearchRound()
{
    const std::vector<TDevice *> changed = FDevices.EndRound();
    const quint64 clears = FDevices.ClearCount();
    for (TDevice *dev : changed) {
        if (FDevices.ClearCount() != clears || !OnDevChanged)
            return;
        OnDevChanged(dev);
    }
}

QString TTrx::ConflictText(const TDevice *ADev, TConflictKind AKind, const TUdpBinding &ABinding)
{
    const QString who = QStringLiteral("%1 (%2)").arg(ADev->DsIp(), ADev->DsMac());
    switch (AKind) {
    case ckIp:
        return QStringLiteral("Address conflict: %1 shares its IP address with another module")
            .arg(who);
    case ckMac:
        return QStringLiteral("MAC conflict: %1 shares its MAC with a module at another address")
            .arg(who);
    case ckSource:
        return QStringLiteral("%1 answered from %2 (behind NAT, or a misconfigured module)")
            .arg(who, ABinding.PeerIP);
    case ckPaths:
        return QStringLiteral("%1 heard through %2 paths; commands go from %3 to %4")
            .arg(who)
            .arg(ADev->Paths().size())
            .arg(ADev->BindIP(), ADev->BindPeerIP());
    case ckNone:
        break;
    }
    return who;
}

void TTrx::RefuseHead(TDevice *ADev, TOrder *AOrder, const QString &AsWhy,
                      const QString &AsRcvPrefix)
{
    LogWarning(GetResStr(resNotSentTo).arg(DevName(ADev), AsWhy));
    AOrder->setSNewRcv(AsRcvPrefix + AsWhy);
    AOrder->setOrderStatus(osFailure);
    // Reported like a refusal by the module: the same event, then the refusal policy.
    ReportDecided(ADev, AOrder);
    if (!HasDevice(ADev) || ADev->Queue().empty() || ADev->Queue().front() != AOrder)
        return;
    if (FRefusalPolicy == TRefusalPolicy::GoOn)
        PopHead(ADev);
    else
        DropQueue(ADev);
    if (ReportIfDrained(ADev))
        StepDevice(ADev, TStepCause::Reply);
}

void TTrx::ExpectLateAnswers(TDevice *ADev, int AiAnswers, int AiSteps)
{
    if (AiAnswers <= 0)
        return;
    ADev->FiLateAnswers += AiAnswers;
    ADev->FiLateSteps = std::max(ADev->FiLateSteps, AiSteps);
}

bool TTrx::AbsorbLateAnswer(TDevice *ADev, const QString &AsRcv)
{
    if (ADev->FiLateAnswers <= 0 || !IsAnswer(AsRcv))
        return false;
    if (--ADev->FiLateAnswers == 0) {
        ADev->FiLateSteps = 0;
        StepDevice(ADev, TStepCause::Reply); // the order held for it goes now
    } else {
        // The module is answering: the rest follow about one interval apart.
        ADev->FiLateSteps = std::max(ADev->FiLateSteps, CLateAfterTimeOutSteps);
    }
    return true;
}

bool TTrx::HasDevice(const TDevice *ADev) const
{
    for (int i = 0; i < FDevices.Count(); ++i) {
        if (FDevices.GetItem(i) == ADev)
            return true;
    }
    return false;
}

bool TTrx::DropQueue(TDevice *ADev)
{
    ResetLink(ADev);
    if (ADev->Queue().empty())
        return false;
    for (const TOrder *order : ADev->Queue())
        FSentBetweenSteps.erase(order);
    ADev->MutableQueue().clear();
    return true;
}

void TTrx::PopHead(TDevice *ADev)
{
    FSentBetweenSteps.erase(ADev->Queue().front());
    ADev->MutableQueue().pop_front();
}

bool TTrx::ReportIfDrained(TDevice *ADev)
{
    if (!ADev->Queue().empty() || !OnQueueDrained)
        return true;
    OnQueueDrained(ADev);
    return HasDevice(ADev);
}
