#include "fwup/uTftpWorker.h"

#include "fwup/uTftpFdBudget.h"
#include "fwup/uTftpRoot.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace {

// Datagrams taken from one socket per turn of the loop, so one busy peer cannot starve others.
constexpr int CDrainBurst = 64;
constexpr TTftpMs CProgressInterval{50};
constexpr std::size_t CRecvCap = 65536;

QString Who(const TTftpEndpoint &APeer)
{
    return QStringLiteral("%1:%2").arg(APeer.Host().toString()).arg(APeer.Port());
}

int MsUntil(TTftpTime ANow, TTftpTime ADeadline)
{
    if (ADeadline <= ANow)
        return 0;
    const auto ms = std::chrono::ceil<TTftpMs>(ADeadline - ANow).count();
    return static_cast<int>(std::min<qint64>(ms, 60000));
}

} // namespace

TTftpWorker::TTftpWorker(TTftpServer *AOwner)
    : FOwner(AOwner), FFdLimit(TftpRaiseFdLimit()), FBuf(CRecvCap + 4)
{
    FFdCap = TftpTransferCapFor(FFdLimit, TftpOpenFdCount());
    FThread = std::thread([this] { Run(); });
}

TTftpWorker::~TTftpWorker()
{
    FStop = true;
    FWakeup.Ring();
    FThread.join();
}

void TTftpWorker::Post(std::function<void()> ACommand)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FCommands.push_back(std::move(ACommand));
    }
    FWakeup.Ring();
}

void TTftpWorker::RunCommands()
{
    std::deque<std::function<void()>> commands;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        commands.swap(FCommands);
    }
    for (auto &command : commands)
        command();
}

void TTftpWorker::SetLimits(int AiMaxBlkSize, int AiMaxWindow)
{
    FMaxBlkSize = std::clamp(AiMaxBlkSize, CTftpMinBlkSize, CTftpMaxBlkSize);
    FMaxWindow = std::clamp(AiMaxWindow, 1, 1024);
}

void TTftpWorker::AdoptListener(std::shared_ptr<TTftpSocket> ASocket, const QString &ARoot)
{
    FListener = std::move(ASocket);
    FRoot = ARoot;
}

void TTftpWorker::Run()
{
    std::vector<int> fds;
    std::unique_ptr<bool[]> ready;
    std::size_t readyCap = 0;
    while (!FStop) {
        const int timeout = ServeTimers(TTftpClock::now());
        // Finished transfers leave here only, so indexes stay valid through one turn.
        FActive.erase(
            std::remove_if(FActive.begin(), FActive.end(), [](const auto &a) { return a->Done; }),
            FActive.end());
        fds.clear();
        fds.push_back(FWakeup.Fd());
        const bool listening = FListener != nullptr && FListener->IsOpen();
        if (listening)
            fds.push_back(FListener->Fd());
        const std::size_t first = fds.size();
        const std::size_t count = FActive.size();
        for (const auto &a : FActive)
            fds.push_back(a->Socket.Fd());
        if (fds.size() > readyCap) {
            readyCap = fds.size() * 2;
            ready.reset(new bool[readyCap]);
        }
        if (!TftpWaitReadable(fds.data(), ready.get(), fds.size(), timeout))
            break;
        if (ready[0]) {
            FWakeup.Drain();
            RunCommands();
        }
        if (listening && ready[1])
            DrainListener();
        for (std::size_t i = 0; i < count; ++i)
            if (ready[first + i] && !FActive[i]->Done)
                DrainTransfer(*FActive[i]);
    }
}

