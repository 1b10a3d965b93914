#pragma once
// The module's side of a TFTP read (512-byte blocks, one ACK per block), with knobs for a slow
// or lossy link: each ACK waits ackDelayMs, and each DATA packet is ignored with a chance of
// lossPercent (the server must send it again); repeatRequest asks again from a new port as a
// module does whose first answer was lost.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>

class QUdpSocket;

class SimTftpClient : public QObject
{
public:
    struct Config
    {
        QHostAddress local;     // address to send from
        QHostAddress server;    // the server named in the BOOTP reply
        QHostAddress requestTo; // where the read request goes; null: to the server
        quint16 port = 69;
        QString fileName = QStringLiteral("firmware.bin");
        int ackDelayMs = 0;
        int lossPercent = 0;
        int idleTimeoutMs = 15000; // no DATA this long: give up
        // The first answer is lost: the request goes out again from a new port, and the first
        // transfer is left to the server to give up.
        bool repeatRequest = false;
        bool verbose = false;
    };
    // Called once: the file, or an error text.
    using Done = std::function<void(bool ok, const QByteArray &data, const QString &error)>;

    SimTftpClient(Config config, Done done, QObject *parent = nullptr);
    bool start(QString *error);

private:
    void readAll();
    void handle(const QByteArray &packet, const QHostAddress &from, quint16 fromPort);
    bool sendRequest(QString *error);
    void sendAck(quint16 block);
    void finish(bool ok, const QString &error);

    Config FConfig;
    Done FDone;
    QUdpSocket *FSocket = nullptr;
    QTimer FIdle;
    QByteArray FData;
    quint16 FServerTid = 0; // the transfer's port, fixed by its first DATA
    quint16 FExpected = 1;
    bool FFinished = false;
    bool FRepeated = false;
};
