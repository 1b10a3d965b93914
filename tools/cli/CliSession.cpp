#include "tools/cli/CliSession.h"

#include "base/uProFun.h"
#include "base/uPublic.h"
#include "base/uWireText.h"
#include "log/uLogSink.h"
#include "model/uRestartOrder.h"
#include "store/uAddressBook.h"
#include "tools/cli/CliQuietEnd.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliText.h"
#include "transport/uCommCtrl.h"
#include "transport/uUartTrx.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Extra time a queue run gets beyond its worst case, for scheduling slack.
constexpr int CQueueSlackMs = 2000;

// Two runs at once both want the search port: the second names who holds it, so the user
// knows to wait for that run rather than doubt the addresses. The text follows the addresses.
QString WhyPortRefused(quint16 AiPort, const QStringList &AAddresses)
{
    const qint64 pid = GetUdpPortOwnerPid(AiPort, AAddresses);
    if (pid > 0) {
        const QString path = GetProcessPath(pid);
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("vanta-cli") || name == QLatin1String("Vanta"))
            return QStringLiteral(": another run holds the port: %1 (pid %2); wait for it to end "
                                  "or choose another --port")
                .arg(name)
                .arg(pid);
        return QStringLiteral(": the port is held by another program: %1 (pid %2); choose "
                              "another --port")
            .arg(path.isEmpty() ? QStringLiteral("?") : path)
            .arg(pid);
    }
    if (IsUdpPortHeld(AiPort, AAddresses))
        return QStringLiteral(": the port is held by another process (perhaps another run of "
                              "vanta-cli; /proc does not tell which); wait for it to end or "
                              "choose another --port");
    return QStringLiteral(" (is every --bind address local?)");
}

void WriteLogEntry(const TLogEntry &AEntry)
{
    const QString line = AEntry.Head.isEmpty()
                             ? EscapeForLine(AEntry.Msg)
                             : AEntry.Head.trimmed() + QLatin1Char(' ') + EscapeForLine(AEntry.Msg);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

} // namespace

TCliSession::TCliSession(const TCliOptions &AOptions, QObject *AParent)
    : QObject(AParent), FOptions(AOptions)
{
    if (FOptions.bVerbose) {
        FLog = new TLogSink(this);
        FLog->setTap(WriteLogEntry);
    }
}

TCliSession::~TCliSession()
{
    Close();
    FlushLog();
}

bool TCliSession::Open(QString &AsError)
{
    const bool ok = FOptions.bSerial ? OpenSerial(AsError) : OpenNetwork(AsError);
    // One refused command says nothing about the next: a read goes on past it.
    if (FTrx != nullptr) {
        FTrx->SetRefusalPolicy(TRefusalPolicy::GoOn);
        FTrx->RegisterOnActiveChanged([this](bool AbActive) {
            if (AbActive || FUart == nullptr)
                return;
            FbPortGone = true;
            if (FWaiting != nullptr)
                FWaiting->quit();
        });
    }
    FlushLog();
    return ok;
}

void TCliSession::Close()
{
    if (FTrx != nullptr && FTrx->GetIsActive())
        FTrx->SetIsActive(false);
}

TTrxSettings TCliSession::TrxSettings() const
{
    TTrxSettings settings;
    settings.sSearchWord = FOptions.sSearchWord;
    settings.bShowStream = true; // --verbose shows everything; without it there is no log
    return settings;
}

