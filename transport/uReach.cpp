/*
 * Judges from the PC's interfaces and routing table whether a module can get to a local IPv4
 * address, and words the reason when it cannot; an empty text means no objection.
 * WhyServerUnreachable tries the subnets first and asks for the route only when they do not settle
 * it, while WhyNotOnSegment goes by the subnet alone. Route questions end in TRouteProbe, which
 * connects a datagram socket and reads back the local address the kernel chose. Interfaces are
 * read anew on each call, so a changed network shows at once.
 */
#include "transport/uReach.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The local address the kernel sends from to reach AAddress; null when there is no route.
QHostAddress SourceTowards(const QHostAddress &AAddress, QString &AsError)
{
    TRouteProbe probe;
    const quint32 source = probe.SourceTowards(AAddress.toIPv4Address(), AsError);
    // QHostAddress(0) would be a valid wildcard address for which isNull() is false, so 0 is
    // mapped to a null one.
    return source == 0 ? QHostAddress() : QHostAddress(source);
}

} // namespace

// A failed socket stays as -1 and is reported when a question is asked; SOCK_CLOEXEC keeps the
// descriptor out of programs started by this one.
TRouteProbe::TRouteProbe() : FiFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

TRouteProbe::~TRouteProbe()
{
    if (FiFd >= 0)
        ::close(FiFd);
}

quint32 TRouteProbe::SourceTowards(quint32 ADestination, QString &AsError)
{
    if (FiFd < 0) {
        AsError = QStringLiteral("no socket to ask the routing table");
        return 0;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9); // any port: nothing is sent
    to.sin_addr.s_addr = htonl(ADestination);
    if (::connect(FiFd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        AsError = QStringLiteral("no route to %1").arg(QHostAddress(ADestination).toString());
        return 0;
    }
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(FiFd, reinterpret_cast<sockaddr *>(&local), &size) != 0) {
        AsError = QStringLiteral("no local address towards %1")
                      .arg(QHostAddress(ADestination).toString());
        return 0;
    }
    return ntohl(local.sin_addr.s_addr);
}

QString WhyServerUnreachable(const QString &AsServerIp, const QString &AsModuleIp)
{
    const QHostAddress server(AsServerIp);
    const QHostAddress module(AsModuleIp);
    if (module.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("the module's address \"%1\" is no IPv4 address").arg(AsModuleIp);
    // A server can listen on the wildcard address, but a module needs a concrete one to connect
    // to.
    if (server.protocol() != QAbstractSocket::IPv4Protocol || server == QHostAddress::AnyIPv4 ||
        server.isBroadcast())
        return QStringLiteral("the server's address \"%1\" is no address a module can connect to")
            .arg(AsServerIp);
    bool local = false;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip() != server)
                continue;
            // Remembered before the subnet test, so that a local address in another subnet goes on
            // to the route check.
            local = true;
            // A negative prefix length means the netmask is unknown; the route then decides.
            if (entry.prefixLength() >= 0 && module.isInSubnet(entry.ip(), entry.prefixLength()))
                return QString();
        }
    if (!local)
        return QStringLiteral("%1 is not an address of this computer").arg(AsServerIp);
    QString error;
    const QHostAddress source = SourceTowards(module, error);
    if (source.isNull())
        return error;
    // A module behind a router passes here if the PC's datagrams to it leave from the server's
    // address.
    if (source == server)
        return QString();
    return QStringLiteral("%1 is outside %2's subnet and the route to it leaves from %3")
        .arg(AsServerIp, AsModuleIp, source.toString());
}

QString WhyNotOnSegment(const QString &AsLocalIp, const QString &AsModuleIp)
{
    const QHostAddress local(AsLocalIp);
    const QHostAddress module(AsModuleIp);
    if (local.protocol() != QAbstractSocket::IPv4Protocol ||
        module.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip() != local || entry.prefixLength() < 0)
                continue;
            // The first entry with this address and a known prefix decides; later ones are not
            // looked at.
            if (module.isInSubnet(local, entry.prefixLength()))
                return QString();
            // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. Prefix
            // 24 shifts by 8, giving 0xFFFFFF00, so the message names the network with its last
            // byte 0.
            const quint32 mask =
                entry.prefixLength() == 0 ? 0u : ~0u << (32 - entry.prefixLength());
            return QStringLiteral("the module %1 is in another network than %2/%3 (behind a "
                                  "router): the Ethernet upgrade's BOOTP and TFTP work only on "
                                  "the PC's own segment; upgrade it from a PC on its network")
                .arg(AsModuleIp, QHostAddress(local.toIPv4Address() & mask).toString())
                .arg(entry.prefixLength());
        }
    return QString();
}

QString LocalAddressTowards(const QString &AsIp)
{
    const QHostAddress address(AsIp);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    // Needed for the call only: the caller gets an empty text without the reason.
    QString error;
    const QHostAddress source = SourceTowards(address, error);
    return source.isNull() ? QString() : source.toString();
}
