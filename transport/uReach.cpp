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
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        AsError = QStringLiteral("no socket to ask the routing table");
        return QHostAddress();
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9); // any port: a datagram socket's connect sends nothing
    to.sin_addr.s_addr = htonl(AAddress.toIPv4Address());
    QHostAddress source;
    // A datagram socket's connect only looks up the route.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) == 0)
            source = QHostAddress(ntohl(local.sin_addr.s_addr));
    } else {
        AsError = QStringLiteral("no route to %1").arg(AAddress.toString());
    }
    ::close(fd);
    return source;
}

} // namespace

QString WhyServerUnreachable(const QString &AsServerIp, const QString &AsModuleIp)
{
    const QHostAddress server(AsServerIp);
    const QHostAddress module(AsModuleIp);
    if (module.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("the module's address \"%1\" is no IPv4 address").arg(AsModuleIp);
    if (server.protocol() != QAbstractSocket::IPv4Protocol || server == QHostAddress::AnyIPv4 ||
        server.isBroadcast())
        return QStringLiteral("the server's address \"%1\" is no address a module can connect to")
            .arg(AsServerIp);
    bool local = false;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip() != server)
                continue;
            local = true;
            if (entry.prefixLength() >= 0 && module.isInSubnet(entry.ip(), entry.prefixLength()))
                return QString();
        }
    if (!local)
        return QStringLiteral("%1 is not an address of this computer").arg(AsServerIp);
    QString error;
    const QHostAddress source = SourceTowards(module, error);
    if (source.isNull())
        return error;
    if (source == server)
        return QString();
    return QStringLiteral("%1 is outside %2's subnet and the route to it leaves from %3")
        .arg(AsServerIp, AsModuleIp, source.toString());
}