bool TCliSession::OpenNetwork(QString &AsError)
{
    FUdp = new TUdpTrx(this, TrxSettings());
    FTrx = FUdp;
    FUdp->UdpSvr()->setOnUDPRead([this](const QByteArray &ABytes, const TUdpBinding &ABinding) {
        OnRawReceived(FUdp->DevOfReply(ABinding), ABytes);
        FUdp->UdpSvrUDPRead(ABytes, ABinding);
    });
    if (FLog != nullptr)
        FUdp->CreatLogCtrl(FLog);
    QStringList addresses = FOptions.BindAddresses;
    if (!addresses.isEmpty()) {
        FUdp->UdpSvr()->setAddressSource([addresses](QStringList &AList) {
            AList = addresses;
            return static_cast<int>(AList.size());
        });
    } else {
        GetLocalIpList(addresses);
    }
    TrUdpTrxParam param;
    param._sSearchWord = FOptions.sSearchWord;
    param._iSearchPort = FOptions.iSearchPort;
    param._iBindPort = FOptions.iSearchPort;
    FUdp->SetTrxParam(param);
    FUdp->SetQueueParams(static_cast<quint32>(FOptions.iIntervalMs), FOptions.iReSendNum);
    if (addresses.isEmpty()) {
        AsError = QStringLiteral("no local IPv4 address to search from");
        return false;
    }
    if (!LoadTargets(AsError))
        return false;
    if (FUdp->UdpSvr()->F5Bindings(FOptions.iSearchPort) && FUdp->GetIsActive())
        return true;
    AsError = QStringLiteral("cannot bind UDP port %1 on %2%3")
                  .arg(FOptions.iSearchPort)
                  .arg(addresses.join(QStringLiteral(", ")),
                       WhyPortRefused(FOptions.iSearchPort, addresses));
    return false;
}

bool TCliSession::LoadTargets(QString &AsError)
{
    FTargets = FOptions.Ranges;
    for (const QString &file : FOptions.HostsFiles) {
        TAddressBook book;
        QString error;
        if (!QFileInfo::exists(file))
            error = QStringLiteral("no such file");
        else if (book.Load(file, error) && !book.Problems().isEmpty())
            error = book.Problems().join(QStringLiteral("; "));
        else if (error.isEmpty())
            book.Targets(QString(), FTargets, error);
        if (!error.isEmpty()) {
            // A mistyped line would leave its modules out without a word: nothing is searched.
            AsError = QStringLiteral("--hosts %1: %2").arg(file, error);
            return false;
        }
    }
    if (FTargets.IsEmpty())
        return true;
    FSweep = new TUnicastSweep(FUdp, this);
    FSweep->setRate(FOptions.iRate);
    FSweep->setLinger(std::chrono::milliseconds(FOptions.iWaitMs));
    return true;
}

void TCliSession::Sweep(QEventLoop &ALoop, TCliQuietEnd &AQuiet)
{
    QString error;
    QElapsedTimer told;
    told.start();
    const quint64 registered = FUdp->RegisteredCount();
    const auto tell = [this, registered](quint64 AiDone, quint64 AiTotal) {
        CliMessage(QStringLiteral("search: %1/%2 addresses (%3%), %4 modules")
                       .arg(AiDone)
                       .arg(AiTotal)
                       .arg(AiDone * 100 / qMax<quint64>(AiTotal, 1))
                       .arg(FUdp->RegisteredCount() - registered));
    };
    // About once a second while sending, and once at the end with every answer in.
    connect(FSweep, &TUnicastSweep::progress, &ALoop,
            [&told, tell](quint64 AiDone, quint64 AiTotal) {
                if (AiDone >= AiTotal || told.elapsed() < 1000)
                    return;
                told.restart();
                tell(AiDone, AiTotal);
            });
    connect(FSweep, &TUnicastSweep::finished, &ALoop, [&ALoop, tell](const TSweepSummary &A) {
        tell(A.iSent + A.iSkipped + A.iNoRoute + A.iFailed, A.iTotal);
        ALoop.quit();
    });
    // The quiet gap counts from the last datagram of the sweep: until then answers may pause
    // between two slow stretches of addresses.
    connect(FSweep, &TUnicastSweep::progress, &ALoop, [&AQuiet](quint64 AiDone, quint64 AiTotal) {
        if (AiDone < AiTotal)
            return;
        AQuiet.Sent();
        AQuiet.setSending(false);
    });
    AQuiet.setSending(true);
    if (!FSweep->Start(FTargets, error)) {
        CliMessage(QStringLiteral("unicast search: ") + error);
        return;
    }
    // Bounded by the pace it keeps, with room for a slow event loop.
    const qint64 bound =
        qint64(FTargets.Count()) * 2000 / FSweep->Rate() + 2 * FOptions.iWaitMs + CQueueSlackMs;
    Wait(ALoop, int(std::min<qint64>(bound, std::numeric_limits<int>::max())));
    if (FSweep->Running())
        FSweep->Stop(); // the module looked for answered, or a signal came
    const TSweepSummary summary = FSweep->Summary();
    if (summary.iNoRoute > 0)
        CliMessage(QStringLiteral("unicast search: %1 of %2 addresses not reachable from the "
                                  "searched local addresses (no route, or --bind)")
                       .arg(summary.iNoRoute)
                       .arg(summary.iTotal));
}

