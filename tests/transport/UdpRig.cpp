/*
 * Wires a UDP transceiver to a log probe and to vectors that record its callbacks in the order
 * they fire. An event copies the order's status and, for a query, its values at that moment,
 * because the order it points to can change later. Tests queue work through the rig and then
 * compare these records.
 */
#include "UdpRig.h"

TUdpRig::TUdpRig(quint16 AiPort, quint32 AiIntervalMs, int AiReSendNum,
                 const QStringList &AAddresses)
{
    if (!AAddresses.isEmpty())
        Trx.UdpSvr()->setAddressSource([AAddresses](QStringList &AList) {
            AList = AAddresses;
            return int(AList.size());
        });
    Trx.SetQueueParams(AiIntervalMs, AiReSendNum);
    // Probe is declared before Trx, so the sink is destroyed after the transceiver that writes to
    // it.
    Trx.CreatLogCtrl(&Probe.sink);
    Trx.SetTrxParam(TrUdpTrxParam{QStringLiteral("VANTA-FIND"), AiPort, AiPort});
    Trx.RegisterOnRcvQuery([this](TDevice *ADev, TQueryOrder *AOrder) {
        Events.push_back({ADev, AOrder, AOrder->OrderStatus(), AOrder->Params().sParamsQueried()});
    });
    Trx.RegisterOnRcvSave([this](TDevice *ADev, TSaveOrder *AOrder) {
        Events.push_back({ADev, AOrder, AOrder->OrderStatus(), QString()});
    });
    Trx.RegisterOnRcvStr([this](TDevice *, const QString &AsStr) { RawTexts.push_back(AsStr); });
}

TDevice *TUdpRig::DeviceAt(const QString &AsPeerIp)
{
    for (int i = 0; i < Trx.Devices().Count(); ++i)
        if (Trx.Devices().GetItem(i)->BindPeerIP() == AsPeerIp)
            return Trx.Devices().GetItem(i);
    return nullptr;
}

TQueryOrder *TUdpRig::QueueQuery(TDevice *ADev, const QString &AsWord, int AiParams)
{
    TQueryOrder *order = ADev->Orders().AddQuery(AsWord);
    for (int i = 0; i < AiParams; ++i)
        order->Params().Add();
    Trx.Enqueue(ADev, order);
    return order;
}