// Resends what is due, ends silent transfers and undecided requests; returns the wait until the
// next deadline in ms (-1: none).
int TTftpWorker::ServeTimers(TTftpTime ANow)
{
    std::optional<TTftpTime> next;
    for (auto &a : FActive) {
        if (a->Done || !a->Transfer)
            continue;
        if (a->Transfer->Deadline() <= ANow) {
            TTftpSendPlan plan;
            if (!a->Transfer->OnTimeout(ANow, plan)) {
                Finish(*a, false, QStringLiteral("Timed out: no answer from the peer"));
                continue;
            }
            if (!SendPlan(*a, plan))
                continue;
        }
        const TTftpTime d = a->Transfer->Deadline();
        next = next ? std::min(*next, d) : d;
    }
    for (std::size_t i = 0; i < FPending.size();) {
        if (FPending[i].Deadline <= ANow) {
            const TPending p = FPending[i];
            FPending.erase(FPending.begin() + static_cast<std::ptrdiff_t>(i));
            Refuse(p.Id, p.Request, p.Peer, teAccessViolation,
                   QStringLiteral("Request not answered"));
            continue;
        }
        next = next ? std::min(*next, FPending[i].Deadline) : FPending[i].Deadline;
        ++i;
    }
    return next ? MsUntil(ANow, *next) : -1;
}

void TTftpWorker::DrainListener()
{
    for (int n = 0; n < CDrainBurst; ++n) {
        TTftpEndpoint peer;
        QHostAddress local;
        const long len = FListener->Receive(FBuf.data(), CRecvCap, peer, &local);
        if (len < 0)
            return;
        OnRequest(QByteArray(FBuf.data(), len), peer, local);
    }
}

// One datagram per wake-up: a transfer's peer sends one ACK per window, so a second receive
// would nearly always come back empty, and a flood on one port cannot hold up the others.
void TTftpWorker::DrainTransfer(TActive &AActive)
{
    TTftpEndpoint from;
    const long len = AActive.Socket.Receive(FBuf.data(), CRecvCap, from);
    if (len >= 0)
        OnTransferDatagram(AActive, FBuf.data(), static_cast<std::size_t>(len), from);
}

void TTftpWorker::OnTransferDatagram(TActive &AActive, const char *AData, std::size_t ALen,
                                     const TTftpEndpoint &AFrom)
{
    if (AFrom != AActive.Peer) {
        OnStray(AActive, AData, ALen, AFrom);
        return;
    }
    const quint16 op = TftpOpcode(AData, ALen);
    if (op == toAck) {
        quint16 block = 0;
        if (!ParseTftpAck(AData, ALen, block))
            return; // a truncated ACK: as if lost
        const TTftpTime now = TTftpClock::now();
        TTftpSendPlan plan;
        switch (AActive.Transfer->OnAck(block, now, plan)) {
        case TTftpAckResult::Advanced:
            if (SendPlan(AActive, plan))
                Progress(AActive, now, false);
            break;
        case TTftpAckResult::Finished:
            Finish(AActive, true, {});
            break;
        case TTftpAckResult::Duplicate:
        case TTftpAckResult::Unexpected:
            break;
        }
        return;
    }
    if (op == toError) {
        quint16 code = 0;
        QByteArray msg;
        ParseTftpError(AData, ALen, code, msg);
        Finish(AActive, false,
               QStringLiteral("Peer error %1: %2").arg(code).arg(TftpPrintable(msg)));
        return;
    }
    if (ALen < 2)
        return;
    const QByteArray err = BuildTftpError(teIllegalOperation, "Illegal TFTP operation");
    AActive.Socket.Send(err.constData(), static_cast<std::size_t>(err.size()), AActive.Peer);
    Finish(AActive, false, QStringLiteral("Illegal TFTP operation %1 from the peer").arg(op));
}

// RFC 1350 §4: a packet from another port is answered with an error and the transfer goes on
// undisturbed. An error packet is never answered (two ports answering each other's errors would
// never stop), and the answers and log lines for one stray peer are rationed.
void TTftpWorker::OnStray(TActive &AActive, const char *AData, std::size_t ALen,
                          const TTftpEndpoint &AFrom)
{
    const bool isError = TftpOpcode(AData, ALen) == toError;
    if (!FStrayLimit.Allow(AFrom, TTftpClock::now()))
        return;
    if (!isError) {
        const QByteArray err = BuildTftpError(teUnknownTid, "Unknown transfer ID");
        AActive.Socket.Send(err.constData(), static_cast<std::size_t>(err.size()), AFrom);
    }
    QString line = QStringLiteral("Datagram from %1 to the transfer of %2: %3")
                       .arg(Who(AFrom), Who(AActive.Peer),
                            isError ? QStringLiteral("error packet, not answered")
                                    : QStringLiteral("unknown transfer ID"));
    if (const qint64 dropped = FStrayLimit.TakeSuppressed())
        line += QStringLiteral(" (%1 more stray datagrams not answered)").arg(dropped);
    Log(line);
}

