/*
 * Answers two HTTP paths by calling the functions given to the constructor, anew for each request,
 * so nothing is cached between requests. The constructor sets the routes, but no request arrives
 * until Listen has opened a port. ParseListenAddress turns the option's text into the address and
 * port that Listen takes.
 */
#include "watch/uMetricsServer.h"

#include "watch/uWatchMetrics.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

bool ParseListenAddress(const QString &AsText, QHostAddress &AHost, quint16 &APort,
                        QString &AsError)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = AsText;
    // The last colon splits, since an IPv6 address has colons of its own: "[::1]:9850" gives
    // "[::1]" and "9850", and the brackets are then dropped.
    const int colon = AsText.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = AsText.left(colon);
        port = AsText.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint n = port.toUInt(&ok);
    // The host is tried only once the port is good. It must be a numeric address: a name such as
    // "localhost" is not looked up and is refused.
    if (!ok || n < 1 || n > 65535 || !AHost.setAddress(host)) {
        AsError =
            QStringLiteral("--listen: \"%1\" is no ADDRESS:PORT (e.g. 127.0.0.1:9850)").arg(AsText);
        return false;
    }
    APort = static_cast<quint16>(n);
    return true;
}

TMetricsServer::TMetricsServer(TRender ARender, THealth AHealth, QObject *AParent)
    : QObject(AParent), FServer(std::make_unique<QHttpServer>()), FRender(std::move(ARender)),
      FHealth(std::move(AHealth))
{
    FServer->route(QStringLiteral("/metrics"),
                   [this]() { return QHttpServerResponse(MetricsContentType(), FRender()); });
    FServer->route(QStringLiteral("/healthz"), [this]() {
        // Without a health function the answer is "ok".
        const QString why = FHealth ? FHealth() : QString();
        if (why.isEmpty())
            return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok\n"));
        return QHttpServerResponse(QByteArrayLiteral("text/plain"), why.toUtf8() + '\n',
                                   QHttpServerResponse::StatusCode::ServiceUnavailable);
    });
}

// Defined here, where QHttpServer is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TMetricsServer::~TMetricsServer() = default;

bool TMetricsServer::Listen(const QHostAddress &AHost, quint16 APort, QString &AsError)
{
    // Our own listening socket: its error says why (the port is taken), which the server's
    // listen() would only log.
    auto *tcp = new QTcpServer(FServer.get());
    if (!tcp->listen(AHost, APort)) {
        AsError = QStringLiteral("cannot serve metrics on %1:%2: %3")
                      .arg(AHost.toString())
                      .arg(APort)
                      .arg(tcp->errorString());
        delete tcp;
        return false;
    }
    // Asked from the socket, so if APort is 0, Port() gives the port the system chose.
    FiPort = tcp->serverPort();
    // From here on the server owns the socket; on the failure above it is deleted by hand.
    FServer->bind(tcp);
    return true;
}
