#pragma once
// The Wi-Fi part of a simulated module: access-point scan, mode and station settings, restart,
// and the firmware download from the tool's download server. Answers that come later than the
// request (the scan's pieces, the upgrade's outcome) leave through the route the front set for
// the request.

#include "SimWifiOptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

class SimWifi : public QObject
{
public:
    using Route = std::function<void(const QByteArray &bytes)>;

    explicit SimWifi(SimWifiOptions options, QObject *parent = nullptr);
    ~SimWifi() override;

    // Where a later answer to the request being handled goes.
    void setRoute(Route route) { FRoute = std::move(route); }
    // While restarting, the module hears nothing.
    bool restarting() const;
    // Called when a restart (AT+Z) is over: the module runs with its stored settings now.
    void setOnRestarted(std::function<void()> onRestarted)
    {
        FOnRestarted = std::move(onRestarted);
    }
    // The version a good upgrade installed; empty before one.
    const QString &upgradedVersion() const { return FUpgradedVersion; }

    // The answer line to a Wi-Fi command, without its line end; a null text when the answer
    // comes later; nullopt when the command is no Wi-Fi command.
    std::optional<QString> answer(const QString &key, bool isSave, const QString &values);

    // The networks the scan reports, as the module writes them.
    static QByteArray scanAnswer();

private:
    QString startUpgrade(const QString &values);
    void readDownload();
    void finishDownload();
    void sendLater(const QByteArray &bytes, int afterMs);

    SimWifiOptions FOptions;
    Route FRoute;
    QString FMode = QStringLiteral("AP");
    QStringList FSta{QString(), QString()};
    QTimer *FRestart = nullptr;
    std::function<void()> FOnRestarted;

    // The one download at a time.
    QTcpSocket *FDownload = nullptr;
    QTimer *FPace = nullptr;
    Route FDownloadRoute;
    QByteArray FReceived;
    bool FbAnswered = false;
    bool FbServerClosed = false;
    QString FUpgradedVersion;
};
