#pragma once
// A network transceiver on loopback only, with its log captured line by line and its events
// recorded: what the end-to-end tests and the namespace probe drive.

#include "model/uOrder.h"
#include "tests/support/LogProbe.h"
#include "transport/uUdpTrx.h"

#include <QString>
#include <vector>

struct TOrderEvent
{
    TDevice *Dev;
    TOrder *Order;
    TOrderStatus Status;
    QString Values; // queried values of a query order at the time of the event
};

class TUdpRig
{
public:
    // AAddresses empty: the machine's own list (GetLocalIpList).
    TUdpRig(quint16 AiPort, quint32 AiIntervalMs, int AiReSendNum,
            const QStringList &AAddresses = {QStringLiteral("127.0.0.1")});

    LogProbe Probe;
    TUdpTrx Trx;
    std::vector<TOrderEvent> Events;
    std::vector<QString> RawTexts;

    const std::vector<TLogEntry> &Log() { return Probe.all(); }
    // Lines of that kind whose message contains AsMsg and whose head contains AsHead.
    int CountLines(TeLineType AType, const QString &AsMsg, const QString &AsHead = {})
    {
        return Probe.count(AType, AsMsg, AsHead);
    }
    // All lines as text, for failure messages.
    QString LogText() { return Probe.text(); }

    TDevice *DeviceAt(const QString &AsPeerIp);
    TQueryOrder *QueueQuery(TDevice *ADev, const QString &AsWord, int AiParams);
};
