#pragma once
// Whether a module can reach a server of ours: the module is told to connect to the server's
// address, so that address must be a real local one, and the module must be in that address's
// subnet or the route to the module must leave from it (then the module's way back is the
// same one).

#include <QString>

// Empty when a module at AsModuleIp can reach a server listening on AsServerIp; else why not,
// in a few words.
QString WhyServerUnreachable(const QString &AsServerIp, const QString &AsModuleIp);

// The local address a datagram to AsIp leaves from (the routing table's choice): where a server
// of ours is reached from that module. Empty when there is no route.
QString LocalAddressTowards(const QString &AsIp);

// Empty when a module at AsModuleIp is on the segment of the local address AsLocalIp (inside
// that address's subnet), which broadcasts from the module reach (the Ethernet upgrade's BOOTP
// request); else why not, in a few words. Also empty when AsLocalIp is no local address (then
// nothing can be told).
QString WhyNotOnSegment(const QString &AsLocalIp, const QString &AsModuleIp);

// Asks the routing table which local address a datagram to a destination leaves from, without
// sending anything (a datagram socket's connect only looks up the route). One socket for many
// questions: a sweep asks once per address.
class TRouteProbe
{
public:
    TRouteProbe();
    ~TRouteProbe();
    TRouteProbe(const TRouteProbe &) = delete;
    TRouteProbe &operator=(const TRouteProbe &) = delete;

    // The source address towards ADestination (host byte order); 0 when there is no route,
    // with the reason in AsError.
    quint32 SourceTowards(quint32 ADestination, QString &AsError);

private:
    int FiFd = -1;
};
