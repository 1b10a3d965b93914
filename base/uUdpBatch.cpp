/*
 * Receives and sends IPv4 datagrams on a socket descriptor that it never closes. Read lets
 * recvmmsg fill a fixed set of equal slots and notes how many were used; At then copies single
 * datagrams out. The next Read reuses the slots, so whatever is needed must be fetched with At
 * before it.
 */
#include "base/uUdpBatch.h"

#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

// The vectors run in parallel, with the bytes of slot i at i * FiMaxSize in Buffer. Headers point
// into the others, which keep the size the constructor gave them.
struct TUdpBatchReader::TImpl
{
    std::vector<char> Buffer;
    std::vector<mmsghdr> Headers;
    std::vector<iovec> Vectors;
    std::vector<sockaddr_in> Peers;
    int Count = 0;
};

TUdpBatchReader::TUdpBatchReader(int AiBatch, int AiMaxSize)
    : FImpl(std::make_unique<TImpl>()), FiBatch(qMax(1, AiBatch)), FiMaxSize(qMax(1, AiMaxSize))
{
    const auto batch = static_cast<size_t>(FiBatch);
    const auto size = static_cast<size_t>(FiMaxSize);
    FImpl->Buffer.resize(batch * size);
    FImpl->Headers.resize(batch);
    FImpl->Vectors.resize(batch);
    FImpl->Peers.resize(batch);
}

TUdpBatchReader::~TUdpBatchReader() = default;

int TUdpBatchReader::Read(int AFd, QString &AsError)
{
    TImpl &d = *FImpl;
    // Cleared first, so that after a failed or empty Read, At has nothing old to return.
    d.Count = 0;
    const auto size = static_cast<size_t>(FiMaxSize);
    // recvmmsg overwrites the name length and the flags, so each header is set up anew.
    for (size_t i = 0; i < d.Headers.size(); ++i) {
        d.Vectors[i] = iovec{d.Buffer.data() + i * size, size};
        std::memset(&d.Headers[i], 0, sizeof(mmsghdr));
        d.Headers[i].msg_hdr.msg_iov = &d.Vectors[i];
        d.Headers[i].msg_hdr.msg_iovlen = 1;
        d.Headers[i].msg_hdr.msg_name = &d.Peers[i];
        d.Headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    // MSG_TRUNC: a datagram longer than its slot reports its real length, so it can be named
    // and dropped rather than handed on cut.
    const int got = ::recvmmsg(AFd, d.Headers.data(), static_cast<unsigned>(d.Headers.size()),
                               MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (got < 0) {
        // An interrupted call counts as nothing waiting, and AsError is left as it was.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        AsError = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    d.Count = got;
    return got;
}

TUdpBatchReader::TDatagram TUdpBatchReader::At(int AiIndex) const
{
    TDatagram dgram;
    if (AiIndex < 0 || AiIndex >= FImpl->Count)
        return dgram;
    const auto i = static_cast<size_t>(AiIndex);
    const mmsghdr &h = FImpl->Headers[i];
    dgram.iSize = h.msg_len;
    // With MSG_TRUNC, msg_len can exceed the slot, and copying that many bytes would run past it;
    // so this is settled before the copy.
    dgram.Truncated = (h.msg_hdr.msg_flags & MSG_TRUNC) != 0 || h.msg_len > unsigned(FiMaxSize);
    if (!dgram.Truncated)
        dgram.Data = QByteArray(FImpl->Buffer.data() + i * static_cast<size_t>(FiMaxSize),
                                static_cast<qsizetype>(h.msg_len));
    if (h.msg_hdr.msg_namelen >= sizeof(sockaddr_in) && FImpl->Peers[i].sin_family == AF_INET) {
        dgram.PeerIpv4 = ntohl(FImpl->Peers[i].sin_addr.s_addr);
        dgram.PeerPort = ntohs(FImpl->Peers[i].sin_port);
    }
    return dgram;
}

int EnsureRecvBuffer(int AFd, int AiBytes)
{
    const auto current = [AFd] {
        int size = 0;
        socklen_t len = sizeof size;
        return ::getsockopt(AFd, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0 ? size : 0;
    };
    ::setsockopt(AFd, SOL_SOCKET, SO_RCVBUF, &AiBytes, sizeof AiBytes);
    int got = current();
    // Linux reports twice the size it granted: a cap of 212992 reads back as 425984. The
    // privileged option is tried only if the reported size is below AiBytes.
    if (got < AiBytes &&
        ::setsockopt(AFd, SOL_SOCKET, SO_RCVBUFFORCE, &AiBytes, sizeof AiBytes) == 0)
        got = current();
    return got;
}

bool SendUdpDatagram(int AFd, quint32 AAddress, quint16 APort, const QByteArray &AData)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(APort);
    to.sin_addr.s_addr = htonl(AAddress);
    const ssize_t sent = ::sendto(AFd, AData.constData(), static_cast<size_t>(AData.size()),
                                  MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // A full send buffer also gives false, as sendto then returns -1 instead of waiting. An empty
    // datagram returns 0 and counts as sent.
    return sent == AData.size();
}
