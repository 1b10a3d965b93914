#include "SimWifi.h"

#include "SimModule.h"
#include "SimText.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

const QByteArray kEnd("\r\n\r\n");
constexpr int kPieceGapMs = 30;
constexpr int kPaceMs = 100;
// A small receive window, so that the download server's progress follows our reading.
constexpr int kReceiveBuffer = 16 * 1024;
constexpr int kHeaderSize = 12;

// Module answers end with an empty line; a cut right after a line end would look like the end.
QList<QByteArray> cutInPieces(const QByteArray &text, int pieces)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (int i = 1; i <= pieces && start < text.size(); ++i) {
        qsizetype cut = i == pieces ? text.size() : text.size() * i / pieces;
        while (cut < text.size() && cut > start && (text[cut - 1] == '\n' || text[cut - 1] == '\r'))
            ++cut;
        if (cut <= start)
            continue;
        out << text.mid(start, cut - start);
        start = cut;
    }
    return out;
}

} // namespace

SimWifi::SimWifi(SimWifiOptions options, QObject *parent)
    : QObject(parent), FOptions(options), FRestart(new QTimer(this)), FPace(new QTimer(this))
{
    FRestart->setSingleShot(true);
    connect(FRestart, &QTimer::timeout, this, [this] {
        if (FOnRestarted)
            FOnRestarted();
    });
    FPace->setInterval(kPaceMs);
    connect(FPace, &QTimer::timeout, this, &SimWifi::readDownload);
}

SimWifi::~SimWifi() = default;

bool SimWifi::restarting() const
{
    return FRestart->isActive();
}

QByteArray SimWifi::scanAnswer()
{
    // Name first, as the tool reads it; a name with a comma comes quoted; a hidden network has
    // no name.
    return QByteArray("+OK=\r\n"
                      "SSID,BSSID,Security,Indicator\r\n"
                      "Vanta-Lab,02:11:22:33:44:01,WPA2PSK/AES,92\r\n"
                      "Workshop 2.4G,02:11:22:33:44:02,WPA2PSK/AES,71\r\n"
                      "\"Guest,Net\",02:11:22:33:44:03,OPEN/NONE,55\r\n"
                      ",02:11:22:33:44:04,WPA2PSK/AES,30\r\n"
                      "Store-Room,02:11:22:33:44:05,WPAPSKWPA2PSK/TKIPAES,18\r\n") +
           kEnd;
}

std::optional<QString> SimWifi::answer(const QString &key, bool isSave, const QString &values)
{
    if (key == QLatin1String("WSCAN")) {
        if (isSave)
            return simError(SimError::ParamCount);
        const QList<QByteArray> pieces = cutInPieces(scanAnswer(), FOptions.scanPieces);
        for (int i = 0; i < pieces.size(); ++i)
            sendLater(pieces[i], kPieceGapMs * (i + 1));
        return QString();
    }
    if (key == QLatin1String("WMODE")) {
        if (!isSave)
            return QStringLiteral("+OK=") + FMode;
        const QString mode = values.trimmed().toUpper();
        if (mode != QLatin1String("STA") && mode != QLatin1String("AP") &&
            mode != QLatin1String("APSTA"))
            return simError(SimError::ParamCount);
        FMode = mode;
        return QStringLiteral("+OK");
    }
    if (key == QLatin1String("WSTA")) {
        if (!isSave)
            return QStringLiteral("+OK=") + SimText::joinValues(FSta);
        const QStringList sta = SimText::splitValues(values);
        if (sta.size() != 2 || sta.first().isEmpty())
            return simError(SimError::ParamCount);
        FSta = sta;
        return QStringLiteral("+OK");
    }
    if (key == QLatin1String("Z")) {
        if (isSave)
            return simError(SimError::ParamCount);
        // The answer leaves before the restart is over, even an instant one.
        FRestart->start(FOptions.restartMs);
        return QStringLiteral("+OK");
    }
    if (key == QLatin1String("HTTPUPG"))
        return isSave ? startUpgrade(values) : simError(SimError::ParamCount);
    return std::nullopt;
}

