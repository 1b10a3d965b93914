/*
 * Upgrades Wi-Fi modules over the air and joins modules to a network. RunWifiUpgrade starts one
 * download server per module, one after the other, then lets all transfers run side by side in an
 * event loop; each outcome goes through the finish lambda, and the loop ends when the count of
 * open runs reaches zero. Unless a signal came or the link is serial, the results then go through
 * the version proof before they enter the report. RunWifiJoin is plain and sequential: it sends
 * each module its commands and waits for +OK after each.
 */
#include "tools/cli/CliWifi.h"

#include "base/uPublic.h"
#include "jobs/uJobModules.h"
#include "model/uDevice.h"
#include "plugins/wifi/uWifiCommands.h"
#include "plugins/wifi/uWifiUpgrade.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliSignals.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliUpgradeProof.h"
#include "transport/uReach.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace {

// The module takes a moment to switch its mode before it takes the station settings.
constexpr int CModeToStaPauseMs = 300;

// A field of a Wi-Fi command as the module's replies write it: in double quotes when it holds
// a comma, a double quote or a blank (a double quote inside doubled), so "Cafe, Free" stays one
// field. A key that reads "none" is quoted too: bare, it would name an open network.
QString QuoteField(const QString &AsField)
{
    bool quote = AsField.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    // The test for 0x20 and below also catches tabs and other control characters. A field such as
    // a"b becomes "a""b", while plain text goes out unchanged.
    for (const QChar c : AsField)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c.unicode() <= 0x20)
            quote = true;
    if (!quote)
        return AsField;
    QString inner = AsField;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString StationCommand(const TCliOptions &AOptions)
{
    // The bare word none stands for an open network here, which is why QuoteField puts quotes
    // around a key of that spelling.
    const QString key = AOptions.bOpenNetwork ? QStringLiteral("none") : QuoteField(AOptions.sKey);
    return QStringLiteral("AT+WSTA=%1,%2").arg(QuoteField(AOptions.sSsid), key) + CWifiEol;
}

// One module's upgrade with its outcome; the session ends its server when it goes.
struct TUpgradeRun
{
    TDevice *Dev = nullptr;
    std::unique_ptr<TWifiUpgrade> Upgrade;
    TCliResult Result;
    // Set once the outcome is settled, also for a run refused before its start; whatever the
    // module or server reports later is ignored.
    bool bDone = false;
    // Starts at -1 so that the first progress report, tenth 0, is printed too.
    int iLastTenth = -1;
};

} // namespace

int RunWifiUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                   const std::vector<TDevice *> &ADevs, TCliReport &AReport)
{
    const QString feedpost = GetProgramFile(QStringLiteral("Feedpost"));
    // Held by pointer because the callbacks below keep references to the runs, which must not move
    // when the vector grows. Declared before loop, the context of those connections: loop is
    // destroyed first, so no callback runs while the upgrades are torn down.
    std::vector<std::unique_ptr<TUpgradeRun>> runs;
    QEventLoop loop;
    // Counts the runs that were started and have no outcome yet.
    int open = 0;
    const auto finish = [&](TUpgradeRun &ARun, TCliResult::TState AState, const QString &AsReply,
                            const QString &AsDetail) {
        // Only the first outcome counts. A second call would overwrite the result and count open
        // down twice, ending the loop while other modules are still loading.
        if (ARun.bDone)
            return;
        ARun.bDone = true;
        ARun.Result.State = AState;
        ARun.Result.sReply = AsReply;
        ARun.Result.sDetail = AsDetail;
        ARun.Result.Finished = QDateTime::currentDateTime();
        ARun.Upgrade->Stop();
        // An accepted upgrade is not yet a proven one, so the message says that the check of the
        // version is still to come.
        const bool proofFollows =
            AState == TCliResult::rsOk && AOptions.iProofWaitS > 0 && !AOptions.bSerial;
        CliMessage(QStringLiteral("%1: %2").arg(
            ARun.Result.Module.sMac, proofFollows
                                         ? QStringLiteral("accepted; looking for its new version")
                                         : StateWord(AState)));
        if (--open == 0)
            loop.quit();
    };
    // A signal ends every server before the results are told; the exit status tells the signal.
    QEventLoop *listeningNow = nullptr;
    TCliSignalGuard guard([&](int) {
        for (auto &run : runs)
            if (!run->bDone) {
                // Runs not started yet are not in open, so the extra count balances finish for
                // them, and for the started ones it keeps open from reaching zero halfway through.
                ++open; // finish counts down; the loop quits below
                finish(*run, TCliResult::rsInterrupted, QString(), QStringLiteral("signal"));
            }
        ASession.Interrupt();
        // The signal may come while a server is still being waited for; that inner loop has to end
        // as well, or the outer code would not go on until its time is up.
        if (listeningNow != nullptr)
            listeningNow->quit();
        loop.quit();
    });
    for (TDevice *dev : ADevs) {
        auto run = std::make_unique<TUpgradeRun>();
        TUpgradeRun &r = *run;
        r.Dev = dev;
        r.Result.Module = ASession.ModuleOf(dev);
        r.Result.State = TCliResult::rsNotStarted;
        r.Upgrade = std::make_unique<TWifiUpgrade>(
            [&ASession, dev](const QString &AsText) { ASession.SendRaw(dev, AsText); });
        r.Upgrade->SetTimeoutSeconds(AOptions.iTimeoutS);
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::CommandSent, &loop, [&r] {
            r.Result.Extra[QStringLiteral("port")] = r.Upgrade->Server().Port();
            CliMessage(QStringLiteral("%1: %2").arg(r.Result.Module.sMac,
                                                    EscapeForLine(r.Upgrade->Command())));
        });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Progress, &loop,
                         [&r](qint64 AiSent, qint64 AiSize) {
                             // Progress is told once per tenth: of 1000000 bytes, 250000 gives 2,
                             // 299999 gives 2 again and stays silent, 300000 gives 3. A size of 0
                             // counts as complete, which also avoids dividing by zero.
                             const int tenth = AiSize > 0 ? int(AiSent * 10 / AiSize) : 10;
                             if (tenth == r.iLastTenth)
                                 return;
                             r.iLastTenth = tenth;
                             CliMessage(QStringLiteral("%1: %2 of %3 bytes")
                                            .arg(r.Result.Module.sMac)
                                            .arg(AiSent)
                                            .arg(AiSize));
                         });
        // The callbacks hold pr, the address of the run itself, since the loop's local names are
        // gone by the time an outcome arrives.
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Succeeded, &loop,
                         [&, pr = &r] { finish(*pr, TCliResult::rsOk, QString(), QString()); });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Failed, &loop,
                         [&, pr = &r](const QString &AsAnswer) {
                             finish(*pr, TCliResult::rsFailed, AsAnswer, QString());
                         });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::TimedOut, &loop, [&, pr = &r] {
            finish(*pr, TCliResult::rsTimedOut, QString(),
                   QStringLiteral("no word for %1 s").arg(AOptions.iTimeoutS));
        });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::ServerFailed, &loop,
                         [&, pr = &r](const QString &AsReason) {
                             finish(*pr, TCliResult::rsFailed, QString(),
                                    QStringLiteral("download server: %1").arg(AsReason));
                         });
        runs.push_back(std::move(run));
    }
    // Text from a module is passed to the run of that same device, and no longer once the run is
    // done, so late text cannot disturb a stopped upgrade.
    ASession.ListenRaw([&runs](TDevice *ADev, const QString &AsText) {
        for (auto &run : runs)
            if (run->Dev == ADev && !run->bDone)
                run->Upgrade->ModuleText(AsText);
    });
    // One server after the other: each takes the first port still free once the one before
    // it listens, so every module gets a port of its own.
    for (auto &run : runs) {
        if (ASession.Interrupted())
            break;
        // The module is told to connect to the local address that routes to it (for a module
        // behind a router, the one its packets come back to), where the server listens:
        // refused here when the module cannot get there, before anything is sent.
        run->Result.Started = QDateTime::currentDateTime();
        // Its proof finds it by MAC, and another module answers with that MAC.
        const TCliModule &m = run->Result.Module;
        const QString ambiguous =
            AmbiguousModuleReason(TJobModule{m.sIp, m.sMac, QString(), QString(), m.bMacRepeated});
        // Matters only when a proof is wanted, as the proof looks the module up by MAC. The state
        // stays rsNotStarted from above, and open was not counted, so nothing waits for this run.
        if (!ambiguous.isEmpty() && AOptions.iProofWaitS > 0) {
            run->bDone = true;
            run->Result.sDetail = ambiguous;
            run->Result.Finished = run->Result.Started;
            CliMessage(QStringLiteral("%1: not started: %2").arg(m.sIp, ambiguous));
            continue;
        }
        // On a serial link there is no route to look up, so the device's own bind address is used;
        // it also serves when no local address towards the module was found.
        QString server =
            AOptions.bSerial ? run->Dev->BindIP() : LocalAddressTowards(run->Dev->BindPeerIP());
        if (server.isEmpty())
            server = run->Dev->BindIP();
        const QString unreachable =
            AOptions.bSerial ? QString() : WhyServerUnreachable(server, run->Dev->DsIp());
        if (!unreachable.isEmpty()) {
            run->bDone = true;
            run->Result.State = TCliResult::rsFailed;
            run->Result.sDetail =
                QStringLiteral("server not reachable from the module: %1").arg(unreachable);
            run->Result.Finished = run->Result.Started;
            CliMessage(QStringLiteral("%1: %2").arg(run->Result.Module.sMac, run->Result.sDetail));
            continue;
        }
        // Counted before Start, so that an outcome reported from within Start finds the run
        // already in open. A failed Start takes the count back.
        ++open;
        QString error;
        if (!run->Upgrade->Start(feedpost, AOptions.sFile, server, error)) {
            run->bDone = true;
            --open;
            run->Result.State = TCliResult::rsNotStarted;
            run->Result.sDetail = QStringLiteral("download server: %1").arg(error);
            continue;
        }
        QEventLoop listening;
        QTimer bound;
        // Waits until the command has gone out or the server has failed, at most 5 s, so that a
        // silent server does not hold up the modules behind it. A run that timed out here stays
        // open and may still finish in the main loop.
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &listening, &QEventLoop::quit);
        QObject::connect(run->Upgrade.get(), &TWifiUpgrade::CommandSent, &listening,
                         &QEventLoop::quit);
        QObject::connect(run->Upgrade.get(), &TWifiUpgrade::ServerFailed, &listening,
                         &QEventLoop::quit);
        bound.start(5000);
        listeningNow = &listening;
        // The command may have been sent, or the run ended, while Start was still working; waiting
        // for a signal that has already passed would cost the whole 5 s.
        if (!run->bDone && run->Upgrade->Command().isEmpty())
            listening.exec();
        // Cleared before the inner loop goes out of scope, or the signal handler would use a
        // dangling pointer.
        listeningNow = nullptr;
    }
    // Both tests are needed because quit() on a loop that is not running has no effect: if all
    // runs ended during the start phase, or a signal came then, exec() would have nothing left to
    // end it.
    if (open > 0 && !ASession.Interrupted())
        loop.exec();
    // The listener refers to the local runs, so it must be removed before this function returns.
    ASession.ListenRaw(nullptr);
    ASession.FlushLog();
    std::vector<TCliResult> results;
    for (const auto &run : runs)
        results.push_back(run->Result);
    // Skipped after a signal, when the user wants to get out, and on a serial link. Only results
    // for which a new version was recorded get a second message.
    if (guard.Caught() == 0 && !AOptions.bSerial) {
        ProveUpgrades(ASession, AOptions.iProofWaitS, AOptions.sExpectVersion, results);
        for (const TCliResult &r : results)
            if (r.Extra.contains(QStringLiteral("versionAfter")))
                CliMessage(QStringLiteral("%1: %2").arg(r.Module.sMac, r.sDetail));
    }
    AReport.Results.insert(AReport.Results.end(), results.begin(), results.end());
    if (guard.Caught() != 0) {
        AReport.bInterrupted = true;
        AReport.sMessage = QStringLiteral("ended by signal %1; every download server was stopped")
                               .arg(guard.Caught());
        CliMessage(AReport.sMessage);
        return CExitSignalBase + guard.Caught();
    }
    // An empty report counts as failed, so a call that reached no module does not look like a
    // success.
    return !AReport.Results.empty() && AllOk(AReport.Results) ? CExitOk : CExitFailed;
}

