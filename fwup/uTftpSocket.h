#pragma once
// A non-blocking UDP socket for the TFTP server's loop: plain system calls, so that answering an
// ACK costs one receive and one send. IPv4 and IPv6. The system-specific part of the server.

#include <QHostAddress>
#include <cstddef>
#include <sys/socket.h>

// A peer or local endpoint as the system gives it, compared byte for byte on the hot path.
struct TTftpEndpoint
{
    sockaddr_storage Addr{};
    socklen_t Len = 0;

    static TTftpEndpoint From(const QHostAddress &AHost, quint16 APort);
    QHostAddress Host() const;
    quint16 Port() const;
    bool operator==(const TTftpEndpoint &AOther) const;
    bool operator!=(const TTftpEndpoint &AOther) const { return !(*this == AOther); }
};

class TTftpSocket
{
public:
    TTftpSocket() = default;
    ~TTftpSocket();
    TTftpSocket(const TTftpSocket &) = delete;
    TTftpSocket &operator=(const TTftpSocket &) = delete;

    // Binds to ALocal:APort (0: a fresh port). AWithPktInfo: each datagram also tells the local
    // address it was sent to (for a socket on the wildcard address).
    bool Open(const QHostAddress &ALocal, quint16 APort, bool AWithPktInfo, QString &AError);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    quint16 LocalPort() const;
    // The system's error number of the last Open that failed.
    int LastErrno() const { return FLastErrno; }

    // Bytes received (>= 0), or -1 when nothing is waiting. ALocal is filled only with pktinfo:
    // the local address to answer from (the interface's address for a broadcast).
    long Receive(char *ABuf, std::size_t ACap, TTftpEndpoint &APeer,
                 QHostAddress *ALocal = nullptr);
    // False when the system refused the datagram (a full buffer counts as sent and lost).
    bool Send(const char *AData, std::size_t ALen, const TTftpEndpoint &APeer);
    // ACount datagrams of ALen bytes each (the last may be shorter: ALastLen), back to back in
    // AData, in as few system calls as the system allows.
    bool SendMany(const char *AData, std::size_t AStride, std::size_t ALastLen, int ACount,
                  const TTftpEndpoint &APeer);

private:
    // Datagrams sent as segments of one send; the rest is for SendMany.
    int SendSegmented(const char *AData, std::size_t AStride, std::size_t ALastLen, int ACount,
                      const TTftpEndpoint &APeer);

    int FFd = -1;
    bool FPktInfo = false;
    bool FGso = true;
    int FLastErrno = 0;
};

// A wake-up the loop waits on beside its sockets, rung from other threads.
class TTftpWakeup
{
public:
    TTftpWakeup();
    ~TTftpWakeup();
    TTftpWakeup(const TTftpWakeup &) = delete;
    TTftpWakeup &operator=(const TTftpWakeup &) = delete;
    int Fd() const { return FFd; }
    void Ring();
    void Drain();

private:
    int FFd = -1;
};

// Waits until one of AFds is readable or ATimeoutMs passes (-1: no limit). AReady[i] tells which.
// Returns false on an error other than an interruption.
bool TftpWaitReadable(const int *AFds, bool *AReady, std::size_t ACount, int ATimeoutMs);

// Largest UDP payload for TFTP data on the interface that holds ALocal (MTU less IP, UDP and
// TFTP headers), or 0 when it is not known.
int TftpMaxBlkSizeFor(const QHostAddress &ALocal);
