/*
 * Takes one command from parsed options to a process exit status. RunCliCommand hands job and
 * watch commands to their own runners; the rest go through Run, which tests input files, opens one
 * session and sets up signal handling, then RunFound, which picks the target modules, and RunOn,
 * which calls the command's routine. A TCliReport is passed down by reference and gathers results,
 * message and flags, while the returned int carries the status. CliMessage tells of problems as
 * they occur; the report is printed once at the end, so a failed write can still turn success into
 * failure.
 */
#include "tools/cli/CliCommands.h"

#include "base/uPublic.h"
#include "jobs/uSameValueGuard.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "tools/cli/CliEthUpgrade.h"
#include "tools/cli/CliFirmware.h"
#include "tools/cli/CliJobArgs.h"
#include "tools/cli/CliJobs.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliSignals.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliUpgradeReport.h"
#include "tools/cli/CliWatch.h"
#include "tools/cli/CliWifi.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <memory>

QString DbFileOf(const TCliOptions &AOptions)
{
    // A path given by the user is returned unchecked: LoadQueryOrders tests it and words the
    // error.
    if (!AOptions.sDbFile.isEmpty())
        return AOptions.sDbFile;
    // As the main program: the older file name only when data.db is missing.
    if (!QFileInfo::exists(GetDbFile()) && QFileInfo::exists(GetOldDbFile()))
        return GetOldDbFile();
    // Also reached when neither file exists, so the error that follows names the current file and
    // not the older one.
    return GetDbFile();
}

// Fills AOrders from the command database, read only: a missing file is not created and an
// older file is not upgraded (the main program does that).
bool LoadQueryOrders(const QString &AsDbFile, TOrders &AOrders, QString &AsError)
{
    // Tested before the database object is made, so a wrong path ends with a hint about --db.
    // isFile also turns down a directory.
    if (!QFileInfo(AsDbFile).isFile()) {
        AsError = QStringLiteral("command database %1 not found (use --db PATH)").arg(AsDbFile);
        return false;
    }
    // Both opening and querying can throw; a std::exception becomes text in AsError here, so
    // callers only test the bool and drop AOrders on false.
    try {
        TDmDatabase db(AsDbFile, QString());
        db.SetDatabase(AsDbFile);
        db.DefQueryOrders(AOrders);
    } catch (const std::exception &e) {
        AsError = QStringLiteral("command database %1 cannot be read: %2")
                      .arg(AsDbFile, QString::fromUtf8(e.what()));
        return false;
    }
    // A readable database without commands is a failure too, because a read would otherwise send
    // nothing and end without a reason.
    if (AOrders.Count() == 0) {
        AsError = QStringLiteral("command database %1 holds no commands").arg(AsDbFile);
        return false;
    }
    return true;
}

namespace {

// The target is tried as a MAC first; an empty result from NormalizeMac means it is not one, and
// it is then compared as address text. An address matches whether the module reports it or answers
// from it, so a module behind NAT can be named by either.
bool Matches(const TDevice *ADev, const QString &AsTarget)
{
    const QString mac = NormalizeMac(AsTarget);
    if (!mac.isEmpty())
        return ADev->DsMac().toUpper() == mac;
    return ADev->DsIp() == AsTarget || ADev->BindPeerIP() == AsTarget;
}

QString Addresses(const std::vector<TDevice *> &ADevs)
{
    QStringList list;
    for (const TDevice *dev : ADevs)
        list << dev->DsIp();
    return list.join(QStringLiteral(", "));
}

// What the registry flagged, on stderr: a script's user sees it without --verbose.
void WarnConflicts(const std::vector<TDevice *> &AFound)
{
    // A repeated MAC or a shared IP concerns several modules, so those are collected and told in
    // one line each after the loop. The other two conflicts concern a single module and are told
    // at once.
    QStringList repeated;
    QStringList sharedIp;
    for (const TDevice *dev : AFound) {
        const QString who = dev->DsMac() + QStringLiteral(" at ") + dev->DsIp();
        if (dev->HasConflict(ckMac))
            repeated << who;
        if (dev->HasConflict(ckIp))
            sharedIp << who;
        if (dev->HasConflict(ckSource))
            CliMessage(QStringLiteral("%1 answered from %2 (behind NAT, or misconfigured)")
                           .arg(who, dev->BindPeerIP()));
        // BindIP is the local end and BindPeerIP the module's end of the path that commands take.
        if (dev->HasConflict(ckPaths))
            CliMessage(QStringLiteral("%1 answered through %2 paths; commands go from %3 to %4")
                           .arg(who)
                           .arg(dev->Paths().size())
                           .arg(dev->BindIP(), dev->BindPeerIP()));
    }
    if (!repeated.isEmpty())
        CliMessage(QStringLiteral("modules report the same MAC at different addresses: %1")
                       .arg(repeated.join(QStringLiteral(", "))));
    if (!sharedIp.isEmpty())
        CliMessage(QStringLiteral("modules with different MACs report the same IP address: %1")
                       .arg(sharedIp.join(QStringLiteral(", "))));
}

} // namespace