int RunWifiJoin(TCliSession &ASession, const TCliOptions &AOptions,
                const std::vector<TDevice *> &ADevs, TCliReport &AReport)
{
    // At least 500 ms per answer: a --wait of 200 is raised to 500, one of 3000 stays.
    const int wait = qMax(AOptions.iWaitMs, 500);
    for (TDevice *dev : ADevs) {
        TCliResult r;
        r.Module = ASession.ModuleOf(dev);
        const struct
        {
            QString sText;
            int iPauseAfterMs;
        } steps[] = {{WifiModeCommand(AOptions.bApSta), CModeToStaPauseMs},
                     {StationCommand(AOptions), 0},
                     {RestartCommand(), 0}};
        r.State = TCliResult::rsOk;
        // The order matters: the mode comes before the station settings, and the restart comes
        // last. The first command without +OK ends the sequence, so a module that refused its
        // settings is not restarted; the next module is still tried.
        for (const auto &step : steps) {
            if (!ASession.SendAndExpect(dev, step.sText, QStringLiteral("+OK"), wait)) {
                r.State = TCliResult::rsFailed;
                // The station command is named without its key.
                r.sDetail =
                    QStringLiteral("no +OK to %1").arg(step.sText.section(u'=', 0, 0).trimmed());
                break;
            }
            if (step.iPauseAfterMs > 0)
                DelayMs(step.iPauseAfterMs);
        }
        CliMessage(QStringLiteral("%1: %2").arg(
            r.Module.sMac.isEmpty() ? r.Module.sIp : r.Module.sMac, StateWord(r.State)));
        AReport.Results.push_back(r);
    }
    return !AReport.Results.empty() && AllOk(AReport.Results) ? CExitOk : CExitFailed;
}
