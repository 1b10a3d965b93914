/*
 * Holds at most one current transceiver and swaps it through Retire, which both Create and Release
 * call. Retire detaches, silences and closes the old one, then tries Reap at once; while a wait is
 * running, the object stays in FRetired and the timer retries until Reap can delete it.
 */
#include "window/uTransportHost.h"

#include "base/uDelay.h"
#include "base/uGlobals.h"
#include "transport/uUartTrx.h"
#include "transport/uUdpTrx.h"

#include <QTimer>

namespace {
constexpr std::chrono::milliseconds CReapInterval{50};
}

TTransportHost::TTransportHost(QObject *AParent) : QObject(AParent), FReaper(new QTimer(this))
{
    FReaper->setInterval(CReapInterval);
    connect(FReaper, &QTimer::timeout, this, &TTransportHost::Reap);
}

TTransportHost::~TTransportHost()
{
    // The window is going: nothing of ours can be waiting any more.
    Retire();
    // Deleting a child also takes it off this object's child list, so the QObject destructor does
    // not delete it again.
    for (TTrx *trx : FRetired)
        delete trx;
    FRetired.clear();
}

ISend *TTransportHost::Current() const
{
    return FTrx;
}

TUdpTrx *TTransportHost::Udp() const
{
    return qobject_cast<TUdpTrx *>(FTrx);
}

TUartTrx *TTransportHost::Uart() const
{
    return qobject_cast<TUartTrx *>(FTrx);
}

void TTransportHost::Create(bool AbNetwork)
{
    Retire();
    FbNetwork = AbNetwork;
    TTrxSettings settings;
    settings.bDebugMode = GDebugMode;
    settings.bShowStream = GShowStream;
    if (AbNetwork) {
        auto *udp = new TUdpTrx(this, settings);
        if (!FBindAddresses.isEmpty()) {
            // The lambda keeps its own copy, so addresses set later count only from the next
            // Create.
            const QStringList list = FBindAddresses;
            udp->UdpSvr()->setAddressSource([list](QStringList &AList) {
                AList = list;
                return int(AList.size());
            });
        }
        FTrx = udp;
    } else {
        FTrx = new TUartTrx(this, settings);
    }
}

void TTransportHost::Release()
{
    Retire();
}

void TTransportHost::Retire()
{
    if (FTrx == nullptr)
        return;
    TTrx *old = std::exchange(FTrx, nullptr);
    // Handlers go before the close, so that closing calls none of them.
    old->RegisterOnNewDev(nullptr);
    old->RegisterOnRcvQuery(nullptr);
    old->RegisterOnRcvSave(nullptr);
    old->RegisterOnRcvStr(nullptr);
    old->RegisterOnQueueDrained(nullptr);
    old->RegisterOnActiveChanged(nullptr);
    if (old->GetIsActive())
        old->SetIsActive(false);
    old->SendTimer()->stop();
    FRetired.push_back(old);
    Reap();
    if (!FRetired.empty())
        FReaper->start();
}

void TTransportHost::Reap()
{
    // The timer keeps running here: with a wait of 120 ms, the ticks at 50 and 100 ms return and
    // the one at 150 ms deletes.
    if (DelayMsDepth() > 0)
        return;
    std::vector<TTrx *> retired = std::exchange(FRetired, {});
    for (TTrx *trx : retired)
        delete trx;
    FReaper->stop();
}
