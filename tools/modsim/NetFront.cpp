/*
 * Takes datagrams off the bound sockets, lets the addressed module produce a text, and sends it
 * back to the asking peer from that module's own socket. Requests on a module's socket go through
 * handleDatagram(), which tries the search word, then the command hook, then the module. The
 * broadcast socket serves searches only, and each entry answers those itself. Command answers pass
 * through the entry's fault plan and outbox before write(), while search answers go there directly
 * or after a timer. Sockets, timers and callbacks share the entry by raw pointer, and moveModule()
 * may replace its socket between a request and the answer.
 */
#include "NetFront.h"

#include "SimLog.h"
#include "SimOutbox.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A search answered by a thousand modules at once must not be lost in a full buffer; the
// default (about 208 KiB) holds only some 256 small datagrams.
constexpr int kReceiveBuffer = 1 << 20;
// Larger than any UDP payload over IPv4 (at most 65507 bytes), so a read never cuts a datagram
// short.
constexpr qint64 kMaxDatagram = 65536;

QString endpoint(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

// Binds by hand so that the socket options are exactly ours: SO_REUSEADDR only where several
// sockets must share an address (the broadcast and wildcard ones), so a second simulator on a
// module's own address fails loudly instead of stealing half of its datagrams.
int bindNative(const QHostAddress &address, quint16 port, QString *error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const bool shared = address == QHostAddress::Broadcast || address == QHostAddress::AnyIPv4;
    const int one = 1;
    const int buffer = kReceiveBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // Has to come before bind(), which is where the kernel decides whether the address may be
    // shared.
    if (shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // toIPv4Address() gives host byte order, but the socket address needs network order.
    sa.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        *error = QStringLiteral("cannot bind %1: %2")
                     .arg(endpoint(address, port), QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

NetFront::NetFront(NetConfig config, QObject *parent) : QObject(parent), FConfig(std::move(config))
{
}

NetFront::~NetFront() = default;

// Returns a socket owned by this object, or nullptr with *error filled in, so error must not be
// null.
QUdpSocket *NetFront::bindSocket(const QHostAddress &address, QString *error)
{
    const int fd = bindNative(address, FConfig.port, error);
    if (fd < 0)
        return nullptr;
    auto *socket = new QUdpSocket(this);
    // BoundState tells Qt that the descriptor already has its address. The socket takes over the
    // descriptor only on success, so after a failure it is still ours to close.
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *error = socket->errorString();
        ::close(fd);
        delete socket;
        return nullptr;
    }
    return socket;
}

bool NetFront::addModule(std::unique_ptr<SimModule> module, const QHostAddress &bindAddress,
                         QString *error)
{
    // Binding comes first: on failure no entry is made, and the module is destroyed along with the
    // parameter that owns it.
    QUdpSocket *socket = bindSocket(bindAddress, error);
    if (!socket)
        return false;
    auto entry = std::make_unique<Entry>();
    const SimBehaviour &how = module->behaviour();
    // The plan reads the module's behaviour and number, so it is built before the module is moved
    // into the entry and the parameter becomes null.
    entry->plan = std::make_unique<SimFaultPlan>(how.faults, how.delayMs, FConfig.seed,
                                                 module->identity().number);
    entry->module = std::move(module);
    entry->socket = socket;
    entry->outbox = new SimOutbox(socket);
    // The callbacks keep this pointer. It stays valid as FEntries grows, because the vector moves
    // only the unique_ptrs and not the entries they own.
    Entry *raw = entry.get();
    connect(socket, &QUdpSocket::readyRead, this, [this, raw] { readModule(*raw); });
    raw->module->setOnAddressChange(
        [this, raw](const QString &ip) { return moveModule(*raw, ip); });
    FEntries.push_back(std::move(entry));
    return true;
}

bool NetFront::moveModule(Entry &entry, const QString &ip)
{
    // Bound to the wildcard address it hears on every address already.
    if (entry.socket->localAddress() == QHostAddress(QHostAddress::AnyIPv4))
        return true;
    QString error;
    // The new socket is bound before the old one is given up, so when the address can't be taken
    // the module goes on answering where it was.
    QUdpSocket *socket = bindSocket(QHostAddress(ip), &error);
    const int number = entry.module->identity().number;
    if (!socket) {
        simLog(QStringLiteral("module %1 cannot move to %2 (%3): it stays at %4")
                   .arg(number)
                   .arg(ip, error, entry.socket->localAddress().toString()));
        return false;
    }
    QUdpSocket *old = entry.socket;
    entry.socket = socket;
    // The outbox is a child of the old socket and would be deleted with it, along with the answers
    // still waiting. Those answers then leave from the new address, since write() looks up the
    // socket when it sends.
    entry.outbox->setParent(socket);
    Entry *raw = &entry;
    connect(socket, &QUdpSocket::readyRead, this, [this, raw] { readModule(*raw); });
    // Deferred, because the move may be running inside a read from this very socket. Search
    // answers still delayed on it are dropped when it goes.
    old->deleteLater();
    if (FConfig.verbose)
        simLog(QStringLiteral("module %1 moved to %2").arg(number).arg(ip));
    return true;
}

QList<SimModule *> NetFront::modules() const
{
    QList<SimModule *> out;
    for (const auto &entry : FEntries)
        out << entry->module.get();
    return out;
}

bool NetFront::listenBroadcast(QString *error)
{
    FBroadcast = bindSocket(QHostAddress::Broadcast, error);
    if (!FBroadcast)
        return false;
    connect(FBroadcast, &QUdpSocket::readyRead, this, &NetFront::readBroadcast);
    return true;
}

void NetFront::readModule(Entry &entry)
{
    // Drains the socket, as one readyRead may stand for several datagrams. entry.socket is looked
    // up on each pass, so the loop carries on with the new socket if a request moved the module.
    while (entry.socket->hasPendingDatagrams()) {
        const QNetworkDatagram dgram = entry.socket->receiveDatagram(kMaxDatagram);
        if (FConfig.verbose)
            simLogTraffic(endpoint(dgram.senderAddress(), dgram.senderPort()),
                          endpoint(entry.socket->localAddress(), entry.socket->localPort()),
                          dgram.data());
        // UDP allows empty datagrams, and a failed read also yields no data; neither is a request.
        if (dgram.data().isEmpty())
            continue;
        handleDatagram(entry, dgram.data(), dgram.senderAddress(),
                       static_cast<quint16>(dgram.senderPort()));
    }
}

void NetFront::readBroadcast()
{
    while (FBroadcast->hasPendingDatagrams()) {
        const QNetworkDatagram dgram = FBroadcast->receiveDatagram(kMaxDatagram);
        if (FConfig.verbose)
            simLogTraffic(endpoint(dgram.senderAddress(), dgram.senderPort()),
                          QStringLiteral("broadcast"), dgram.data());
        if (!SimModule::isSearchWord(dgram.data(), FConfig.searchWord))
            continue; // commands reach a module only on its own address
        // One broadcast brings one answer per module, each from its own socket, so the searcher
        // can tell them apart by sender address.
        for (auto &entry : FEntries)
            answerSearch(*entry, dgram.senderAddress(), static_cast<quint16>(dgram.senderPort()));
    }
}

void NetFront::handleDatagram(Entry &entry, const QByteArray &data, const QHostAddress &peer,
                              quint16 peerPort)
{
    if (SimModule::isSearchWord(data, FConfig.searchWord)) {
        answerSearch(entry, peer, peerPort);
        return;
    }
    if (FCommandHook)
        if (const auto answer = FCommandHook(data)) {
            // The hook's answer meets the same faults as a module's own, but with a split position
            // of 0 it is always sent whole.
            postAnswer(entry, SimReply{*answer, 0}, true, peer, peerPort);
            return;
        }
    Entry *raw = &entry;
    // Set before the request is handled, so that texts the module produces later on have a peer to
    // go to. The peer is captured by value because the datagram is gone by then.
    entry.module->setReplyRoute([this, raw, peer, peerPort](const QByteArray &bytes) {
        postAnswer(*raw, SimReply{bytes, 0}, false, peer, peerPort);
    });
    if (const auto reply = entry.module->handleRequest(data))
        postAnswer(entry, *reply, true, peer, peerPort);
}

void NetFront::answerSearch(Entry &entry, const QHostAddress &peer, quint16 peerPort)
{
    // Never split: a search answer in pieces would hide the module from every search.
    // The search answer keeps only the fixed --delay: faults are for command answers.
    const QByteArray answer = entry.module->searchAnswer();
    if (answer.isEmpty())
        return;
    const int delay = entry.module->behaviour().delayMs;
    if (delay <= 0) {
        write(entry, answer, 0, peer, peerPort);
        return;
    }
    Entry *raw = &entry;
    // The socket is the timer's context: if it is destroyed before the delay ends, the answer is
    // not sent.
    QTimer::singleShot(delay, entry.socket, [this, raw, answer, peer, peerPort] {
        write(*raw, answer, 0, peer, peerPort);
    });
}

void NetFront::postAnswer(Entry &entry, const SimReply &reply, bool ofCommand,
                          const QHostAddress &peer, quint16 peerPort)
{
    const SimPlan plan = entry.plan->plan(reply, simClockMs(), ofCommand);
    const int number = entry.module->identity().number;
    if (plan.lost && FConfig.verbose)
        simLog(QStringLiteral("module %1: answer lost").arg(number));
    Entry *raw = &entry;
    // A plan can hold several deliveries for one reply, such as the answer and a duplicate, each
    // posted with its own due time. The delivery is copied into the callback because the plan ends
    // with this function.
    for (const SimDelivery &d : plan.deliveries)
        entry.outbox->post(d.dueMs, [this, raw, d, number, peer, peerPort] {
            if (FConfig.verbose && d.kind != SimDelivery::Kind::Answer)
                simLog(QStringLiteral("module %1: %2 answer")
                           .arg(number)
                           .arg(d.kind == SimDelivery::Kind::Stale ? QLatin1String("stale")
                                                                   : QLatin1String("duplicate")));
            write(*raw, d.reply.bytes, d.reply.splitAt, peer, peerPort);
        });
}

void NetFront::write(Entry &entry, const QByteArray &bytes, int splitAt, const QHostAddress &peer,
                     quint16 peerPort)
{
    QList<QByteArray> pieces{bytes};
    // Both pieces must be non-empty: 10 bytes with splitAt 4 go out as 4 and 6, while splitAt 0 or
    // 10 leaves one datagram.
    if (entry.module->behaviour().split && splitAt > 0 && splitAt < bytes.size())
        pieces = {bytes.left(splitAt), bytes.mid(splitAt)};
    QUdpSocket *socket = entry.socket;
    for (const QByteArray &piece : pieces) {
        if (FConfig.verbose)
            simLogTraffic(endpoint(socket->localAddress(), socket->localPort()),
                          endpoint(peer, peerPort), piece);
        // A failed send is logged and not repeated; a second piece is still tried.
        if (socket->writeDatagram(piece, peer, peerPort) < 0)
            simLog(QStringLiteral("send to %1 failed: %2")
                       .arg(endpoint(peer, peerPort), socket->errorString()));
    }
}
