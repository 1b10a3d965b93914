/*
 * Sends one AT command from a fresh loopback socket and blocks for up to three seconds, returning
 * the first datagram that arrives or a short failure text.
 */
#include "tests/support/ModuleProbe.h"

#include <QHostAddress>
#include <QUdpSocket>

QByteArray AskModule(const QString &AsIp, quint16 APort, const QByteArray &ACmd)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return "bind failed";
    socket.writeDatagram("AT+" + ACmd + "\r\n", QHostAddress(AsIp), APort);
    if (!socket.waitForReadyRead(3000))
        return "no answer";
    QByteArray reply(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(reply.data(), reply.size());
    return reply;
}
