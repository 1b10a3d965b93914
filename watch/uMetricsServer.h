#pragma once
// Serves the metrics page and a health check over HTTP on the caller's event loop:
// GET /metrics (the page the renderer makes at that moment) and GET /healthz (200 "ok" while the
// watcher keeps up its rounds, 503 with the reason when it does not).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QHttpServer;

// "127.0.0.1:9850", "[::1]:9850", "0.0.0.0:9850" or a bare port ("9850": on 127.0.0.1).
bool ParseListenAddress(const QString &AsText, QHostAddress &AHost, quint16 &APort,
                        QString &AsError);

class TMetricsServer : public QObject
{
public:
    using TRender = std::function<QByteArray()>;
    // Empty when healthy, else why not.
    using THealth = std::function<QString()>;

    TMetricsServer(TRender ARender, THealth AHealth, QObject *AParent = nullptr);
    ~TMetricsServer() override;

    // False with the reason (the port is taken, the address is not ours).
    bool Listen(const QHostAddress &AHost, quint16 APort, QString &AsError);
    quint16 Port() const { return FiPort; }

private:
    std::unique_ptr<QHttpServer> FServer;
    TRender FRender;
    THealth FHealth;
    quint16 FiPort = 0;
};
