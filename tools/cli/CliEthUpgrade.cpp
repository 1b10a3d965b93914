#include "tools/cli/CliEthUpgrade.h"

#include "base/uProFun.h"
#include "fwup/uFwUpSvr.h"
#include "fwup/uFwUpWorkflow.h"
#include "jobs/uJobModules.h"
#include "model/uDevice.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliUpgradeProof.h"
#include "transport/uReach.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <memory>

namespace {

// Step 3 has no time limit of its own, but the transfer gives up after some 30 s of silence;
// this only bounds a run that would otherwise never end.
constexpr int CMaxRunMs = 60 * 60 * 1000;

struct TUpgrade
{
    TCliModule Module;
    std::shared_ptr<TFwUpWorkflow> Flow;
    bool Started = false;
    bool Ended = false;
    qint64 Acked = 0;
    qint64 Total = 0;
    int LastTenth = -1; // progress is told in tenths
    QString sWhyNotStarted;

    QString Who() const { return Module.sIp + QLatin1Char(' ') + Module.sMac; }
    // The step that ended the attempt: the first with an error mark, else the last reached.
    int FailedStep() const
    {
        for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i)
            if (Flow->Step(i).IsError)
                return i;
        return -1;
    }
};

void Follow(TUpgrade &AUp, QObject *AContext)
{
    TUpgrade *up = &AUp;
    QObject::connect(up->Flow.get(), &TFwUpWorkflow::stepChanged, AContext, [up](int AiStep) {
        const TFwUpWorkflow::TStep step = up->Flow->Step(AiStep);
        // Count-down ticks are noise on a terminal; notes that change the picture are not.
        if (step.Note.isEmpty() || (!step.IsError && step.Note.contains(QLatin1String("s,"))))
            return;
        CliMessage(QStringLiteral("%1: %2").arg(up->Who(), up->Flow->StepCaption(AiStep)));
    });
    QObject::connect(
        up->Flow.get(), &TFwUpWorkflow::progressChanged, AContext,
        [up](qint64 AiAcked, qint64 AiTotal) {
            up->Acked = AiAcked;
            up->Total = AiTotal;
            const int tenth = AiTotal > 0 ? int(AiAcked * 10 / AiTotal) : 0;
            if (tenth == up->LastTenth)
                return;
            up->LastTenth = tenth;
            CliMessage(QStringLiteral("%1: %2/%3 blocks").arg(up->Who()).arg(AiAcked).arg(AiTotal));
        });
    QObject::connect(up->Flow.get(), &TFwUpWorkflow::attemptEnded, AContext,
                     [up](bool) { up->Ended = true; });
}

// Why the upgrade server's ports cannot be had, in this program's words: the server's own log
// is shown only with --verbose, and a script's user needs the reason every time.
QString WhyServerCannotStart(const TFwUpSvr::TPorts &APorts, const QStringList &AAddresses)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (const quint16 port : {APorts.UpMode, APorts.BootpServer, APorts.Tftp}) {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            continue;
        if (probe.error() == QAbstractSocket::SocketAccessError)
            return QStringLiteral("UDP port %1 is reserved for privileged programs: allow "
                                  "vanta-cli with \"sudo setcap cap_net_bind_service=+ep %2\", "
                                  "or run it as root")
                .arg(port)
                .arg(program);
        const qint64 pid = GetUdpPortOwnerPid(port, AAddresses);
        if (pid > 0)
            return QStringLiteral("UDP port %1 is held by process %2 (%3)")
                .arg(port)
                .arg(pid)
                .arg(GetProcessPath(pid));
        return QStringLiteral("UDP port %1 cannot be opened: %2")
            .arg(port)
            .arg(probe.errorString());
    }
    return QStringLiteral("the upgrade server could not start (see --verbose)");
}

TCliResult ResultOf(const TUpgrade &AUp)
{
    TCliResult r;
    r.Module = AUp.Module;
    QJsonArray steps;
    for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i)
        steps.append(AUp.Flow->StepCaption(i));
    const int failed = AUp.FailedStep();
    r.Extra = QJsonObject{{QStringLiteral("failedStep"), failed + 1},
                          {QStringLiteral("steps"), steps},
                          {QStringLiteral("blocksAcked"), AUp.Acked},
                          {QStringLiteral("blocksTotal"), AUp.Total}};
    if (!AUp.Started) {
        r.State = TCliResult::rsNotStarted;
        r.sDetail = AUp.sWhyNotStarted;
    } else if (AUp.Flow->Succeeded()) {
        r.State = TCliResult::rsOk;
    } else {
        r.State = TCliResult::rsFailed;
        r.sDetail = failed >= 0 ? AUp.Flow->StepCaption(failed) : QStringLiteral("stopped");
    }
    return r;
}

} // namespace

int RunEthUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                  const std::vector<TDevice *> &ADevs, TCliReport &AReport)
{
    // The modules are upgraded at once: one start and one end for all of them.
    const QDateTime started = QDateTime::currentDateTime();
    auto svr = std::make_shared<TFwUpSvr>();
    if (ASession.LogSink() != nullptr)
        svr->CreatLogCtrl(ASession.LogSink());
    // A module behind a router never gets the server's BOOTP reply: told before starting, and
    // when no module is on a segment of ours the server (and its privileged ports) stays shut.
    std::vector<QString> offSegment;
    for (const TDevice *dev : ADevs)
        offSegment.push_back(WhyNotOnSegment(dev->BindIP(), dev->BindPeerIP()));
    const bool anyOnSegment = std::any_of(offSegment.begin(), offSegment.end(),
                                          [](const QString &AsWhy) { return AsWhy.isEmpty(); });
    const bool serverUp = anyOnSegment && svr->StartServer();
    const QString whyNoServer =
        serverUp || !anyOnSegment ? QString() : WhyServerCannotStart(svr->Ports(), svr->IpList());
    if (!whyNoServer.isEmpty())
        CliMessage(whyNoServer);
    QObject context;
    std::vector<std::unique_ptr<TUpgrade>> ups;
    for (size_t i = 0; i < ADevs.size(); ++i) {
        TDevice *dev = ADevs[i];
        auto up = std::make_unique<TUpgrade>();
        up->Module = ASession.ModuleOf(dev);
        up->Flow = std::make_shared<TFwUpWorkflow>(svr);
        up->Flow->setNoChkMac(AOptions.bNoMacCheck);
        Follow(*up, &context);
        // As the device list would: the module's address as it answered, through the local
        // address that heard it. The server numbers its bindings by its own address list,
        // which need not be the search's (--bind), so the address decides.
        const int index = svr->IpList().indexOf(dev->BindIP());
        const QString &whyOff = offSegment[i];
        // The upgrade request names the module by MAC, and so does the proof.
        const QString ambiguous = AmbiguousModuleReason(TJobModule{
            up->Module.sIp, up->Module.sMac, QString(), QString(), up->Module.bMacRepeated});
        if (!ambiguous.isEmpty())
            up->sWhyNotStarted = ambiguous;
        else if (!whyOff.isEmpty())
            up->sWhyNotStarted = whyOff;
        else if (!serverUp)
            up->sWhyNotStarted = whyNoServer;
        else if (svr->ObserverDevIpExists(dev->BindPeerIP()))
            up->sWhyNotStarted =
                QStringLiteral("another module at %1 is being upgraded").arg(dev->BindPeerIP());
        else if (index < 0)
            up->sWhyNotStarted = QStringLiteral("the local address %1 that heard the module is "
                                                "gone")
                                     .arg(dev->BindIP());
        else
            up->Started = up->Flow->Start(AOptions.sFile, dev->DsMac(), dev->BindPeerIP(),
                                          dev->BindIP(), index);
        if (!up->Started && up->sWhyNotStarted.isEmpty())
            up->sWhyNotStarted = QStringLiteral("the module's MAC %1 or address %2 is not usable")
                                     .arg(dev->DsMac(), dev->BindPeerIP());
        up->Ended = !up->Started;
        if (!up->Started && (serverUp || !whyOff.isEmpty()))
            CliMessage(QStringLiteral("%1: not started: %2").arg(up->Who(), up->sWhyNotStarted));
        ups.push_back(std::move(up));
    }

    const QDeadlineTimer deadline(CMaxRunMs);
    const auto allEnded = [&ups] {
        return std::all_of(ups.begin(), ups.end(), [](const auto &AUp) { return AUp->Ended; });
    };
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (allEnded() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(50);
    if (!allEnded())
        loop.exec();
    for (auto &up : ups)
        up->Flow->Close(); // leaving the server ends its hold on the workflow
    svr->StopServer();

    std::vector<TCliResult> results;
    const QDateTime ended = QDateTime::currentDateTime();
    for (const auto &up : ups) {
        results.push_back(ResultOf(*up));
        results.back().Started = started;
        results.back().Finished = ended;
    }
    ProveUpgrades(ASession, AOptions.iProofWaitS, AOptions.sExpectVersion, results);
    for (const TCliResult &r : results)
        if (r.Extra.contains(QStringLiteral("versionAfter")))
            CliMessage(QStringLiteral("%1 %2: %3").arg(r.Module.sIp, r.Module.sMac, r.sDetail));
    AReport.Results.insert(AReport.Results.end(), results.begin(), results.end());
    return !AReport.Results.empty() && AllOk(AReport.Results) ? CExitOk : CExitFailed;
}