void TTftpWorker::OnRequest(const QByteArray &ADatagram, const TTftpEndpoint &APeer,
                            const QHostAddress &ALocal)
{
    const quint16 op =
        TftpOpcode(ADatagram.constData(), static_cast<std::size_t>(ADatagram.size()));
    if (op == toError || APeer.Port() == 0)
        return; // never answer an error with an error
    if (op == toWrq) {
        SendLoneError(ALocal, APeer, teAccessViolation, QStringLiteral("Write not allowed"));
        Log(QStringLiteral("Write request from %1 refused").arg(Who(APeer)));
        return;
    }
    const TTftpParsedRequest parsed = ParseTftpRequest(ADatagram);
    if (!parsed.Ok) {
        SendLoneError(ALocal, APeer, parsed.ErrorCode, parsed.ErrorText);
        Log(QStringLiteral("Request from %1 refused: %2 [%3]")
                .arg(Who(APeer), parsed.ErrorText, TftpPrintable(ADatagram.left(64))));
        return;
    }
    TTftpRequest req;
    req.Peer = APeer.Host();
    req.PeerPort = APeer.Port();
    req.Local = ALocal;
    req.FileName = QFile::decodeName(parsed.FileName);
    req.Mode = QString::fromLatin1(parsed.Mode);
    req.BlkSize = parsed.Options.BlkSize;
    req.TSize = parsed.Options.TSize;
    req.Timeout = parsed.Options.Timeout;
    req.WindowSize = parsed.Options.WindowSize;

    // A request repeated by a client whose first answer is still on its way is not a new one.
    for (const TPending &p : FPending)
        if (p.Peer == APeer)
            return;
    for (auto &a : FActive) {
        if (a->Done || a->Peer != APeer)
            continue;
        if (a->Request.FileName == req.FileName && a->Transfer->BlocksAcked() == 0)
            return;
        // The client has moved on to a new request from the same port: the old one is dead,
        // and its end is no verdict on anything.
        Replace(*a);
    }
    const int running = static_cast<int>(FPending.size()) +
                        static_cast<int>(std::count_if(FActive.begin(), FActive.end(),
                                                       [](const auto &a) { return !a->Done; }));
    const quint64 id = ++FNextId;
    if (running >= TransferCap(running)) {
        Refuse(id, req, APeer, teNotDefined, QStringLiteral("Server busy, try again later"));
        return;
    }
    Decide(id, req, APeer);
}

int TTftpWorker::TransferCap(int AiRunning)
{
    if (AiRunning >= FFdCap && AiRunning < FMaxTransfers) {
        // Count again: what the transfers hold comes back when they end, and the owner may have
        // opened or closed descriptors of its own meanwhile.
        const int held =
            2 * static_cast<int>(std::count_if(FActive.begin(), FActive.end(),
                                               [](const auto &a) { return !a->Done; }));
        const int open = TftpOpenFdCount();
        FFdCap = TftpTransferCapFor(FFdLimit, open < 0 ? -1 : std::max(0, open - held));
    }
    return std::min(FMaxTransfers, FFdCap);
}

void TTftpWorker::Decide(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer)
{
    if (FDecider) {
        Apply(AId, ARequest, APeer, FDecider(ARequest));
    } else if (!FRoot.isEmpty()) {
        Apply(AId, ARequest, APeer, TftpGrantUnderRoot(FRoot, ARequest.FileName));
    } else {
        FPending.push_back({AId, ARequest, APeer, TTftpClock::now() + FTiming.GiveUp});
        Q_EMIT FOwner->readRequest(AId, ARequest);
    }
}

void TTftpWorker::OnCancel(quint64 AId)
{
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [AId](const TPending &p) { return p.Id == AId; }),
                   FPending.end());
    for (auto &a : FActive)
        if (a->Id == AId && !a->Done)
            Replace(*a);
}