// Works in three steps: collect the matches, refuse a single target that several modules match,
// then set aside modules that cannot be addressed alone. Matches from a search are appended, so
// ADevs must come in empty; on any status but CExitOk it is empty again on return.
int FindTargets(TCliSession &ASession, const TCliOptions &AOptions, std::vector<TDevice *> &ADevs,
                TCliReport &AReport)
{
    // The serial line has one module, so no search is made and no conflict can arise.
    if (AOptions.bSerial) {
        ADevs = {ASession.SerialDevice()};
        return CExitOk;
    }
    const QString target = AOptions.sTarget;
    const bool all = target == QLatin1String("all");
    // Only chooses the wording of the refusal below: the advice differs for a shared address and
    // for a repeated MAC.
    const bool byIp = !all && NormalizeMac(target).isEmpty();
    // Until the target answered, the whole wait. After it a quiet gap, also for an address: a
    // second module on it, or a second module reporting the MAC, may answer a little later.
    const std::vector<TDevice *> found =
        ASession.Search({}, [all, &target](TDevice *ADev) { return all || Matches(ADev, target); });
    // The function given to Search does not filter its result, which can hold other modules as
    // well, so the match is made again here.
    for (TDevice *dev : found)
        if (all || Matches(dev, target))
            ADevs.push_back(dev);
    // Given the whole list and not just the matches, so a conflict among other modules is told
    // too.
    WarnConflicts(found);
    // Several matches are expected with "all". For a single target, a MAC heard at two addresses
    // gives a size of 2 and ends here, before anything is sent.
    if (!all && ADevs.size() > 1) {
        QStringList macs;
        for (const TDevice *dev : ADevs)
            macs << dev->DsMac();
        // Two modules on one address both take what is sent there: neither can be told apart.
        AReport.sMessage =
            byIp ? QStringLiteral("%1 is the address of %2 modules (%3): give one of them another "
                                  "address first")
                       .arg(target)
                       .arg(ADevs.size())
                       .arg(macs.join(QStringLiteral(", ")))
                 : QStringLiteral("MAC %1 is reported by %2 modules, at %3: name the "
                                  "module by its IP address")
                       .arg(NormalizeMac(target))
                       .arg(ADevs.size())
                       .arg(Addresses(ADevs));
        CliMessage(AReport.sMessage);
        // Emptied so that a caller never finds modules in ADevs beside a failing status.
        ADevs.clear();
        AReport.bRefused = true;
        return CExitUsage;
    }
    // A module whose address another module answers from too would not be the only one to
    // take the command, nor the only one to answer it.
    std::vector<TDevice *> addressable;
    // An empty reason means the module can be addressed on its own. Any other gets a not-started
    // result at once, so with "all" it still shows in the report while the rest go on.
    for (TDevice *dev : ADevs) {
        const QString why = ASession.WhyNotAddressable(dev);
        if (why.isEmpty()) {
            addressable.push_back(dev);
            continue;
        }
        TCliResult r;
        r.Module = ASession.ModuleOf(dev);
        r.State = TCliResult::rsNotStarted;
        r.sDetail = why;
        AReport.Results.push_back(r);
        CliMessage(QStringLiteral("%1 at %2: not started: %3").arg(dev->DsMac(), dev->DsIp(), why));
    }
    // Must be worked out before the move on the next line, which takes the contents of
    // addressable. With 3 matches and 2 addressable it is true, yet the run goes on with the 2,
    // and the third one's result stays in AReport where StatusOf sees it.
    const bool refused = addressable.size() < ADevs.size();
    ADevs = std::move(addressable);
    if (!ADevs.empty())
        return CExitOk;
    // Modules matched but none is left. Results.back() is valid here because each module set aside
    // added a result, and it is read before the list is cleared below.
    if (refused) {
        AReport.sMessage = all ? QStringLiteral("every module found shares its address with "
                                                "another module: nothing was sent")
                               : AReport.Results.back().sDetail;
        // A single target is refused as a whole, so its result is dropped and the status is
        // CExitUsage. With "all" the results stay, one for each module set aside, and the status
        // is CExitFailed.
        if (!all) {
            AReport.Results.clear();
            AReport.bRefused = true;
            CliMessage(QStringLiteral("give one of the modules another address first"));
            return CExitUsage;
        }
        CliMessage(AReport.sMessage);
        return CExitFailed;
    }
    // Nothing matched at all, which is kept apart from a refusal by bNotFound.
    AReport.bNotFound = true;
    AReport.sMessage =
        all ? QStringLiteral("no module answered the search within %1 ms").arg(AOptions.iWaitMs)
            : QStringLiteral("no module %1 answered the search within %2 ms")
                  .arg(target)
                  .arg(AOptions.iWaitMs);
    CliMessage(AReport.sMessage);
    return CExitFailed;
}

