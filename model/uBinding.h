#pragma once
// What the registry and the parsers need to know of the UDP server's socket binding on which a
// datagram arrived: the local end, the sender, and the binding's position in the server's list.

#include <QString>

struct TUdpBinding
{
    QString IP;           // local address of the binding
    quint16 Port = 0;     // local port of the binding
    QString PeerIP;       // sender of the datagram being handled
    quint16 PeerPort = 0; // its port
    int Index = -1;       // position among the server's bindings
};