void TTftpWorker::OnGrant(quint64 AId, const TTftpGrant &AGrant)
{
    const auto it = std::find_if(FPending.begin(), FPending.end(),
                                 [AId](const TPending &p) { return p.Id == AId; });
    if (it == FPending.end())
        return;
    const TPending p = *it;
    FPending.erase(it);
    Apply(p.Id, p.Request, p.Peer, AGrant);
}

void TTftpWorker::Apply(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer,
                        const TTftpGrant &AGrant)
{
    if (!AGrant.Allowed) {
        Refuse(AId, ARequest, APeer, AGrant.ErrorCode, AGrant.ErrorText);
        return;
    }
    auto active = std::make_unique<TActive>();
    quint16 code = teNotDefined;
    QString error;
    const bool opened = AGrant.Path.isEmpty()
                            ? active->Source.OpenData(AGrant.Data, AGrant.Offset, code, error)
                            : active->Source.OpenFile(AGrant.Path, AGrant.Offset, code, error);
    if (!opened ||
        (ARequest.Mode == QLatin1String("netascii") && !active->Source.ToNetascii(code, error))) {
        Refuse(AId, ARequest, APeer, code, error);
        return;
    }
    const QHostAddress local =
        ARequest.Local.isNull()
            ? (APeer.Addr.ss_family == AF_INET6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4)
            : ARequest.Local;
    if (!active->Socket.Open(local, 0, false, error)) {
        const int err = active->Socket.LastErrno();
        const bool noFd = err == EMFILE || err == ENFILE;
        Refuse(AId, ARequest, APeer, teNotDefined,
               noFd ? QStringLiteral("Server busy, try again later")
                    : QStringLiteral("No socket: %1").arg(error));
        return;
    }

    // Options (RFC 2347): each one we accept is echoed in the OACK with the value we use.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    int blkSize = CTftpDefaultBlkSize;
    int window = 1;
    TTftpTiming timing = FTiming;
    if (ARequest.BlkSize > 0) {
        // A block larger than the link's MTU would travel as IP fragments: one lost fragment
        // loses the block, and some peers drop fragments altogether.
        int limit = FMaxBlkSize;
        const int linkMax = ARequest.Local.isNull() ? 0 : TftpMaxBlkSizeFor(ARequest.Local);
        if (linkMax >= CTftpMinBlkSize)
            limit = std::min(limit, linkMax);
        blkSize = std::min(ARequest.BlkSize, limit);
        options.emplace_back("blksize", QByteArray::number(blkSize));
    }
    // An empty file's size is left unsaid: some clients (curl) take a tsize of 0 in the OACK
    // for a broken answer and abort; the empty block says it anyway.
    if (ARequest.TSize >= 0 && active->Source.Size() > 0)
        options.emplace_back("tsize", QByteArray::number(active->Source.Size()));
    if (ARequest.Timeout > 0) {
        // The peer's timeout bounds our resend interval; the measured round trip still sets it
        // below that, so one lost packet costs a round trip or so, not whole seconds.
        timing.MaxRto = std::max(timing.MinRto, TTftpMs(ARequest.Timeout * 1000));
        timing.InitialRto = std::min(timing.InitialRto, timing.MaxRto);
        options.emplace_back("timeout", QByteArray::number(ARequest.Timeout));
    }
    if (ARequest.WindowSize > 0) {
        window = std::min(ARequest.WindowSize, FMaxWindow);
        options.emplace_back("windowsize", QByteArray::number(window));
    }
    if (!options.empty())
        active->Oack = BuildTftpOack(options);

    const TTftpTime now = TTftpClock::now();
    active->Id = AId;
    active->Request = ARequest;
    active->Peer = APeer;
    active->LastProgressSignal = now;
    active->Transfer.emplace(active->Source.Size(), blkSize, window, !options.empty(), timing, now);
    TActive &a = *active;
    FActive.push_back(std::move(active));
    Q_EMIT FOwner->transferStarted(AId, ARequest, a.Source.Size());
    SendPlan(a, a.Transfer->Start(now));
}