// The exchange has two steps: "+++" must be answered by "a", and then "a" by "+ok". The second is
// sent only if the first was answered. Without --enter-config nothing is sent and the module is
// taken as ready.
bool EnterConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions,
                 TCliReport &AReport)
{
    if (!AOptions.bEnterConfig)
        return true;
    // Each step waits at least half a second: a wait of 100 ms becomes 500, one of 2000 stays.
    const int wait = qMax(AOptions.iWaitMs, 500);
    if (ASession.SendAndExpect(ADev, QStringLiteral("+++"), QStringLiteral("a"), wait) &&
        ASession.SendAndExpect(ADev, QStringLiteral("a"), QStringLiteral("+ok"), wait))
        return true;
    // When the port has vanished the message is left to MarkPortGone, which RunFound calls next,
    // so the user gets one reason and not two.
    if (!ASession.PortGone()) {
        AReport.sMessage = QStringLiteral("the module did not enter configuration mode (+++ / a)");
        CliMessage(AReport.sMessage);
    }
    return false;
}

bool ExitConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions)
{
    // Nothing to do counts as success. With the port gone no answer could come, and MarkPortGone
    // gives that reason.
    if (!AOptions.bExitConfig || ASession.PortGone())
        return true;
    if (ASession.SendAndExpect(ADev, QStringLiteral("AT+ENTM\r\n"), QStringLiteral("+ok"),
                               qMax(AOptions.iWaitMs, 500)))
        return true;
    // Told on stderr only: AReport is not at hand, so a message from the command itself stays, and
    // RunFound lowers the status.
    CliMessage(QStringLiteral("the module did not confirm leaving configuration mode (AT+ENTM)"));
    return false;
}

