#pragma once
// A module in its upgrade state has no address yet: its BOOTP request leaves from 0.0.0.0.
// A UDP socket cannot send from 0.0.0.0 once the interface has an address, so the request is
// written as a whole Ethernet frame on the interface (needs CAP_NET_RAW, i.e. root).

#include <QByteArray>
#include <QHostAddress>
#include <QString>

class SimRawBroadcast
{
public:
    SimRawBroadcast() = default;
    ~SimRawBroadcast();
    SimRawBroadcast(const SimRawBroadcast &) = delete;
    SimRawBroadcast &operator=(const SimRawBroadcast &) = delete;

    // Opens a packet socket on the interface that holds address. False with the reason.
    bool open(const QHostAddress &address, QString *error);
    // One UDP datagram 0.0.0.0:srcPort -> 255.255.255.255:dstPort in a broadcast frame.
    bool send(const QByteArray &payload, quint16 srcPort, quint16 dstPort, QString *error);
    QString interfaceName() const { return FInterface; }

private:
    int FFd = -1;
    int FIfIndex = 0;
    QByteArray FHwAddr;
    QString FInterface;
};