bool TCliSession::OpenSerial(QString &AsError)
{
    FUart = new TUartTrx(this, TrxSettings());
    FTrx = FUart;
    FUart->Comm()->setOnMyRcvData([this](TCommCtrl *, const QByteArray &AData) {
        TDevice *dev = FUart->GetCurrentDev();
        OnRawReceived(dev, AData);
        FUart->PerformParseOrder(dev, WireToText(AData, TWireCodec::System));
    });
    if (FLog != nullptr)
        FUart->CreatLogCtrl(FLog);
    FUart->SetQueueParams(static_cast<quint32>(FOptions.iIntervalMs), FOptions.iReSendNum);
    FUart->SetTrxParam(FOptions.Serial);
    if (FUart->SetIsActive(true))
        return true;
    const QString &port = FOptions.Serial.sComName;
    const bool exists =
        QFileInfo::exists(port) || QFileInfo::exists(QStringLiteral("/dev/") + port);
    AsError = exists ? QStringLiteral("cannot open serial port %1 (in use, no permission, or "
                                      "not a serial device)")
                           .arg(port)
                     : QStringLiteral("serial port %1 does not exist").arg(port);
    return false;
}

void TCliSession::FlushLog()
{
    if (FLog != nullptr)
        FLog->Flush();
}

std::vector<TDevice *> TCliSession::Search(const std::function<bool(TDevice *)> &AStopWhen,
                                           const std::function<bool(TDevice *)> &AWanted)
{
    std::vector<TDevice *> found;
    if (FUdp == nullptr)
        return found;
    QEventLoop loop;
    TCliQuietEnd quiet(loop, std::chrono::milliseconds(FOptions.iGapMs),
                       TCliQuietEnd::CSearchFloor);
    FUdp->RegisterOnNewDev([&loop, &quiet, &AStopWhen, &AWanted](TDevice *ADev) {
        if (AStopWhen && AStopWhen(ADev))
            loop.quit();
        if (!AWanted || AWanted(ADev))
            quiet.Allow();
    });
    FQuiet = &quiet;
    if (FSweep != nullptr) {
        Sweep(loop, quiet);
    } else {
        FUdp->Search(); // on every binding before it returns
        quiet.Sent();
        Wait(loop, FOptions.iWaitMs);
    }
    FQuiet = nullptr;
    FUdp->RegisterOnNewDev(nullptr);
    // What did not answer in this wait is stale; conflicts are this search's.
    FUdp->EndSearchRound();
    FlushLog();

    // The registry keeps one device per module and flags the rest. A unicast search names
    // what "all" means: a module that answered from outside its ranges is left out.
    TDevices &devs = FUdp->Devices();
    for (int i = 0; i < devs.Count(); ++i) {
        TDevice *dev = devs.GetItem(i);
        if (FSweep == nullptr || FTargets.Contains(QHostAddress(dev->BindPeerIP()).toIPv4Address()))
            found.push_back(dev);
    }
    std::stable_sort(found.begin(), found.end(), [](const TDevice *A, const TDevice *B) {
        const quint32 a = QHostAddress(A->DsIp()).toIPv4Address();
        const quint32 b = QHostAddress(B->DsIp()).toIPv4Address();
        return a != b ? a < b : A->DsMac() < B->DsMac();
    });
    return found;
}

