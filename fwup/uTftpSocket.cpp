/*
 * Wraps non-blocking UDP sockets, an eventfd and poll for a loop that exchanges datagrams. An
 * address becomes a TTftpEndpoint, whose family decides which kind of socket Open makes; Receive
 * then fills in the sender's endpoint, which can be passed back to Send or SendMany. SendMany
 * tries segmented sends for equal datagrams and finishes what is left with sendmmsg. A full send
 * buffer counts as success in the send methods, since a lost datagram is resent later. TTftpWakeup
 * supplies a descriptor that can be rung to end a wait.
 */
#include "fwup/uTftpSocket.h"

#include <QNetworkInterface>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

TTftpEndpoint TTftpEndpoint::From(const QHostAddress &AHost, quint16 APort)
{
    TTftpEndpoint e;
    // Plain IPv4, the dual-stack "any" and IPv4-mapped addresses all speak IPv4 here.
    bool mapped = false;
    const quint32 ip4 = AHost.toIPv4Address(&mapped);
    const bool v4 = AHost.protocol() == QAbstractSocket::IPv4Protocol ||
                    AHost == QHostAddress(QHostAddress::Any) ||
                    (mapped && AHost != QHostAddress(QHostAddress::AnyIPv6));
    if (v4) {
        auto *sin = reinterpret_cast<sockaddr_in *>(&e.Addr);
        sin->sin_family = AF_INET;
        sin->sin_port = htons(APort);
        sin->sin_addr.s_addr = htonl(ip4);
        e.Len = sizeof(sockaddr_in);
    } else {
        auto *sin6 = reinterpret_cast<sockaddr_in6 *>(&e.Addr);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_port = htons(APort);
        const Q_IPV6ADDR ip6 = AHost.toIPv6Address();
        std::memcpy(&sin6->sin6_addr, ip6.c, 16);
        sin6->sin6_scope_id = AHost.scopeId().toUInt();
        e.Len = sizeof(sockaddr_in6);
    }
    return e;
}

QHostAddress TTftpEndpoint::Host() const
{
    return QHostAddress(reinterpret_cast<const sockaddr *>(&Addr));
}

quint16 TTftpEndpoint::Port() const
{
    if (Addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&Addr)->sin_port);
    if (Addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&Addr)->sin6_port);
    return 0;
}

bool TTftpEndpoint::operator==(const TTftpEndpoint &AOther) const
{
    if (Addr.ss_family != AOther.Addr.ss_family)
        return false;
    if (Addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&Addr);
        const auto *b = reinterpret_cast<const sockaddr_in *>(&AOther.Addr);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(&Addr);
    const auto *b = reinterpret_cast<const sockaddr_in6 *>(&AOther.Addr);
    return a->sin6_port == b->sin6_port &&
           std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof(a->sin6_addr)) == 0;
}

TTftpSocket::~TTftpSocket()
{
    Close();
}

void TTftpSocket::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool TTftpSocket::Open(const QHostAddress &ALocal, quint16 APort, bool AWithPktInfo,
                       QString &AError)
{
    // Lets the same object be opened again without leaking the old descriptor; if the new attempt
    // fails, the socket stays closed.
    Close();
    const TTftpEndpoint local = TTftpEndpoint::From(ALocal, APort);
    const int family = local.Addr.ss_family;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FLastErrno = errno;
        AError = QString::fromLocal8Bit(std::strerror(FLastErrno));
        return false;
    }
    const int on = 1;
    // IPv4 has its own sockets here, so an IPv6 one takes no mapped traffic, and both can be bound
    // to the same port.
    if (family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    if (AWithPktInfo) {
        if (family == AF_INET)
            ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
        else
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof(on));
    }
    // Room for a whole window of ACKs and for request bursts from many clients.
    const int buf = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof(buf));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local.Addr), local.Len) != 0) {
        FLastErrno = errno;
        AError = QString::fromLocal8Bit(std::strerror(FLastErrno));
        ::close(fd);
        return false;
    }
    // Stored only after bind succeeded, so a failed Open leaves FFd at -1. FGso starts true again,
    // since segmentation has not yet been tried on the new socket.
    FFd = fd;
    FPktInfo = AWithPktInfo;
    FGso = true;
    return true;
}

