/*
 * Receives and sends UDP datagrams together with their interface and local address, carried in
 * IP_PKTINFO control messages. Open creates and binds a non-blocking socket, whose notifier calls
 * Drain from the event loop; Drain passes each complete datagram to the FOnRead handler. SendTo
 * works on the same descriptor, so replies leave from the port Open bound. Addresses are in host
 * byte order at this class's interface and are converted at the system calls.
 */
#include "fwup/uPktInfoSocket.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TPktInfoSocket::TPktInfoSocket(QObject *AParent) : QObject(AParent) {}

TPktInfoSocket::~TPktInfoSocket()
{
    Close();
}

bool TPktInfoSocket::Open(quint16 AiPort, int *AErrno, QString *AError)
{
    Close();
    // Saves errno before any other call can change it, then closes the descriptor if there is one;
    // -1 means none was created.
    const auto fail = [&](int AFd) {
        const int err = errno;
        if (AErrno)
            *AErrno = err;
        if (AError)
            *AError = QString::fromLocal8Bit(std::strerror(err));
        if (AFd >= 0)
            ::close(AFd);
        return false;
    };
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(-1);
    const int one = 1;
    // Without SO_BROADCAST the system refuses sends to a broadcast address; IP_PKTINFO makes it
    // attach the arrival details to each datagram.
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0)
        return fail(fd);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(AiPort);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0)
        return fail(fd);
    // Stored only once binding has succeeded, so a failed Open leaves the socket closed.
    FiFd = fd;
    FiPort = AiPort;
    FBuffer.resize(CMaxDatagram);
    FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    return true;
}

void TPktInfoSocket::Close()
{
    // The notifier goes before the descriptor is closed, so it never watches a number the system
    // may already have reused.
    delete FNotifier;
    FNotifier = nullptr;
    if (FiFd >= 0)
        ::close(FiFd);
    FiFd = -1;
}

void TPktInfoSocket::Drain()
{
    // FiFd is tested on each round because the read handler may close the socket.
    for (int i = 0; i < CMaxDrainBatch && FiFd >= 0; ++i) {
        sockaddr_in peer{};
        iovec iov{FBuffer.data(), size_t(FBuffer.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        // Built afresh for each datagram, since recvmsg overwrites the name length, control length
        // and flags.
        msghdr msg{};
        msg.msg_name = &peer;
        msg.msg_namelen = sizeof peer;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(FiFd, &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN, or an ICMP error queued for the socket: nothing to hand on
        }
        TPktInfoDatagram dgram;
        // A copy, because the next round reuses FBuffer. A length of 0 is a valid empty datagram
        // and is handed on too.
        dgram.Data = QByteArray(FBuffer.constData(), int(n));
        dgram.PeerIp = ntohl(peer.sin_addr.s_addr);
        dgram.PeerPort = ntohs(peer.sin_port);
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO)
                continue;
            in_pktinfo info;
            // Copied out because CMSG_DATA is not guaranteed to be aligned for the structure.
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            dgram.IfIndex = info.ipi_ifindex;
            dgram.DestIp = ntohl(info.ipi_addr.s_addr);
            dgram.SpecDst = ntohl(info.ipi_spec_dst.s_addr);
        }
        // A truncated datagram is dropped rather than handed on incomplete.
        if ((msg.msg_flags & MSG_TRUNC) == 0 && FOnRead)
            FOnRead(dgram);
    }
    // More may be waiting: the notifier fires again for what is left.
}

bool TPktInfoSocket::SendTo(const QByteArray &ABytes, quint32 ADestIp, quint16 ADestPort,
                            int AiIfIndex, quint32 ASrcIp, QString *AError)
{
    if (FiFd < 0) {
        if (AError)
            *AError = QStringLiteral("socket closed");
        return false;
    }
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(ADestPort);
    dest.sin_addr.s_addr = htonl(ADestIp);
    // The cast is needed because iovec has no const form; sendmsg only reads the bytes.
    iovec iov{const_cast<char *>(ABytes.constData()), size_t(ABytes.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &dest;
    msg.msg_namelen = sizeof dest;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // With neither choice given, no control message is attached. With one given, the other field
    // stays 0 and the system chooses it.
    if (AiIfIndex > 0 || ASrcIp != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        // CMSG_LEN excludes the trailing padding that CMSG_SPACE counts in the buffer size.
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = AiIfIndex;
        info.ipi_spec_dst.s_addr = htonl(ASrcIp);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    ssize_t sent;
    do
        sent = ::sendmsg(FiFd, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent == ABytes.size())
        return true;
    if (AError)
        *AError = sent < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                           : QStringLiteral("datagram cut short");
    return false;
}

std::vector<int> InterfaceIndexesOf(const QStringList &AIps)
{
    // Starts as all zeros, so a failed getifaddrs gives the same result as addresses not found.
    std::vector<int> indexes(size_t(AIps.size()), 0);
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return indexes;
    for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
        // Compared as text, so AIps must use the plain dotted form that QHostAddress produces.
        const int at = int(AIps.indexOf(QHostAddress(ntohl(sin->sin_addr.s_addr)).toString()));
        if (at >= 0 && indexes[size_t(at)] == 0)
            indexes[size_t(at)] = int(if_nametoindex(ifa->ifa_name));
    }
    freeifaddrs(list);
    return indexes;
}