namespace {

// An empty list is a failure whatever AllOk says of it: a command that produced no result has not
// succeeded.
int StatusOf(const TCliReport &AReport)
{
    return !AReport.Results.empty() && AllOk(AReport.Results) ? CExitOk : CExitFailed;
}

int RunSearch(TCliSession &ASession, const TCliOptions &AOptions, TCliReport &AReport)
{
    const std::vector<TDevice *> found = ASession.Search();
    WarnConflicts(found);
    // A module with a conflict is still listed as ok, since a search only has to hear it; the
    // conflicts were told as warnings above.
    for (TDevice *dev : found) {
        TCliResult r;
        r.Module = ASession.ModuleOf(dev);
        r.State = TCliResult::rsOk;
        AReport.Results.push_back(r);
    }
    if (!AReport.Results.empty())
        return CExitOk;
    AReport.bNotFound = true;
    AReport.sMessage =
        QStringLiteral("no module answered the search within %1 ms").arg(AOptions.iWaitMs);
    CliMessage(AReport.sMessage);
    return CExitFailed;
}

} // namespace

// Has to run after the command has filled in its results, because it rewrites them. When entering
// configuration mode failed there may be none yet, and then just the message is set.
void MarkPortGone(TCliSession &ASession, const TCliOptions &AOptions, TCliReport &AReport)
{
    if (!ASession.PortGone())
        return;
    AReport.sMessage = QStringLiteral("serial port %1 disappeared").arg(AOptions.Serial.sComName);
    CliMessage(AReport.sMessage);
    // Silence on a vanished port says nothing about the module, so time-outs become skipped with
    // the port as the reason. Results with another state, such as ok or failed, were decided
    // earlier and stay.
    for (TCliResult &r : AReport.Results)
        if (r.State == TCliResult::rsTimedOut || r.State == TCliResult::rsSkipped) {
            r.State = TCliResult::rsSkipped;
            r.sDetail = AReport.sMessage;
        }
}

int RefuseRun(QString &AsMessage, const QString &AsReason)
{
    AsMessage = AsReason;
    CliMessage(AsReason);
    return CExitFailed;
}

// Any command but EthUpgrade is checked as Wi-Fi firmware, so this may be called only for the two
// upgrade commands, as Run does.
bool CheckUpgradeFile(const TCliOptions &AOptions, QString &AsError)
{
    return CheckFirmwareFile(AOptions.sFile,
                             AOptions.Command == TCliCommand::EthUpgrade ? TFirmwareKind::Ethernet
                                                                         : TFirmwareKind::Wifi,
                             AsError);
}