quint16 TTftpSocket::LocalPort() const
{
    TTftpEndpoint e;
    e.Len = sizeof(e.Addr);
    if (FFd < 0 || ::getsockname(FFd, reinterpret_cast<sockaddr *>(&e.Addr), &e.Len) != 0)
        return 0;
    return e.Port();
}

long TTftpSocket::Receive(char *ABuf, std::size_t ACap, TTftpEndpoint &APeer, QHostAddress *ALocal)
{
    iovec iov{ABuf, ACap};
    // CMSG_FIRSTHDR and CMSG_NXTHDR read headers in place, so the buffer needs the alignment of
    // cmsghdr.
    alignas(cmsghdr) char control[256];
    msghdr msg{};
    msg.msg_name = &APeer.Addr;
    msg.msg_namelen = sizeof(APeer.Addr);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (FPktInfo) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
    }
    ssize_t n;
    do {
        n = ::recvmsg(FFd, &msg, 0);
    } while (n < 0 && errno == EINTR);
    // Also the case when nothing is waiting, as the socket does not block; an empty datagram
    // returns 0 instead.
    if (n < 0)
        return -1;
    APeer.Len = msg.msg_namelen;
    if (FPktInfo && ALocal != nullptr) {
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                // Copied out, since CMSG_DATA need not be aligned for the struct.
                std::memcpy(&info, CMSG_DATA(c), sizeof(info));
                // The address the system answers from, not the one the datagram was sent to:
                // for a broadcast that is the arrival interface's own address.
                *ALocal = QHostAddress(ntohl(info.ipi_spec_dst.s_addr));
            } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
                in6_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(c), sizeof(info));
                *ALocal = QHostAddress(reinterpret_cast<const quint8 *>(&info.ipi6_addr));
            }
        }
    }
    return static_cast<long>(n);
}

bool TTftpSocket::Send(const char *AData, std::size_t ALen, const TTftpEndpoint &APeer)
{
    ssize_t n;
    do {
        n = ::sendto(FFd, AData, ALen, 0, reinterpret_cast<const sockaddr *>(&APeer.Addr),
                     APeer.Len);
    } while (n < 0 && errno == EINTR);
    return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
}

// Equal datagrams back to back go out as one segmented send (UDP GSO): the stack is walked once
// for the lot instead of once per datagram. Where the system or the route cannot segment, the
// socket falls back to one send call for many datagrams.
int TTftpSocket::SendSegmented(const char *AData, std::size_t AStride, std::size_t ALastLen,
                               int ACount, const TTftpEndpoint &APeer)
{
    // The kernel segments at most 64 datagrams and one IP packet's worth of payload at a time.
    constexpr int CMaxSegments = 64;
    constexpr std::size_t CMaxBytes = 65000;
    int done = 0;
    // A single datagram gains nothing from segmentation and is left to SendMany. With 100
    // datagrams of 1472 bytes, 65000 / 1472 gives 44, so the rounds take 44, 44 and 12.
    while (FGso && ACount - done >= 2) {
        const int n =
            std::min({ACount - done, CMaxSegments, static_cast<int>(CMaxBytes / AStride)});
        // Strides above 32500 bytes leave room for just one datagram, so they go out unsegmented.
        if (n < 2)
            break;
        // The kernel cuts the buffer every AStride bytes and gives the remainder to the last
        // segment, so only the final datagram of the burst may be shorter; a round that does not
        // end the burst is made of full strides.
        const bool last = done + n == ACount;
        iovec iov{const_cast<char *>(AData + static_cast<std::size_t>(done) * AStride),
                  static_cast<std::size_t>(n - 1) * AStride + (last ? ALastLen : AStride)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(quint16))] = {};
        msghdr msg{};
        msg.msg_name = const_cast<sockaddr_storage *>(&APeer.Addr);
        msg.msg_namelen = APeer.Len;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(quint16));
        const quint16 segment = static_cast<quint16>(AStride);
        std::memcpy(CMSG_DATA(c), &segment, sizeof(segment));
        ssize_t sent;
        do {
            sent = ::sendmsg(FFd, &msg, 0);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
                return ACount; // lost with a full buffer; the resend timer brings it again
            FGso = false;      // not here: plain datagrams from now on
            break;
        }
        done += n;
    }
    // Less than ACount when one datagram is left over or segmentation is not possible; SendMany
    // goes on from this index.
    return done;
}

