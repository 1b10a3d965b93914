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
    Trx.CreatLogCtrl(&Sink);
    Sink.setTap([this](const TLogEntry &AEntry) {
        FLines.push_back({AEntry.LineType, AEntry.Head, AEntry.Msg});
    });
    Trx.SetTrxParam(TrUdpTrxParam{QStringLiteral("VANTA-FIND"), AiPort, AiPort});
    Trx.RegisterOnRcvQuery([this](TDevice *ADev, TQueryOrder *AOrder) {
        Events.push_back({ADev, AOrder, AOrder->OrderStatus(), AOrder->Params().sParamsQueried()});
    });
    Trx.RegisterOnRcvSave([this](TDevice *ADev, TSaveOrder *AOrder) {
        Events.push_back({ADev, AOrder, AOrder->OrderStatus(), QString()});
    });
    Trx.RegisterOnRcvStr([this](TDevice *, const QString &AsStr) { RawTexts.push_back(AsStr); });
}

const std::vector<TLogLine> &TUdpRig::Log()
{
    Sink.Flush();
    return FLines;
}

int TUdpRig::CountLines(TeLineType AType, const QString &AsMsg, const QString &AsHead)
{
    int n = 0;
    for (const TLogLine &line : Log())
        n += line.Type == AType && line.Msg.contains(AsMsg) && line.Head.contains(AsHead) ? 1 : 0;
    return n;
}

QString TUdpRig::LogText()
{
    QString text;
    for (const TLogLine &line : Log())
        text += line.Head + QLatin1Char(' ') + line.Msg + QLatin1Char('\n');
    return text;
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
