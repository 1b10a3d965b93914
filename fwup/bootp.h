#pragma once
// The BOOTP message (300 bytes with a 64-byte vendor area) and the upgrade-mode datagram.
// Pure functions: no sockets, no state, safe on any bytes a peer may send.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// Multi-byte fields hold the bytes as they stand on the wire (network byte order).
struct TBootpPacket
{
    quint8 ucOp;
    quint8 ucHType;
    quint8 ucHLen;
    quint8 ucHops;
    quint32 ulXID;
    quint16 usSecs;
    quint16 usFlags;
    quint32 ulCIAddr;
    quint32 ulYIAddr;
    quint32 ulSIAddr;
    quint32 ulGIAddr;
    quint8 pucCHAddr[16];
    char pcSName[64]; // its first 4 bytes carry the module's firmware tag
    char pcFile[128];
    quint8 bootpb1;
    quint8 bootpb2;
    quint8 bootpb3;
    quint8 bootpb4;
    quint8 bootpb5;
    quint8 bootpb6;
    quint32 NiAddr;
    quint8 PxeUseSet[54];

    // The whole record as bytes.
    quint8 *ArrByte() { return reinterpret_cast<quint8 *>(this); }
    const quint8 *ArrByte() const { return reinterpret_cast<const quint8 *>(this); }
};
#pragma pack(pop)

constexpr int CBootpPacketSize = 300;
static_assert(sizeof(TBootpPacket) == CBootpPacketSize, "the record must match the wire layout");
static_assert(offsetof(TBootpPacket, pcSName) == 44 && offsetof(TBootpPacket, NiAddr) == 242,
              "field offsets as on the wire");

constexpr quint8 CBootpRequest = 1;
constexpr quint8 CBootpReply = 2;
constexpr int CUpModeDatagramSize = 30;
constexpr int CFwTagSize = 4;

// Copies a datagram into APkt when it is a plain BOOTP request: exactly 300 bytes, op 1,
// Ethernet hardware type with 6-byte addresses, no hops and no flags (a request asking for a
// broadcast reply is not ours). False for anything else; APkt is then unspecified.
bool ParseBootpRequest(const QByteArray &ADatagram, TBootpPacket &APkt);

// The reply to ARequest: op 2, client and "your" address ADevIp, server address ASvrIp (host
// byte order here, network byte order on the wire); every other byte as in the request.
QByteArray BuildBootpReply(const TBootpPacket &ARequest, quint32 ADevIp, quint32 ASvrIp);

// The client's MAC (first 6 bytes of pucCHAddr) as 12 upper-case hexadecimal digits.
QString BootpMacStr(const TBootpPacket &APkt);
// The firmware tag the module sent (first 4 bytes of pcSName).
QByteArray BootpFwTag(const TBootpPacket &APkt);

// Six bytes 0xAA, then the 6-byte MAC four times. Empty unless AMac has 6 bytes.
QByteArray BuildUpModeDatagram(const QByteArray &AMac);
