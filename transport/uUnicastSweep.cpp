#include "transport/uUnicastSweep.h"

#include "log/uRichEditCtrl.h"
#include "model/uOrder.h"
#include "transport/uReach.h"
#include "transport/uUdpTrx.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>
#include <algorithm>

namespace {

using namespace std::chrono_literals;

// The pace is kept by short slices: each sends what the rate owes since the last one.
constexpr auto CSliceInterval = 5ms;
// No slice sends for longer than this, whatever the rate: the event loop gets its turn.
constexpr qint64 CMaxSliceNs = 2'000'000;
// After a stall the pace does not catch up in a burst: at most this much time is owed.
constexpr double CMaxOwedSeconds = 0.02;
// Progress is told at most this often.
constexpr qint64 CProgressEveryNs = 100'000'000;

} // namespace

TUnicastSweep::TUnicastSweep(TUdpTrx *ATrx, QObject *AParent)
    : QObject(AParent), FTrx(ATrx), FTimer(new QTimer(this)), FLingerTimer(new QTimer(this))
{
    qRegisterMetaType<TSweepSummary>();
    FTimer->setTimerType(Qt::PreciseTimer);
    FTimer->setInterval(CSliceInterval);
    connect(FTimer, &QTimer::timeout, this, &TUnicastSweep::Slice);
    FLingerTimer->setSingleShot(true);
    connect(FLingerTimer, &QTimer::timeout, this, [this] { Finish(false); });
}

TUnicastSweep::~TUnicastSweep() = default;

void TUnicastSweep::setRate(int AiRate)
{
    FiRate = std::clamp(AiRate, CMinRate, CMaxRate);
}

bool TUnicastSweep::Start(const TAddressTargets &ATargets, QString &AsError)
{
    if (FbRunning) {
        AsError = QStringLiteral("a sweep is running; stop it first");
        return false;
    }
    if (FTrx == nullptr) {
        AsError = QStringLiteral("no network transceiver");
        return false;
    }
    if (ATargets.IsEmpty()) {
        AsError = QStringLiteral("no address to search");
        return false;
    }
    // Bound as a search binds: on the search port of every local address.
    if (!FTrx->BindSearchPort()) {
        AsError =
            QStringLiteral("cannot bind the search port %1 (see the log)").arg(FTrx->iSearchPort());
        return false;
    }
    FTargets = ATargets;
    FSummary = TSweepSummary{};
    FSummary.iTotal = FTargets.Count();
    FiInterval = 0;
    FiOffset = 0;
    FiDone = 0;
    FdBudget = 1; // the first datagram goes at once
    FRoute = std::make_unique<TRouteProbe>();
    FBindingOfSource.clear();
    FLocalBroadcasts.clear();
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : nic.addressEntries())
            if (entry.broadcast().protocol() == QAbstractSocket::IPv4Protocol)
                FLocalBroadcasts.insert(entry.broadcast().toIPv4Address());
    FsLastNoRoute.clear();
    FWord = TUdpSvr::StrToWire(TSearchOrder::EncodeToSend(FTrx->sSearchWord()));
    FiRegisteredAtStart = FTrx->RegisteredCount();
    FTrx->AddSweptRanges(FTargets);
    // The answers of a sweep come over its whole length: its round ends with it.
    FTrx->HoldSearchRound();
    FbRunning = true;
    FClock.start();
    FiLastSliceNs = 0;
    FiLastProgressNs = 0;
    Log(QStringLiteral("Searching %1 addresses by unicast at %2 per second")
            .arg(FSummary.iTotal)
            .arg(FiRate),
        false);
    FTimer->start();
    Slice();
    return true;
}

void TUnicastSweep::Stop()
{
    if (FbRunning)
        Finish(true);
}