std::vector<TDevice *> TCliSession::Heard() const
{
    std::vector<TDevice *> heard;
    if (FUdp == nullptr)
        return heard;
    TDevices &devs = FUdp->Devices();
    for (int i = 0; i < devs.Count(); ++i)
        heard.push_back(devs.GetItem(i));
    return heard;
}

std::vector<TDevice *> TCliSession::SearchAfresh(const std::function<bool(TDevice *)> &AStopWhen)
{
    if (FUdp != nullptr)
        FUdp->Devices().Clear();
    return Search(AStopWhen);
}

TDevice *TCliSession::SerialDevice()
{
    return FUart != nullptr ? FUart->GetCurrentDev() : nullptr;
}

TCliModule TCliSession::ModuleOf(const TDevice *ADev) const
{
    if (FUart != nullptr || ADev == nullptr) {
        TCliModule serial;
        serial.sIp = FOptions.Serial.sComName;
        return serial;
    }
    TCliModule module;
    module.sIp = ADev->DsIp();
    module.sMac = ADev->DsMac();
    module.sName = ADev->DsName();
    module.sVersion = ADev->DsVer();
    module.bMacRepeated = ADev->HasConflict(ckMac);
    module.Conflicts = ConflictWords(ADev->Conflicts());
    module.sSubnet = ADev->Subnet();
    for (const TUdpBinding &path : ADev->Paths())
        module.Paths << TDevice::PathText(path);
    module.bStale = ADev->Stale();
    return module;
}

QString TCliSession::WhyNotAddressable(const TDevice *ADev) const
{
    return FUdp != nullptr ? FUdp->Devices().WhyNotAddressable(ADev) : QString();
}

