/*
 * Fetches one file over TFTP and hands it to a callback. start() sends the read request, and from
 * then on each arriving datagram goes through handle(), which stores the expected block,
 * acknowledges it and so draws the next one from the server. A short block, a server error, an
 * oversized image or the idle timer ends the transfer through finish().
 */
#include "SimTftpClient.h"

#include "SimLog.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>

namespace {
constexpr int kBlock = 512;
constexpr int kMaxImage = 64 << 20; // a module's flash is far smaller; stop a runaway server
} // namespace

SimTftpClient::SimTftpClient(Config config, Done done, QObject *parent)
    : QObject(parent), FConfig(std::move(config)), FDone(std::move(done))
{
    FIdle.setSingleShot(true);
    FIdle.setInterval(FConfig.idleTimeoutMs);
    connect(&FIdle, &QTimer::timeout, this,
            [this] { finish(false, QStringLiteral("no data from the server")); });
}

bool SimTftpClient::start(QString *error)
{
    // When this fails, the error goes back through the return value only and the callback is not
    // called.
    if (!sendRequest(error))
        return false;
    FIdle.start();
    return true;
}

// From a fresh port each time: a module that asks again does so from a new one.
bool SimTftpClient::sendRequest(QString *error)
{
    if (FSocket != nullptr)
        FSocket->deleteLater();
    FSocket = new QUdpSocket(this);
    if (!FSocket->bind(FConfig.local, 0)) {
        *error = FSocket->errorString();
        return false;
    }
    connect(FSocket, &QUdpSocket::readyRead, this, &SimTftpClient::readAll);
    // The server answers each request from a port of its own, so the port learned on an earlier
    // socket must not filter the new answer.
    FServerTid = 0;
    QByteArray rrq(2, '\0');
    qToBigEndian<quint16>(1, rrq.data());
    rrq += FConfig.fileName.toLatin1() + '\0' + "octet" + '\0';
    FSocket->writeDatagram(rrq, FConfig.requestTo.isNull() ? FConfig.server : FConfig.requestTo,
                           FConfig.port);
    return true;
}

void SimTftpClient::readAll()
{
    while (FSocket && FSocket->hasPendingDatagrams()) {
        const QNetworkDatagram d = FSocket->receiveDatagram();
        handle(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void SimTftpClient::handle(const QByteArray &packet, const QHostAddress &from, quint16 fromPort)
{
    // The sender must be the configured server, even when the request itself went to another
    // address.
    if (FFinished || packet.size() < 4 || from.toIPv4Address() != FConfig.server.toIPv4Address())
        return;
    if (FServerTid != 0 && fromPort != FServerTid)
        return; // a stranger: the transfer goes on
    const quint16 op = qFromBigEndian<quint16>(packet.constData());
    const quint16 block = qFromBigEndian<quint16>(packet.constData() + 2);
    // Returns before the server's port is stored or an ACK is sent, so to the server this packet
    // looks lost. FRepeated limits it to once.
    if (FConfig.repeatRequest && !FRepeated && op == 3) {
        FRepeated = true;
        simLog(QStringLiteral("first TFTP answer lost: asking again from a new port"));
        QTimer::singleShot(200, this, [this] {
            QString error;
            if (!sendRequest(&error))
                finish(false, error);
        });
        return;
    }
    if (op == 5) {
        // In an ERROR packet the second field is the error code, not a block number.
        finish(false, QStringLiteral("server error %1: %2")
                          .arg(block)
                          .arg(QString::fromLatin1(packet.mid(4)).trimmed()));
        return;
    }
    if (op != 3)
        return;
    FServerTid = fromPort;
    // A dropped packet gets no ACK and does not restart the idle timer, so losing everything still
    // ends in a timeout. With lossPercent 10, draws 0 to 9 out of 0 to 99 are dropped.
    if (FConfig.lossPercent > 0 &&
        int(QRandomGenerator::global()->bounded(100)) < FConfig.lossPercent)
        return;
    FIdle.start();
    if (block != FExpected) {
        sendAck(block); // a repeat of one we have: its ACK was lost
        return;
    }
    FData += packet.mid(4);
    if (FData.size() > kMaxImage) {
        finish(false, QStringLiteral("image larger than the flash"));
        return;
    }
    // Block 65535 is followed by 0, reached after 33,553,920 bytes, which is still below
    // kMaxImage.
    ++FExpected; // wraps past 65535 with the server's block numbers
    sendAck(block);
    // A full block means more follows: a 1024-byte image ends with a third, empty block.
    if (packet.size() - 4 < kBlock)
        finish(true, QString());
}

void SimTftpClient::sendAck(quint16 block)
{
    QByteArray ack(4, '\0');
    qToBigEndian<quint16>(4, ack.data());
    qToBigEndian<quint16>(block, ack.data() + 2);
    const auto write = [socket = FSocket, ack, server = FConfig.server, tid = FServerTid] {
        socket->writeDatagram(ack, server, tid);
    };
    if (FConfig.ackDelayMs > 0)
        QTimer::singleShot(FConfig.ackDelayMs, FSocket, write);
    else
        write();
}

void SimTftpClient::finish(bool ok, const QString &error)
{
    // Keeps the callback to a single call; the flag also makes handle() ignore packets that come
    // later.
    if (FFinished)
        return;
    FFinished = true;
    FIdle.stop();
    if (FDone)
        FDone(ok, FData, error);
}
