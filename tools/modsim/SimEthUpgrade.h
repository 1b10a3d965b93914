#pragma once
// The Ethernet upgrade of one simulated module. The 30-byte upgrade-mode datagram with the
// module's MAC on port 9 puts it in its upgrade state: it broadcasts a BOOTP request from
// 0.0.0.0:68 (its MAC, its firmware tag in the first 4 bytes of the server-name field), takes
// the reply's addresses, fetches the image by TFTP from the server the reply names and checks
// it. The result is printed and answered to "AT+FWUPST" on the module's AT port:
// "+OK=state,bytes,crc32" with state idle, bootp, tftp, ok or failed.

#include "SimTftpClient.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;
class SimRawBroadcast;

struct EthUpgradeConfig
{
    QHostAddress address; // the module's own address
    bool any = false;     // port 9 on the wildcard address
    QString mac;          // 12 upper-case hex digits
    QByteArray tag = "VNT1";
    quint16 upModePort = 9;
    quint16 bootpServerPort = 67;
    quint16 bootpClientPort = 68;
    quint16 tftpPort = 69;
    // Misbehaviour for tests.
    bool wrongTag = false;         // sends another tag
    bool wrongMac = false;         // sends another MAC in the request
    bool silent = false;           // ignores the upgrade-mode datagram
    bool loseReply = false;        // the first BOOTP reply is lost; the request goes out again
    int ackDelayMs = 0;            // slow transfer
    int lossPercent = 0;           // lossy transfer
    bool repeatRequest = false;    // the first TFTP answer is lost: asks again from a new port
    bool broadcastRequest = false; // the TFTP read request goes to the subnet's broadcast address
    QString expectFile;            // the image must equal this file from byte 4 on
    QString version;               // non-empty: after a good upgrade the module reports it
    std::function<void(const QString &version)> installed; // told that version
    int requestRepeatMs = 2000;
    int requestTries = 8;
    bool verbose = false;

    // Applies "wrong-tag", "slow=MS", ... Returns false with a message for a bad one.
    bool apply(const QString &option, QString *error);
};

class SimEthUpgrade : public QObject
{
public:
    explicit SimEthUpgrade(EthUpgradeConfig config, QObject *parent = nullptr);
    ~SimEthUpgrade() override;

    bool start(QString *error);
    // The answer to a command on the AT port when it is ours ("AT+FWUPST").
    std::optional<QByteArray> answer(const QByteArray &request) const;

private:
    void readUpMode();
    void readBootp();
    void enterUpgradeState();
    void sendRequest();
    void fetch(const QHostAddress &yiaddr, const QHostAddress &siaddr);
    void report(bool ok, const QByteArray &image, const QString &error);
    QByteArray requestBytes() const;

    EthUpgradeConfig FConfig;
    QUdpSocket *FUpMode = nullptr;
    QUdpSocket *FBootp = nullptr;
    std::unique_ptr<SimRawBroadcast> FRaw;
    QTimer FRepeat;
    int FiTries = 0;
    quint32 FXid = 0;
    bool FbReplyLost = false;
    SimTftpClient *FTftp = nullptr;
    QString FState = QStringLiteral("idle");
    qint64 FiBytes = 0;
    quint32 FCrc = 0;
};
