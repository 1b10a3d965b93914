#pragma once
// Reads many waiting datagrams of an IPv4 UDP socket with one system call. A search answered by
// thousands of modules at once fills the socket faster than one read per datagram empties it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

class TUdpBatchReader
{
public:
    struct TDatagram
    {
        QByteArray Data;      // empty and Truncated when longer than the reader's size
        quint32 PeerIpv4 = 0; // host order
        quint16 PeerPort = 0;
        qint64 iSize = 0; // the datagram's real length
        bool Truncated = false;
    };

    // Up to AiBatch datagrams per Read, each of at most AiMaxSize bytes.
    TUdpBatchReader(int AiBatch, int AiMaxSize);
    ~TUdpBatchReader();
    TUdpBatchReader(const TUdpBatchReader &) = delete;
    TUdpBatchReader &operator=(const TUdpBatchReader &) = delete;

    // Takes what is waiting on AFd without blocking: the number of datagrams read (0 when none
    // waits), or -1 with AsError set.
    int Read(int AFd, QString &AsError);
    // A copy of the AiIndex-th datagram of the last Read.
    TDatagram At(int AiIndex) const;
    int Batch() const { return FiBatch; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    int FiBatch;
    int FiMaxSize;
};

// Asks for a receive buffer of AiBytes on the socket, beyond net.core.rmem_max where the process
// may (CAP_NET_ADMIN); the size the system then reports, 0 when it can't be read.
int EnsureRecvBuffer(int AFd, int AiBytes);

// One datagram to an IPv4 address (host order) through the socket AFd, without blocking and
// without anything around it: a sweep sends tens of thousands. False when the system refused it.
bool SendUdpDatagram(int AFd, quint32 AAddress, quint16 APort, const QByteArray &AData);