// Expects datagram k at k * AStride from AData, each AStride long except the last. True does not
// mean that everything left the machine, only that no error other than a full buffer was met.
bool TTftpSocket::SendMany(const char *AData, std::size_t AStride, std::size_t ALastLen, int ACount,
                           const TTftpEndpoint &APeer)
{
    constexpr int CBatch = 64;
    iovec iov[CBatch];
    mmsghdr msgs[CBatch];
    int done = FGso ? SendSegmented(AData, AStride, ALastLen, ACount, APeer) : 0;
    while (done < ACount) {
        const int n = std::min(CBatch, ACount - done);
        for (int i = 0; i < n; ++i) {
            const int k = done + i;
            iov[i].iov_base = const_cast<char *>(AData + static_cast<std::size_t>(k) * AStride);
            iov[i].iov_len = k == ACount - 1 ? ALastLen : AStride;
            msgs[i] = mmsghdr{};
            msgs[i].msg_hdr.msg_name = const_cast<sockaddr_storage *>(&APeer.Addr);
            msgs[i].msg_hdr.msg_namelen = APeer.Len;
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // May accept fewer than n: done moves by the number sent and the next round rebuilds the
        // batch from there. An error is returned only if the first datagram of the batch fails.
        const int sent = ::sendmmsg(FFd, msgs, static_cast<unsigned>(n), 0);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // A full buffer loses the rest of this burst; the resend timer brings it again.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
        }
        done += sent;
    }
    return true;
}

TTftpWakeup::TTftpWakeup() : FFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TTftpWakeup::~TTftpWakeup()
{
    if (FFd >= 0)
        ::close(FFd);
}

// Adds 1 to the eventfd counter; three rings before a Drain leave it at 3, still one wake-up. The
// write does not block, and when the counter is full the descriptor is readable already.
void TTftpWakeup::Ring()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FFd, &one, sizeof(one));
}

// One read returns the whole count and resets it to 0; with nothing rung it fails at once instead
// of blocking.
void TTftpWakeup::Drain()
{
    quint64 value = 0;
    [[maybe_unused]] const ssize_t n = ::read(FFd, &value, sizeof(value));
}

bool TftpWaitReadable(const int *AFds, bool *AReady, std::size_t ACount, int ATimeoutMs)
{
    thread_local std::vector<pollfd> fds;
    fds.resize(ACount);
    for (std::size_t i = 0; i < ACount; ++i)
        fds[i] = pollfd{AFds[i], POLLIN, 0};
    const int n = ::poll(fds.data(), ACount, ATimeoutMs);
    // Every flag is written, so a timeout or error leaves them all false. POLLERR counts as ready,
    // so that the caller's next receive picks up the pending error.
    for (std::size_t i = 0; i < ACount; ++i)
        AReady[i] = n > 0 && (fds[i].revents & (POLLIN | POLLERR)) != 0;
    // A signal that cut the wait short counts as success with nothing ready; the loop above makes
    // no call that could change errno.
    return n >= 0 || errno == EINTR;
}

// Finds the largest TFTP block that fits one unfragmented packet from this address: an MTU of 1500
// gives 1500 - 20 - 8 - 4 = 1468 for IPv4 and 1448 for IPv6. 0 means no answer: no interface has
// the address, or its MTU is unknown or too small.
int TftpMaxBlkSizeFor(const QHostAddress &ALocal)
{
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : ifaces) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip() != ALocal)
                continue;
            const int mtu = iface.maximumTransmissionUnit();
            const int headers =
                (ALocal.protocol() == QAbstractSocket::IPv6Protocol ? 40 : 20) + 8 + 4;
            return mtu > headers ? mtu - headers : 0;
        }
    }
    return 0;
}