namespace {

// One result per order. After a signal an order still in flight, or never sent while its module
// was still answering, was not decided: it is interrupted, neither timed out nor skipped.
void AddResultsOfOrders(const TCliModule &AModule, const std::vector<TOrder *> &AOrders,
                        bool AbInterrupted, TCliReport &AReport)
{
    // Set after the test in each round, so it speaks of earlier orders only, and AOrders must be
    // in sending order. After a signal, "waiting, unexecuted" gives two interrupted results;
    // "timed out, unexecuted" gives none, because the second order was passed over for the
    // time-out and not for the signal.
    bool timedOut = false;
    for (const TOrder *order : AOrders) {
        TCliResult r = ResultOfOrder(AModule, order);
        const TOrderStatus status = order->OrderStatus();
        if (AbInterrupted && (status == osWaitResult || (status == osUnExecuted && !timedOut))) {
            r.State = TCliResult::rsInterrupted;
            r.sDetail = QStringLiteral("not sent or not answered before the signal");
        }
        timedOut = timedOut || status == osRequestTimedOut;
        AReport.Results.push_back(r);
    }
}

int RunRead(TCliSession &ASession, const TCliOptions &AOptions, TDevice *ADev, TCliReport &AReport)
{
    QString error;
    // Loaded again, now into the module's own list; the load in Run only tested the file.
    if (!LoadQueryOrders(DbFileOf(AOptions), ADev->Orders(), error))
        return RefuseRun(AReport.sMessage, error);
    // Every command is read, as when every category of the grid is expanded.
    std::vector<TOrder *> orders;
    for (int i = 0; i < ADev->Orders().Count(); ++i) {
        // AsQuery gives null for an order that is not a query, and such an order is left out.
        if (TQueryOrder *q = ADev->Orders().GetItem(i)->AsQuery()) {
            q->setBExpand(true);
            orders.push_back(q);
        }
    }
    // The pointers come from ADev->Orders(), so that list must stay unchanged until the results
    // have been taken from them.
    ASession.RunOrders({TCliJob{ADev, orders}});
    AddResultsOfOrders(ASession.ModuleOf(ADev), orders, ASession.Interrupted(), AReport);
    return StatusOf(AReport);
}

int RunSet(TCliSession &ASession, const TCliOptions &AOptions, const std::vector<TDevice *> &ADevs,
           TCliReport &AReport)
{
    // All modules at once, each through its own queue; the command word goes out as typed.
    std::vector<TJobSetting> settings;
    // Split at the first '=', so values may contain more of them: "A=1,b=2" has eq 1 and gives the
    // command "A" with the values "1,b=2". The text must hold an '='.
    for (const QString &a : AOptions.Assignments) {
        const int eq = int(a.indexOf(QLatin1Char('=')));
        settings.push_back({a.left(eq), a.mid(eq + 1)});
    }
    // A non-empty text says why a setting must not be given alike to this many modules. It is
    // asked before any order is added, so a refused run sends nothing.
    const QString same = AOptions.bAllowSame ? QString() : SameForSeveral(settings, ADevs.size());
    if (!same.isEmpty()) {
        AReport.bRefused = true;
        // Called for its message only; its CExitFailed is dropped because the command line has to
        // change, which is CExitUsage.
        RefuseRun(AReport.sMessage, same);
        return CExitUsage;
    }
    std::vector<TCliJob> jobs;
    // Every module gets its own save orders, because status is kept in the order itself and the
    // modules answer independently.
    for (TDevice *dev : ADevs) {
        TCliJob job{dev, {}};
        for (const TJobSetting &s : settings)
            job.Orders.push_back(dev->Orders().AddSave(s.sCmd, s.sValues));
        jobs.push_back(std::move(job));
    }
    ASession.RunOrders(jobs);
    for (const TCliJob &job : jobs)
        AddResultsOfOrders(ASession.ModuleOf(job.Dev), job.Orders, ASession.Interrupted(), AReport);
    return StatusOf(AReport);
}

int RunSend(TCliSession &ASession, const TCliOptions &AOptions, const std::vector<TDevice *> &ADevs,
            TCliReport &AReport)
{
    AReport.sSent = RenderReceived(AOptions.SendBytes, false);
    const std::vector<TCliReceived> got =
        ASession.SendAndListen(ADevs, AOptions.SendBytes, AOptions.iWaitMs);
    for (TDevice *dev : ADevs) {
        TCliResult r;
        r.Module = ASession.ModuleOf(dev);
        QByteArray bytes;
        // Pieces from several modules can be mixed, so they are sorted out by device: A1, B1, A2
        // gives module A the reply A1A2 and two text lines. A module that sent nothing still gets
        // a result.
        for (const TCliReceived &g : got) {
            if (g.Dev != dev)
                continue;
            bytes += g.Bytes;
            r.Lines << RenderReceived(g.Bytes, true); // one text line per piece received
        }
        r.sReply = RenderReceived(bytes, false);
        // After a signal the wait may have been cut short, so silence is not called a time-out. A
        // module that had already answered is judged by its reply all the same.
        if (bytes.isEmpty() && ASession.Interrupted()) {
            r.State = TCliResult::rsInterrupted;
        } else if (bytes.isEmpty()) {
            r.State = TCliResult::rsTimedOut;
            r.sDetail = QStringLiteral("no reply within %1 ms").arg(AOptions.iWaitMs);
            CliMessage(QStringLiteral("no reply from %1 within %2 ms")
                           .arg(r.Module.sMac.isEmpty()
                                    ? r.Module.sIp
                                    : r.Module.sIp + QLatin1Char(' ') + r.Module.sMac)
                           .arg(AOptions.iWaitMs));
        } else {
            // Searched in the joined bytes, so an error mark received in two pieces, "+E" and
            // "RR", is still found.
            r.State = bytes.contains("+ERR") ? TCliResult::rsFailed : TCliResult::rsOk;
        }
        AReport.Results.push_back(r);
    }
    return StatusOf(AReport);
}

// Commands that stop between two answers on a signal and still report. The upgrades keep
// their own handling: they stop servers or transfers first.
bool StopsOnSignal(TCliCommand ACommand)
{
    return ACommand == TCliCommand::Search || ACommand == TCliCommand::Read ||
           ACommand == TCliCommand::Set || ACommand == TCliCommand::Send;
}

int RunOn(TCliSession &ASession, const TCliOptions &AOptions, const std::vector<TDevice *> &ADevs,
          TCliReport &AReport)
{
    // The commands are listed without a default label, which lets a compiler warn when a new one
    // is not handled. Those that break out end in a search.
    switch (AOptions.Command) {
    case TCliCommand::Read:
        // A read works on one module, the first; FindTargets has made sure that there is one.
        return RunRead(ASession, AOptions, ADevs.front(), AReport);
    case TCliCommand::Set:
        return RunSet(ASession, AOptions, ADevs, AReport);
    case TCliCommand::Send:
        return RunSend(ASession, AOptions, ADevs, AReport);
    case TCliCommand::EthUpgrade:
        return RunEthUpgrade(ASession, AOptions, ADevs, AReport);
    case TCliCommand::WifiUpgrade:
        return RunWifiUpgrade(ASession, AOptions, ADevs, AReport);
    case TCliCommand::WifiJoin:
        return RunWifiJoin(ASession, AOptions, ADevs, AReport);
    case TCliCommand::Search:
    case TCliCommand::Backup: // the jobs run on their own (RunCliJob)
    case TCliCommand::Diff:
    case TCliCommand::Apply:
    case TCliCommand::Retry:
    case TCliCommand::Restore:
    case TCliCommand::Watch: // runs on its own (RunWatch)
        break;
    }
    return RunSearch(ASession, AOptions, AReport);
}

// The command's work once the session is open.
int RunFound(TCliSession &ASession, const TCliOptions &AOptions, TCliReport &AReport)
{
    // A search has no target to look for and no configuration mode to enter, so it skips the steps
    // below.
    if (AOptions.Command == TCliCommand::Search)
        return RunSearch(ASession, AOptions, AReport);
    std::vector<TDevice *> devs;
    const int found = FindTargets(ASession, AOptions, devs, AReport);
    // A signal during the search ends the run before anything is sent. The CExitOk that may be
    // returned then is replaced in Run by the status of the caught signal.
    if (found != CExitOk || ASession.Interrupted())
        return found;
    if (AOptions.bSerial && !EnterConfig(ASession, devs.front(), AOptions, AReport)) {
        MarkPortGone(ASession, AOptions, AReport);
        return CExitFailed;
    }
    int status = RunOn(ASession, AOptions, devs, AReport);
    // Comes before leaving configuration mode, so the results and message are corrected first and
    // ExitConfig can stay silent about a lost port.
    MarkPortGone(ASession, AOptions, AReport);
    // Tried even when the command failed, so that the module is not left in configuration mode. A
    // module that does not confirm makes a good run fail.
    if (AOptions.bSerial && !ExitConfig(ASession, devs.front(), AOptions))
        status = CExitFailed;
    return status;
}

int Run(const TCliOptions &AOptions, TCliReport &AReport)
{
    // A bad database or firmware file is reported before any module is disturbed.
    QString error;
    // The orders read into probe are thrown away: this load just shows that the file is usable.
    if (AOptions.Command == TCliCommand::Read) {
        TOrders probe;
        if (!LoadQueryOrders(DbFileOf(AOptions), probe, error))
            return RefuseRun(AReport.sMessage, error);
    }
    if ((AOptions.Command == TCliCommand::EthUpgrade ||
         AOptions.Command == TCliCommand::WifiUpgrade) &&
        !CheckUpgradeFile(AOptions, error))
        return RefuseRun(AReport.sMessage, error);

    TCliSession session(AOptions);
    if (!session.Open(error))
        return RefuseRun(AReport.sMessage, error);
    // Declared after session and so destroyed before it: the handler holds a reference to session
    // and must not outlive it. It stays null for commands that StopsOnSignal leaves out.
    std::unique_ptr<TCliSignalGuard> guard;
    if (StopsOnSignal(AOptions.Command))
        guard = std::make_unique<TCliSignalGuard>([&session](int) { session.Interrupt(); });
    int status = RunFound(session, AOptions, AReport);
    // The signal's status and message replace those of the command, but the results gathered so
    // far stay in the report.
    if (guard != nullptr && guard->Caught() != 0) {
        AReport.bInterrupted = true;
        AReport.sMessage = QStringLiteral("ended by signal %1").arg(guard->Caught());
        CliMessage(AReport.sMessage);
        return CExitSignalBase + guard->Caught();
    }
    // An interruption without a caught signal is only marked; the status of the command stands.
    if (session.Interrupted())
        AReport.bInterrupted = true;
    return status;
}

} // namespace

