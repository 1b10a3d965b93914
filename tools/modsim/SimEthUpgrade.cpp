/*
 * Plays a module being upgraded over Ethernet, as a state machine in FState that goes from idle
 * through bootp and tftp to ok or failed. start must succeed first, as it binds the two sockets
 * whose readyRead signals drive the rest. A matching datagram in readUpMode begins a run, FRepeat
 * resends the request until readBootp takes a reply, and fetch hands the transfer to a
 * SimTftpClient that calls back into report. report records the outcome that answer gives out, and
 * a later datagram can begin a new run.
 */
#include "SimEthUpgrade.h"

#include "SimLog.h"
#include "SimRawBroadcast.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>
#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr int kBootpSize = 300;

// The common reflected CRC-32, with all bits set at the start and inverted at the end. The text
// "123456789" gives cbf43926 and empty data gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // Without the cast a byte from 0x80 up could be sign-extended and disturb the upper 24
        // bits.
        crc ^= quint8(c);
        // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Both limits are allowed, and out keeps its old value on failure.
bool toNumber(const QString &text, int lo, int hi, int *out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lo || n > hi)
        return false;
    *out = n;
    return true;
}

QHostAddress subnetBroadcast(const QHostAddress &address)
{
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : ifaces)
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            if (entry.ip() == address && !entry.broadcast().isNull())
                return entry.broadcast();
    return QHostAddress(QHostAddress::Broadcast);
}

void announce(const QString &line)
{
    std::printf("modsim: %s\n", line.toLocal8Bit().constData());
    // Output to a pipe is held back in a buffer, so a test waiting for this line would not see it
    // in time without the flush.
    std::fflush(stdout);
}

} // namespace

// toNumber stores the number inside the condition, which is why the branches for slow and loss are
// empty. A number out of range, such as "loss=95", makes its condition false and falls through to
// the error message.
bool EthUpgradeConfig::apply(const QString &option, QString *error)
{
    const int eq = option.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? option : option.left(eq)).trimmed();
    const QString value = eq < 0 ? QString() : option.mid(eq + 1).trimmed();
    if (key == QLatin1String("wrong-tag"))
        wrongTag = true;
    else if (key == QLatin1String("wrong-mac"))
        wrongMac = true;
    else if (key == QLatin1String("silent"))
        silent = true;
    else if (key == QLatin1String("lose-reply"))
        loseReply = true;
    else if (key == QLatin1String("repeat-request"))
        repeatRequest = true;
    else if (key == QLatin1String("broadcast-request"))
        broadcastRequest = true;
    else if (key == QLatin1String("slow") && toNumber(value, 0, 10000, &ackDelayMs))
        ;
    else if (key == QLatin1String("loss") && toNumber(value, 0, 90, &lossPercent))
        ;
    else if (key == QLatin1String("version") && !value.isEmpty() &&
             !value.contains(QLatin1Char(',')))
        version = value;
    else {
        *error = QStringLiteral("--upgrade takes wrong-tag, wrong-mac, silent, lose-reply, "
                                "repeat-request, broadcast-request, slow=MS (0..10000), "
                                "loss=PERCENT (0..90), version=V; got \"%1\"")
                     .arg(option);
        return false;
    }
    return true;
}

SimEthUpgrade::SimEthUpgrade(EthUpgradeConfig config, QObject *parent)
    : QObject(parent), FConfig(std::move(config))
{
    FRepeat.setInterval(FConfig.requestRepeatMs);
    connect(&FRepeat, &QTimer::timeout, this, &SimEthUpgrade::sendRequest);
}

SimEthUpgrade::~SimEthUpgrade() = default;

