#pragma once
// One UDP socket on the wildcard address with IP_PKTINFO: each datagram tells the interface
// and local address it arrived on (a socket bound to a unicast address never hears the limited
// broadcast on Linux), and each send names the interface and source address to leave from.
// Receives on the thread that owns it, through the event loop.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QSocketNotifier;

struct TPktInfoDatagram
{
    QByteArray Data;
    quint32 PeerIp = 0; // host byte order
    quint16 PeerPort = 0;
    int IfIndex = 0;     // arrival interface
    quint32 DestIp = 0;  // destination address of the datagram (255.255.255.255 for a broadcast)
    quint32 SpecDst = 0; // the local address the system would answer from
};

class TPktInfoSocket : public QObject
{
    Q_OBJECT
public:
    using TReadEvent = std::function<void(const TPktInfoDatagram &)>;
    static constexpr int CMaxDatagram = 65536;
    // Datagrams handled per wake-up before the event loop gets a turn.
    static constexpr int CMaxDrainBatch = 256;

    explicit TPktInfoSocket(QObject *AParent = nullptr);
    ~TPktInfoSocket() override;

    // Binds 0.0.0.0:AiPort with broadcasting allowed, without SO_REUSEADDR (a port another
    // program holds must fail here, not be shared). False with the system's errno and text.
    bool Open(quint16 AiPort, int *AErrno, QString *AError);
    void Close();
    bool IsOpen() const { return FiFd >= 0; }
    quint16 Port() const { return FiPort; }

    void setOnRead(TReadEvent AEvent) { FOnRead = std::move(AEvent); }

    // Sends to ADestIp:ADestPort out of interface AiIfIndex with source address ASrcIp (host
    // byte order); 0 leaves either choice to the routing table.
    bool SendTo(const QByteArray &ABytes, quint32 ADestIp, quint16 ADestPort, int AiIfIndex,
                quint32 ASrcIp, QString *AError);

private:
    void Drain();

    int FiFd = -1;
    quint16 FiPort = 0;
    QSocketNotifier *FNotifier = nullptr;
    TReadEvent FOnRead;
    QByteArray FBuffer;
};

// The interface index of each address (0 when no interface has it), in the order given.
std::vector<int> InterfaceIndexesOf(const QStringList &AIps);