void TCliSession::RunOrders(const std::vector<TCliJob> &AJobs)
{
    // After a signal nothing more goes out: what is not decided stays so and is told as such.
    if (FTrx == nullptr || FbInterrupted || FbPortGone)
        return;
    std::vector<TDevice *> running;
    qint64 restartMs = 0; // between two answers a restarted module is waited for until it is back
    for (const TCliJob &job : AJobs) {
        if (job.Dev == nullptr || job.Orders.empty())
            continue;
        for (TOrder *order : job.Orders) {
            order->setOrderStatus(osUnExecuted);
            restartMs = std::max<qint64>(restartMs, AwaitedRestartTime(*order).count());
        }
        FTrx->Enqueue(job.Dev, job.Orders);
        running.push_back(job.Dev);
    }

    QEventLoop loop;
    FTrx->RegisterOnQueueDrained([&running, &loop](TDevice *ADev) {
        running.erase(std::remove(running.begin(), running.end(), ADev), running.end());
        if (running.empty())
            loop.quit();
    });

    // The transceiver decides every order within its resends, so the deadline only guards
    // against a queue that stopped moving. It is about progress, not the whole run: a slow
    // module that keeps answering renews it with each answer, however many orders it has.
    // Between two answers: the held order waits for the late answers of every resend of the
    // one before (resends + 3 steps), then takes its own resends, time-out and report.
    const qint64 stallMs =
        qint64(2 * FOptions.iReSendNum + 6) * FOptions.iIntervalMs + restartMs + CQueueSlackMs;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(int(std::min<qint64>(stallMs, std::numeric_limits<int>::max())));
    connect(&stall, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto answered = [&stall](TDevice *, TOrder *) { stall.start(); };
    FTrx->RegisterOnRcvQuery(answered);
    FTrx->RegisterOnRcvSave(answered);

    // The first sends should not wait for the timer's next tick. A serial send waits with the
    // event loop running, so queues may drain meanwhile: the list is walked as a copy.
    stall.start();
    const std::vector<TDevice *> starting = running;
    for (TDevice *dev : starting)
        FTrx->StartQueue(dev);
    if (!running.empty())
        Run(loop);
    const bool cut = !running.empty() && !stall.isActive() && !FbInterrupted && !FbPortGone;

    FTrx->RegisterOnQueueDrained(nullptr);
    FTrx->RegisterOnRcvQuery(nullptr);
    FTrx->RegisterOnRcvSave(nullptr);
    // Past the deadline nothing of this run may go out any more.
    for (const TCliJob &job : AJobs)
        FTrx->ClearQueue(job.Dev);
    FlushLog();
    if (cut)
        CliMessage(QStringLiteral("no answer and no time-out for %1 ms: the run was cut short "
                                  "with %2 module(s) still waiting")
                       .arg(stallMs)
                       .arg(running.size()));
}

std::vector<TCliReceived> TCliSession::SendAndListen(const std::vector<TDevice *> &ADevs,
                                                     const QByteArray &ABytes, int AiWaitMs)
{
    std::vector<TCliReceived> got;
    if (FTrx == nullptr)
        return got;
    QEventLoop loop;
    TCliQuietEnd quiet(loop, std::chrono::milliseconds(FOptions.iGapMs));
    // A reply may come in pieces: once every device said something, the gap after the last
    // piece ends the wait (no floor: none is slow any more). A device that stays silent keeps
    // it to the full wait.
    QSet<const TDevice *> silent(ADevs.begin(), ADevs.end());
    FRawSink = &got;
    FQuiet = &quiet;
    FOnRaw = [&silent, &quiet](TDevice *ADev) {
        silent.remove(ADev);
        if (silent.isEmpty())
            quiet.Allow();
    };
    // The bytes go out as they are: the transceivers' text path would change what the line
    // cannot carry as text.
    for (TDevice *dev : ADevs) {
        if (FUart != nullptr) {
            FUart->Comm()->SendPbuf(ABytes);
            continue;
        }
        FUdp->SendBytesToDev(dev, ABytes);
    }
    quiet.Sent();
    if (!quiet.Ended())
        Wait(loop, AiWaitMs);
    FOnRaw = nullptr;
    FQuiet = nullptr;
    FRawSink = nullptr;
    FlushLog();
    return got;
}

bool TCliSession::SendAndExpect(TDevice *ADev, const QString &AsText, const QString &AsExpect,
                                int AiWaitMs)
{
    if (FTrx == nullptr || ADev == nullptr)
        return false;
    QString received;
    QEventLoop loop;
    FTrx->RegisterOnRcvStr([&](TDevice *, const QString &AsStr) {
        received += AsStr;
        if (received.contains(AsExpect, Qt::CaseInsensitive))
            loop.quit();
    });
    FTrx->SendStrToDev(ADev, AsText);
    // The serial send waits with the event loop running: the answer may be in already.
    if (!received.contains(AsExpect, Qt::CaseInsensitive))
        Wait(loop, AiWaitMs);
    FTrx->RegisterOnRcvStr(nullptr);
    FlushLog();
    return received.contains(AsExpect, Qt::CaseInsensitive);
}

void TCliSession::SendRaw(TDevice *ADev, const QString &AsText)
{
    if (FTrx != nullptr)
        FTrx->SendStrToDev(ADev, AsText);
}

void TCliSession::ListenRaw(std::function<void(TDevice *, const QString &)> AOnText)
{
    if (FTrx != nullptr)
        FTrx->RegisterOnRcvStr(std::move(AOnText));
}

void TCliSession::Interrupt()
{
    FbInterrupted = true;
    if (FWaiting != nullptr)
        FWaiting->quit();
}

void TCliSession::Wait(QEventLoop &ALoop, int AiMs)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &ALoop, &QEventLoop::quit);
    deadline.start(AiMs);
    Run(ALoop);
}

void TCliSession::Run(QEventLoop &ALoop)
{
    if (FbPortGone || FbInterrupted)
        return;
    QEventLoop *outer = FWaiting;
    FWaiting = &ALoop;
    ALoop.exec();
    FWaiting = outer;
}

void TCliSession::OnRawReceived(TDevice *ADev, const QByteArray &ABytes)
{
    if (FQuiet != nullptr)
        FQuiet->Heard();
    if (FRawSink != nullptr && ADev != nullptr) {
        FRawSink->push_back({ADev, ABytes});
        if (FOnRaw)
            FOnRaw(ADev);
    }
}