bool SimEthUpgrade::start(QString *error)
{
    FUpMode = new QUdpSocket(this);
    const QHostAddress upAddress =
        FConfig.any ? QHostAddress(QHostAddress::AnyIPv4) : FConfig.address;
    if (!FUpMode->bind(upAddress, FConfig.upModePort)) {
        *error = QStringLiteral("cannot bind %1:%2: %3")
                     .arg(upAddress.toString())
                     .arg(FConfig.upModePort)
                     .arg(FUpMode->errorString());
        return false;
    }
    connect(FUpMode, &QUdpSocket::readyRead, this, &SimEthUpgrade::readUpMode);
    // The port is bound on the wildcard address and shared, so other sockets that allow sharing
    // can hold it at the same time. Replies meant for them may arrive here too, and readBootp
    // sorts them out by FXid.
    FBootp = new QUdpSocket(this);
    if (!FBootp->bind(QHostAddress::AnyIPv4, FConfig.bootpClientPort,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = QStringLiteral("cannot bind 0.0.0.0:%1: %2")
                     .arg(FConfig.bootpClientPort)
                     .arg(FBootp->errorString());
        return false;
    }
    connect(FBootp, &QUdpSocket::readyRead, this, &SimEthUpgrade::readBootp);
    FRaw = std::make_unique<SimRawBroadcast>();
    // Failing to open the raw socket does not fail start: with FRaw empty, sendRequest broadcasts
    // through FBootp instead.
    QString rawError;
    if (!FRaw->open(FConfig.address, &rawError)) {
        simLog(QStringLiteral("%1; BOOTP requests leave from %2 instead of 0.0.0.0")
                   .arg(rawError, FConfig.address.toString()));
        FRaw.reset();
    }
    return true;
}

void SimEthUpgrade::readUpMode()
{
    // Reads until nothing is pending, because one readyRead may stand for several datagrams.
    while (FUpMode->hasPendingDatagrams()) {
        const QNetworkDatagram d = FUpMode->receiveDatagram();
        const QByteArray b = d.data();
        if (FConfig.verbose)
            simLog(QStringLiteral("upgrade-mode datagram of %1 bytes from %2")
                       .arg(b.size())
                       .arg(d.senderAddress().toString()));
        const QByteArray mac = QByteArray::fromHex(FConfig.mac.toLatin1());
        // Six bytes of 0xAA and four copies of the 6-byte MAC make 6 + 24 = 30 bytes. A datagram
        // carrying another module's MAC is passed over without a word.
        if (b.size() != 30 || b.left(6) != QByteArray(6, char(0xAA)) ||
            b.mid(6) != mac + mac + mac + mac)
            continue;
        if (FConfig.silent) {
            announce(QStringLiteral("upgrade %1 ignored (silent)").arg(FConfig.mac));
            continue;
        }
        enterUpgradeState();
    }
}

void SimEthUpgrade::enterUpgradeState()
{
    if (FState == QLatin1String("bootp") || FState == QLatin1String("tftp"))
        return; // already on it
    // The state has to be set before sendRequest, which gives up in any other state. A fresh FXid
    // makes late replies to an earlier run fail the check in readBootp.
    FState = QStringLiteral("bootp");
    FXid = QRandomGenerator::global()->generate();
    FiTries = 0;
    FbReplyLost = false;
    announce(QStringLiteral("upgrade %1 entered upgrade state").arg(FConfig.mac));
    sendRequest();
    FRepeat.start();
}

QByteArray SimEthUpgrade::requestBytes() const
{
    QByteArray p(kBootpSize, '\0');
    p[0] = 1; // request
    p[1] = 1; // Ethernet
    p[2] = 6;
    qToBigEndian<quint32>(FXid, p.data() + 4);
    QByteArray mac = QByteArray::fromHex(FConfig.mac.toLatin1());
    // Changes just the last byte, for example 0x01 to 0x5B, so the server sees a well-formed but
    // different MAC. The index relies on FConfig.mac holding 12 hex digits.
    if (FConfig.wrongMac)
        mac[5] = char(mac[5] ^ 0x5A);
    // The client hardware address starts at offset 28 and the server name at 44. Both replacements
    // put in as many bytes as they take out, so the packet keeps its 300 bytes.
    p.replace(28, 6, mac);
    const QByteArray tag = FConfig.wrongTag ? QByteArray("XXXX") : FConfig.tag.left(4);
    p.replace(44, tag.size(), tag);
    return p;
}

void SimEthUpgrade::sendRequest()
{
    if (FState != QLatin1String("bootp")) {
        FRepeat.stop();
        return;
    }
    // With 8 tries 2000 ms apart, requests go out from 0 to 14 s, and the tick at 16 s makes
    // FiTries 9 and reports the failure. A request that could not be sent uses up a try as well.
    if (++FiTries > FConfig.requestTries) {
        FRepeat.stop();
        report(false, {}, QStringLiteral("no BOOTP reply"));
        return;
    }
    const QByteArray request = requestBytes();
    QString error;
    bool sent = false;
    if (FRaw)
        sent = FRaw->send(request, FConfig.bootpClientPort, FConfig.bootpServerPort, &error);
    else {
        sent = FBootp->writeDatagram(request, QHostAddress::Broadcast, FConfig.bootpServerPort) ==
               request.size();
        error = FBootp->errorString();
    }
    if (!sent)
        simLog(QStringLiteral("BOOTP request not sent: %1").arg(error));
    else if (FConfig.verbose)
        simLog(QStringLiteral("BOOTP request %1 sent").arg(FiTries));
}

void SimEthUpgrade::readBootp()
{
    while (FBootp->hasPendingDatagrams()) {
        const QNetworkDatagram d = FBootp->receiveDatagram();
        const QByteArray b = d.data();
        // The first byte is 2 in a reply, which keeps out requests. The state check drops a second
        // reply to the same run, since fetch has by then moved on to tftp.
        if (FState != QLatin1String("bootp") || b.size() != kBootpSize || b[0] != 2 ||
            qFromBigEndian<quint32>(b.constData() + 4) != FXid)
            continue; // not a reply to our request
        // FRepeat is still running here, so the next request goes out as usual and the reply to it
        // is accepted.
        if (FConfig.loseReply && !FbReplyLost) {
            FbReplyLost = true;
            announce(QStringLiteral("upgrade %1 lost a BOOTP reply").arg(FConfig.mac));
            continue;
        }
        // The address given to the client is at offset 16 and the server's at 20, both in network
        // byte order.
        const QHostAddress yiaddr(qFromBigEndian<quint32>(b.constData() + 16));
        const QHostAddress siaddr(qFromBigEndian<quint32>(b.constData() + 20));
        FRepeat.stop();
        announce(QStringLiteral("upgrade %1 BOOTP reply: address %2, server %3")
                     .arg(FConfig.mac, yiaddr.toString(), siaddr.toString()));
        fetch(yiaddr, siaddr);
    }
}

void SimEthUpgrade::fetch(const QHostAddress &yiaddr, const QHostAddress &siaddr)
{
    FState = QStringLiteral("tftp");
    SimTftpClient::Config c;
    // The module takes the address the reply gives it; here that address must be ours.
    c.local = yiaddr == FConfig.address ? yiaddr : FConfig.address;
    c.server = siaddr;
    c.port = FConfig.tftpPort;
    c.ackDelayMs = FConfig.ackDelayMs;
    c.lossPercent = FConfig.lossPercent;
    c.repeatRequest = FConfig.repeatRequest;
    if (FConfig.broadcastRequest)
        c.requestTo = subnetBroadcast(FConfig.address);
    c.verbose = FConfig.verbose;
    // Removes the client of an earlier run. fetch is reached from readBootp and not from the
    // client's callback, so the client is not deleted in the middle of its own call.
    delete FTftp;
    FTftp = new SimTftpClient(
        c,
        [this](bool ok, const QByteArray &data, const QString &error) { report(ok, data, error); },
        this);
    QString error;
    if (!FTftp->start(&error))
        report(false, {}, error);
}

// A run ends here whether the request went unanswered, the transfer failed or an image arrived.
// The checks can turn a good transfer into a failure, but not the other way round.
void SimEthUpgrade::report(bool ok, const QByteArray &image, const QString &error)
{
    QString why = error;
    if (ok && image.isEmpty()) {
        ok = false;
        why = QStringLiteral("empty image");
    }
    // The first 4 bytes of the file are not part of the image: a file of 1004 bytes is matched by
    // an image of 1000.
    if (ok && !FConfig.expectFile.isEmpty()) {
        QFile expected(FConfig.expectFile);
        if (!expected.open(QIODevice::ReadOnly))
            ok = false, why = QStringLiteral("cannot read %1").arg(FConfig.expectFile);
        else if (expected.readAll().mid(4) != image)
            ok = false, why = QStringLiteral("image differs from %1").arg(FConfig.expectFile);
    }
    // Set for a failed run too, so answer does not show the numbers of an earlier one; without an
    // image both become 0.
    FiBytes = image.size();
    FCrc = crc32(image);
    FState = ok ? QStringLiteral("ok") : QStringLiteral("failed");
    // The version is handed over before the result is printed, so whoever reads the "ok" line can
    // count on that call having been made.
    if (ok && !FConfig.version.isEmpty() && FConfig.installed)
        FConfig.installed(FConfig.version);
    announce(ok ? QStringLiteral("upgrade %1 ok %2 bytes crc32 %3")
                      .arg(FConfig.mac)
                      .arg(FiBytes)
                      .arg(FCrc, 8, 16, QLatin1Char('0'))
                : QStringLiteral("upgrade %1 failed: %2").arg(FConfig.mac, why));
}

// Case and the line ending of the request do not matter. No value means the command is not handled
// here; before the first run the answer is "+OK=idle,0,00000000".
std::optional<QByteArray> SimEthUpgrade::answer(const QByteArray &request) const
{
    if (request.trimmed().toUpper() != "AT+FWUPST")
        return std::nullopt;
    return QStringLiteral("+OK=%1,%2,%3\r\n\r\n")
        .arg(FState)
        .arg(FiBytes)
        .arg(FCrc, 8, 16, QLatin1Char('0'))
        .toLatin1();
}
