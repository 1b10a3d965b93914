/*
 * Sends one ICMP echo request and waits for the matching reply or the time-out. PingHost builds
 * the packet by hand, sends it through a TSocket, then polls and reads in a loop, leaving
 * IsOurReply to drop messages that answer something else. PingHostAsync runs that blocking call on
 * a pool thread and posts the result to the application's thread. All calls share one sequence
 * counter, so pings running at the same time can tell their replies apart.
 */
#include "base/uPingHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThreadPool>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char CPayload[] = "Hello,World";
constexpr std::size_t CPayloadLen = sizeof(CPayload) - 1;

quint16 Checksum(const unsigned char *AData, std::size_t ALen)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < ALen; i += 2)
        sum += quint32(AData[i] << 8 | AData[i + 1]);
    // The odd last byte counts as the high half of a word padded with zero. The echo packet takes
    // this path: 8 header bytes and 11 of payload make 19.
    if (ALen % 2 != 0)
        sum += quint32(AData[ALen - 1] << 8);
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// Owns the descriptor and closes it once, which is why copying is deleted. Fd() stays negative
// when neither kind of socket could be opened.
class TSocket
{
public:
    TSocket()
    {
        FiFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (FiFd < 0) {
            FiFd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            FbRaw = FiFd >= 0;
        }
    }
    ~TSocket()
    {
        if (FiFd >= 0)
            ::close(FiFd);
    }
    TSocket(const TSocket &) = delete;
    TSocket &operator=(const TSocket &) = delete;
    int Fd() const { return FiFd; }
    bool Raw() const { return FbRaw; }

private:
    int FiFd = -1;
    bool FbRaw = false;
};

// The echo reply in ABuf (after the IP header on a raw socket) answers our request.
bool IsOurReply(const unsigned char *ABuf, ssize_t ALen, bool AbRaw, quint16 AiId, quint16 AiSeq)
{
    if (AbRaw) {
        if (ALen < ssize_t(sizeof(iphdr)))
            return false;
        // The low four bits give the IP header length in 32-bit words: 0x45 means 5 * 4 = 20
        // bytes. It is checked against ALen before the pointer moves.
        const std::size_t ihl = std::size_t(ABuf[0] & 0x0F) * 4;
        if (ihl < sizeof(iphdr) || ALen < ssize_t(ihl + sizeof(icmphdr)))
            return false;
        ABuf += ihl;
        ALen -= ssize_t(ihl);
    }
    if (ALen < ssize_t(sizeof(icmphdr)))
        return false;
    icmphdr reply;
    // Copied out because the buffer need not be aligned for an icmphdr.
    std::memcpy(&reply, ABuf, sizeof reply);
    if (reply.type != ICMP_ECHOREPLY || ntohs(reply.un.echo.sequence) != AiSeq)
        return false;
    // A datagram socket's identifier is chosen by the kernel, which also filters by it.
    return !AbRaw || ntohs(reply.un.echo.id) == AiId;
}

} // namespace

bool PingHost(const QString &AsIp, std::chrono::milliseconds ATimeout)
{
    in_addr target{};
    if (::inet_pton(AF_INET, AsIp.toLatin1().constData(), &target) != 1)
        return false;
    TSocket sock;
    if (sock.Fd() < 0)
        return false;

    static std::atomic<quint16> GiSeq{0};
    const quint16 seq = ++GiSeq;
    const quint16 id = quint16(::getpid());
    unsigned char packet[sizeof(icmphdr) + CPayloadLen] = {};
    icmphdr head{};
    head.type = ICMP_ECHO;
    head.un.echo.id = htons(id);
    head.un.echo.sequence = htons(seq);
    std::memcpy(packet, &head, sizeof head);
    std::memcpy(packet + sizeof head, CPayload, CPayloadLen);
    // The checksum field must still be zero while the sum is taken; the sum then goes in high byte
    // first, the order Checksum reads words in.
    const quint16 sum = Checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum & 0xFF);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    if (::sendto(sock.Fd(), packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to) != ssize_t(sizeof packet))
        return false;

    // One deadline covers the whole wait, so unrelated packets cannot prolong it.
    const QDeadlineTimer deadline(ATimeout);
    unsigned char buf[1500];
    while (!deadline.hasExpired()) {
        pollfd pfd{sock.Fd(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(sock.Fd(), buf, sizeof buf, 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
        // A failed read does not end the wait; polling goes on until the deadline.
        if (got < 0)
            continue;
        if (from.sin_addr.s_addr == target.s_addr && IsOurReply(buf, got, sock.Raw(), id, seq))
            return true;
    }
    return false;
}

void PingHostAsync(const QString &AsIp, QObject *AContext, std::function<void(bool)> ADone,
                   std::chrono::milliseconds ATimeout)
{
    // The guard is read only on the application's thread, where the context lives and dies.
    QPointer<QObject> context(AContext);
    // Each ping holds a thread of the global pool until it ends, so a large batch queues up for
    // free threads.
    QThreadPool::globalInstance()->start([AsIp, context, ADone = std::move(ADone), ATimeout] {
        const bool reply = PingHost(AsIp, ATimeout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [context, ADone, reply] {
            if (context)
                ADone(reply);
        });
    });
}