void TUnicastSweep::Slice()
{
    if (!FbRunning || FTimer == nullptr || !FTimer->isActive())
        return;
    if (FTrx == nullptr || !FTrx->GetIsActive()) {
        Finish(true);
        return;
    }
    const qint64 now = FClock.nsecsElapsed();
    FdBudget += double(FiRate) * double(now - FiLastSliceNs) / 1e9;
    FdBudget = std::min(FdBudget, std::max(1.0, FiRate * CMaxOwedSeconds));
    FiLastSliceNs = now;
    const auto &intervals = FTargets.Intervals();
    int sentNow = 0;
    while (FdBudget >= 1 && FiInterval < intervals.size()) {
        const TAddressInterval &interval = intervals[FiInterval];
        SendOne(interval.First + quint32(FiOffset));
        ++FiDone;
        FdBudget -= 1;
        if (++FiOffset >= interval.Size()) {
            ++FiInterval;
            FiOffset = 0;
        }
        // The clock is read now and then only: it costs about as much as a send.
        if ((++sentNow & 31) == 0 && FClock.nsecsElapsed() - now > CMaxSliceNs)
            break;
    }
    const bool allSent = FiInterval >= intervals.size();
    const qint64 after = FClock.nsecsElapsed();
    if (sentNow > 0 && (allSent || after - FiLastProgressNs >= CProgressEveryNs)) {
        FiLastProgressNs = after;
        Q_EMIT progress(FiDone, FSummary.iTotal);
    }
    if (allSent && FbRunning)
        AllSent();
}

void TUnicastSweep::SendOne(quint32 AAddress)
{
    TUdpSvr *svr = FTrx->UdpSvr();
    const QString text = TAddressTargets::AddressText(AAddress);
    // Our own address holds the search port itself: no module can answer there. A local
    // network's broadcast address would make every module of that network answer, also those
    // outside the range asked for.
    if (FLocalBroadcasts.contains(AAddress) || svr->IndexOfBindingIp(text) >= 0) {
        ++FSummary.iSkipped;
        return;
    }
    QString why;
    const quint32 source = FRoute->SourceTowards(AAddress, why);
    int index = -1;
    if (source != 0) {
        const auto known = FBindingOfSource.constFind(source);
        if (known != FBindingOfSource.cend()) {
            index = known.value();
        } else {
            index = svr->IndexOfBindingIp(TAddressTargets::AddressText(source));
            FBindingOfSource.insert(source, index);
        }
        if (index < 0)
            why = QStringLiteral("the route to %1 leaves from %2, which is not searched from")
                      .arg(text, TAddressTargets::AddressText(source));
    }
    if (index < 0) {
        ++FSummary.iNoRoute;
        FsLastNoRoute = why;
        return;
    }
    if (svr->SendQuiet(index, AAddress, FTrx->iSearchPort(), FWord))
        ++FSummary.iSent;
    else
        ++FSummary.iFailed;
}

void TUnicastSweep::AllSent()
{
    FTimer->stop();
    FRoute.reset();
    FLingerTimer->start(FLinger);
}

void TUnicastSweep::Finish(bool AbStopped)
{
    FTimer->stop();
    FLingerTimer->stop();
    FRoute.reset();
    FbRunning = false;
    FSummary.bStopped = AbStopped;
    if (FTrx != nullptr) {
        FSummary.iAnswered = int(FTrx->RegisteredCount() - FiRegisteredAtStart);
        FSummary.iHeard = std::max(FTrx->Devices().HeardInRoundCount(), FSummary.iAnswered);
    }
    // Modules listed before the sweep answer too: they count, or "0 found" hides them.
    QString text = GetResStr(AbStopped ? resSweepStopped : resSweepDone)
                       .arg(FSummary.iSent)
                       .arg(FSummary.iTotal)
                       .arg(FSummary.iHeard)
                       .arg(FSummary.iAnswered);
    if (FSummary.iNoRoute > 0)
        text += GetResStr(resSweepNoRoute).arg(FSummary.iNoRoute).arg(FsLastNoRoute);
    if (FSummary.iFailed > 0)
        text += GetResStr(resSweepRefused).arg(FSummary.iFailed);
    Log(text, FSummary.iNoRoute > 0 || FSummary.iFailed > 0);
    // A stopped sweep did not ask everyone: not hearing a module then tells nothing.
    if (FTrx != nullptr && !AbStopped)
        FTrx->EndSearchRound();
    Q_EMIT finished(FSummary);
}

void TUnicastSweep::Log(const QString &AsMsg, bool AbWarn)
{
    TRichEditCtrl *log = FTrx != nullptr ? FTrx->UdpSvr()->LogCtrl() : nullptr;
    if (log == nullptr || (FbQuiet && !AbWarn))
        return;
    if (AbWarn)
        log->AddWarn(AsMsg);
    else
        log->AddHint(AsMsg);
}
