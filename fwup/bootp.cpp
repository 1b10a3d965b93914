/*
 * Moves BOOTP data between raw datagrams and the packed TBootpPacket, and builds the bytes to
 * send. A reply starts from a request, so ParseBootpRequest must have returned true before its
 * record is used elsewhere.
 */
#include "fwup/bootp.h"

#include "base/uPublic.h"

#include <QtEndian>
#include <cstring>

bool ParseBootpRequest(const QByteArray &ADatagram, TBootpPacket &APkt)
{
    // The copy below takes 300 bytes whatever arrived, so a shorter datagram must stop here.
    if (ADatagram.size() != CBootpPacketSize)
        return false;
    std::memcpy(APkt.ArrByte(), ADatagram.constData(), CBootpPacketSize);
    return APkt.ucOp == CBootpRequest && APkt.ucHType == 1 && APkt.ucHLen == 6 &&
           APkt.ucHops == 0 && APkt.usFlags == 0;
}

QByteArray BuildBootpReply(const TBootpPacket &ARequest, quint32 ADevIp, quint32 ASvrIp)
{
    // Copying first keeps ulXID, by which a BOOTP client matches the reply to its request.
    TBootpPacket reply = ARequest;
    reply.ucOp = CBootpReply;
    reply.ulCIAddr = qToBigEndian(ADevIp);
    reply.ulYIAddr = qToBigEndian(ADevIp);
    reply.ulSIAddr = qToBigEndian(ASvrIp);
    return QByteArray(reinterpret_cast<const char *>(reply.ArrByte()), CBootpPacketSize);
}

QString BootpMacStr(const TBootpPacket &APkt)
{
    return BufToHexStr(reinterpret_cast<const char *>(APkt.pucCHAddr), 6, QString());
}

QByteArray BootpFwTag(const TBootpPacket &APkt)
{
    return QByteArray(APkt.pcSName, CFwTagSize);
}

QByteArray BuildUpModeDatagram(const QByteArray &AMac)
{
    if (AMac.size() != 6)
        return {};
    // 6 + 4 * 6 gives the 30 bytes of CUpModeDatagramSize.
    QByteArray datagram(6, char(0xAA));
    for (int i = 0; i < 4; ++i)
        datagram += AMac;
    return datagram;
}