QString SimWifi::startUpgrade(const QString &values)
{
    static const QRegularExpression form(QStringLiteral("^([0-9.]+):(\\d{1,5}),(.+)$"));
    const auto match = form.match(values.trimmed());
    const QHostAddress host(match.captured(1));
    const int port = match.captured(2).toInt();
    if (!match.hasMatch() || host.isNull() || port < 1 || port > 65535)
        return simError(SimError::ParamCount);
    if (FDownload) {
        FDownload->abort();
        FDownload->deleteLater();
    }
    FReceived.clear();
    FbAnswered = false;
    FbServerClosed = false;
    FDownloadRoute = FRoute;
    FDownload = new QTcpSocket(this);
    QTcpSocket *socket = FDownload;
    // The receive buffer is set before connecting: only then does it bound the TCP window.
    if (FOptions.upgRate > 0 && socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBuffer);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (FOptions.upgRate > 0) {
            socket->setReadBufferSize(kReceiveBuffer);
            FPace->start();
        }
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == FDownload && FOptions.upgRate == 0)
            readDownload();
    });
    // The server closes as soon as it has sent the last byte; much of the file may still be
    // waiting for us then. It is read at the same pace; the end comes when nothing is left.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != FDownload)
            return;
        FbServerClosed = true;
        if (!FPace->isActive())
            readDownload();
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError e) {
                // A server that cannot be reached leaves the module silent, as a real one is. The
                // server's normal close is no such error: what it sent is still to be read.
                if (e == QAbstractSocket::RemoteHostClosedError)
                    return;
                if (socket == FDownload && socket->state() != QAbstractSocket::ConnectedState &&
                    FReceived.isEmpty()) {
                    FPace->stop();
                    FDownload = nullptr;
                    socket->deleteLater();
                }
            });
    socket->connectToHost(host, static_cast<quint16>(port));
    return QString();
}

void SimWifi::readDownload()
{
    if (!FDownload)
        return;
    const qint64 budget = FOptions.upgRate > 0 ? qMax<qint64>(1, FOptions.upgRate * kPaceMs / 1000)
                                               : FDownload->bytesAvailable();
    FReceived += FDownload->read(budget);
    if (FReceived.size() >= kHeaderSize) {
        const quint32 size = qFromLittleEndian<quint32>(FReceived.constData() + 8);
        if (FReceived.size() >= kHeaderSize + qint64(size)) {
            finishDownload();
            return;
        }
    }
    if (FbServerClosed && FDownload->bytesAvailable() == 0)
        finishDownload();
}

void SimWifi::finishDownload()
{
    if (FbAnswered || !FDownload)
        return;
    FbAnswered = true;
    FPace->stop();
    FDownload->disconnectFromHost();
    FDownload->deleteLater();
    FDownload = nullptr;
    bool intact = FReceived.size() >= kHeaderSize;
    if (intact) {
        const quint32 checksum = qFromLittleEndian<quint32>(FReceived.constData());
        const quint32 size = qFromLittleEndian<quint32>(FReceived.constData() + 8);
        const QByteArray data = FReceived.mid(kHeaderSize);
        quint32 sum = 0;
        for (const char byte : data)
            sum += static_cast<unsigned char>(byte);
        intact = data.size() == qint64(size) && sum == checksum;
    }
    QByteArray reply;
    if (!intact)
        reply = simError(SimError::UpgradeCheck).toLatin1();
    else if (FOptions.upgrade == SimWifiOptions::Upgrade::Ok)
        reply = "+OK";
    else if (FOptions.upgrade == SimWifiOptions::Upgrade::Err)
        reply = simError(SimError::UpgradeCheck).toLatin1();
    else if (FOptions.upgrade == SimWifiOptions::Upgrade::Failed)
        reply = "upgrade failed";
    else
        return; // stall: never a word
    if (FDownloadRoute)
        FDownloadRoute(reply + kEnd);
    // The new image runs after a restart, as on a real module.
    if (reply == "+OK" && !FOptions.upgVersion.isEmpty()) {
        FUpgradedVersion = FOptions.upgVersion;
        if (FOptions.restartMs > 0)
            FRestart->start(FOptions.restartMs);
    }
}

void SimWifi::sendLater(const QByteArray &bytes, int afterMs)
{
    Route route = FRoute;
    QTimer::singleShot(afterMs, this, [route, bytes] {
        if (route)
            route(bytes);
    });
}
