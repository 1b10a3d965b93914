/*
 * Builds a UDP broadcast by hand, with its Ethernet, IPv4 and UDP headers, and sends it through a
 * Linux packet socket. open() has to succeed first: it finds the interface that holds the given
 * address and keeps the socket, hardware address and interface index that send() then uses for
 * each frame. The socket stays open until the destructor closes it.
 */
#include "SimRawBroadcast.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 ipChecksum(const unsigned char *header, int length)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum += quint32(header[i] << 8 | header[i + 1]);
    // Carries above 16 bits are added back in until none is left: 0x28657 becomes 0x8657 + 2 =
    // 0x8659, and the returned complement is 0x79A6.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

QString interfaceOf(const QHostAddress &address)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QString name;
    for (ifaddrs *ifa = list; ifa && name.isEmpty(); ifa = ifa->ifa_next) {
        // An entry can come without an address, and only AF_INET ones may be read as sockaddr_in
        // below.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
        // sin_addr is in network byte order, toIPv4Address() in host order.
        if (ntohl(sin->sin_addr.s_addr) == address.toIPv4Address())
            name = QString::fromLocal8Bit(ifa->ifa_name);
    }
    freeifaddrs(list);
    return name;
}

} // namespace

SimRawBroadcast::~SimRawBroadcast()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool SimRawBroadcast::open(const QHostAddress &address, QString *error)
{
    FInterface = interfaceOf(address);
    if (FInterface.isEmpty()) {
        *error = QStringLiteral("no interface holds %1").arg(address.toString());
        return false;
    }
    FFd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0); // 0: sends only, hears nothing
    if (FFd < 0) {
        *error = QStringLiteral("packet socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ifreq req{};
    // req starts zeroed, so copying at most IFNAMSIZ - 1 bytes keeps the name terminated.
    std::strncpy(req.ifr_name, FInterface.toLocal8Bit().constData(), IFNAMSIZ - 1);
    if (::ioctl(FFd, SIOCGIFHWADDR, &req) != 0) {
        *error = QStringLiteral("%1: %2").arg(FInterface, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    FHwAddr = QByteArray(req.ifr_hwaddr.sa_data, 6);
    FIfIndex = int(if_nametoindex(req.ifr_name));
    return true;
}

bool SimRawBroadcast::send(const QByteArray &payload, quint16 srcPort, quint16 dstPort,
                           QString *error)
{
    QByteArray frame(14 + 20 + 8, '\0');
    auto *f = reinterpret_cast<unsigned char *>(frame.data());
    std::memset(f, 0xFF, 6);
    std::memcpy(f + 6, FHwAddr.constData(), 6);
    f[12] = 0x08; // IPv4
    unsigned char *ip = f + 14;
    const int ipLength = 20 + 8 + int(payload.size());
    ip[0] = 0x45;
    // Lengths go high byte first: a 300-byte payload gives 328, stored as 0x01 0x48, and a UDP
    // length of 308.
    ip[2] = quint8(ipLength >> 8);
    ip[3] = quint8(ipLength);
    ip[8] = 64; // TTL
    ip[9] = IPPROTO_UDP;
    std::memset(ip + 16, 0xFF, 4); // source 0.0.0.0, destination 255.255.255.255
    // Summed once the other header fields are set and while bytes 10 and 11 are still zero,
    // because the sum runs over them too.
    const quint16 sum = ipChecksum(ip, 20);
    ip[10] = quint8(sum >> 8);
    ip[11] = quint8(sum);
    unsigned char *udp = ip + 20;
    udp[0] = quint8(srcPort >> 8);
    udp[1] = quint8(srcPort);
    udp[2] = quint8(dstPort >> 8);
    udp[3] = quint8(dstPort);
    udp[4] = quint8((8 + payload.size()) >> 8);
    udp[5] = quint8(8 + payload.size());
    // UDP checksum 0: none, allowed over IPv4.
    frame += payload;

    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    // The socket is not bound to an interface, so each send names it by index.
    to.sll_ifindex = FIfIndex;
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    if (::sendto(FFd, frame.constData(), size_t(frame.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to) != frame.size()) {
        *error = QStringLiteral("frame on %1: %2")
                     .arg(FInterface, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}