// Restore shares the return after the switch, which also gives the function a value on every path.
// A new command needs its own case, or it would be named "restore".
QString CliCommandName(TCliCommand ACommand)
{
    switch (ACommand) {
    case TCliCommand::Search:
        return QStringLiteral("search");
    case TCliCommand::Read:
        return QStringLiteral("read");
    case TCliCommand::Set:
        return QStringLiteral("set");
    case TCliCommand::Send:
        return QStringLiteral("send");
    case TCliCommand::EthUpgrade:
        return QStringLiteral("eth-upgrade");
    case TCliCommand::WifiUpgrade:
        return QStringLiteral("wifi-upgrade");
    case TCliCommand::WifiJoin:
        return QStringLiteral("wifi-join");
    case TCliCommand::Backup:
        return QStringLiteral("backup");
    case TCliCommand::Diff:
        return QStringLiteral("diff");
    case TCliCommand::Apply:
        return QStringLiteral("apply");
    case TCliCommand::Retry:
        return QStringLiteral("retry");
    case TCliCommand::Watch:
        return QStringLiteral("watch");
    case TCliCommand::Restore:
        break;
    }
    return QStringLiteral("restore");
}

int RunCliCommand(const TCliOptions &AOptions)
{
    // Job and watch commands return here, so the report and the output check below do not apply to
    // them.
    if (IsJobCommand(AOptions.Command))
        return RunCliJob(AOptions);
    if (AOptions.Command == TCliCommand::Watch)
        return RunWatch(AOptions);
    TCliReport report;
    report.sCommand = CliCommandName(AOptions.Command);
    int status = Run(AOptions, report);
    // Done whatever Run returned, so a failed upgrade is passed on to the report as well.
    if (AOptions.Command == TCliCommand::EthUpgrade ||
        AOptions.Command == TCliCommand::WifiUpgrade) {
        QString error;
        if (!WriteUpgradeReport(AOptions, report, error)) {
            CliMessage(error);
            // Only success is lowered: a usage or signal status says more than CExitFailed and is
            // kept.
            if (status == CExitOk)
                status = CExitFailed;
        }
    }
    // StdoutOk is asked only after PrintReport has succeeded, so both the printing and the stream
    // behind it have to be good.
    if (!PrintReport(report, AOptions.bJson) || !StdoutOk()) {
        CliMessage(QStringLiteral("the output could not be written to stdout"));
        if (status == CExitOk)
            status = CExitFailed;
    }
    return status;
}