bool TTftpWorker::SendPlan(TActive &AActive, const TTftpSendPlan &APlan)
{
    const TTftpTransfer &t = *AActive.Transfer;
    qint64 first = APlan.First;
    if (first == 0) {
        AActive.Socket.Send(AActive.Oack.constData(), static_cast<std::size_t>(AActive.Oack.size()),
                            AActive.Peer);
        ++first;
    }
    if (first > APlan.Last)
        return true;
    // The whole burst is built first and goes out in one call.
    const int count = static_cast<int>(APlan.Last - first + 1);
    const std::size_t stride = static_cast<std::size_t>(t.BlkSize() + CTftpHeaderSize);
    if (FOut.size() < stride * static_cast<std::size_t>(count))
        FOut.resize(stride * static_cast<std::size_t>(count));
    int lastLen = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 b = first + i;
        char *packet = FOut.data() + stride * static_cast<std::size_t>(i);
        lastLen = t.BlockLength(b);
        if (!AActive.Source.Read(t.BlockOffset(b), packet + CTftpHeaderSize, lastLen)) {
            const QByteArray err = BuildTftpError(teNotDefined, "Read error");
            AActive.Socket.Send(err.constData(), static_cast<std::size_t>(err.size()),
                                AActive.Peer);
            Finish(AActive, false, QStringLiteral("The file could not be read any more"));
            return false;
        }
        PutTftpDataHeader(packet, TTftpTransfer::WireBlock(b));
    }
    AActive.Socket.SendMany(FOut.data(), stride,
                            static_cast<std::size_t>(lastLen + CTftpHeaderSize), count,
                            AActive.Peer);
    return true;
}

void TTftpWorker::Progress(TActive &AActive, TTftpTime ANow, bool AForce)
{
    if (!AForce && ANow - AActive.LastProgressSignal < CProgressInterval)
        return;
    AActive.LastProgressSignal = ANow;
    Q_EMIT FOwner->transferProgress(AActive.Id, AActive.Transfer->BlocksAcked(),
                                    AActive.Transfer->BlockCount());
}

void TTftpWorker::Finish(TActive &AActive, bool AOk, const QString &AError)
{
    if (AActive.Done)
        return;
    AActive.Done = true;
    if (AOk)
        Progress(AActive, TTftpClock::now(), true);
    Q_EMIT FOwner->transferStats(AActive.Id, AActive.Transfer->BlocksSent(),
                                 AActive.Transfer->BlocksResent());
    // Socket and file go now, not when the record is dropped at the top of the loop.
    AActive.Socket.Close();
    AActive.Source.Close();
    Q_EMIT FOwner->transferFinished(AActive.Id, AOk, AError);
}

void TTftpWorker::Replace(TActive &AActive)
{
    if (AActive.Done)
        return;
    AActive.Done = true;
    AActive.Socket.Close();
    AActive.Source.Close();
    Q_EMIT FOwner->transferReplaced(AActive.Id);
}

void TTftpWorker::Refuse(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer,
                         quint16 ACode, const QString &AText)
{
    SendLoneError(ARequest.Local, APeer, ACode, AText);
    Q_EMIT FOwner->requestRefused(AId, ARequest, AText);
}

void TTftpWorker::SendLoneError(const QHostAddress &ALocal, const TTftpEndpoint &APeer,
                                quint16 ACode, const QString &AText)
{
    TTftpSocket socket;
    QString error;
    const QHostAddress local =
        ALocal.isNull()
            ? (APeer.Addr.ss_family == AF_INET6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4)
            : ALocal;
    const QByteArray err = BuildTftpError(ACode, AText.toUtf8());
    if (socket.Open(local, 0, false, error))
        socket.Send(err.constData(), static_cast<std::size_t>(err.size()), APeer);
    else if (FListener != nullptr && FListener->IsOpen())
        // No descriptor for a port of its own: an answer from the request port still tells the
        // client, where silence would leave it retrying.
        FListener->Send(err.constData(), static_cast<std::size_t>(err.size()), APeer);
}

void TTftpWorker::Log(const QString &AText)
{
    Q_EMIT FOwner->logMessage(AText);
}
