#include "tools/cli/CliCommands.h"

#include "base/uPublic.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "tools/cli/CliEthUpgrade.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliWifi.h"

#include <QFileInfo>
#include <exception>

namespace {

QString DbFileOf(const TCliOptions &AOptions)
{
    if (!AOptions.sDbFile.isEmpty())
        return AOptions.sDbFile;
    // As the main program: the older file name only when data.db is missing.
    if (!QFileInfo::exists(GetDbFile()) && QFileInfo::exists(GetOldDbFile()))
        return GetOldDbFile();
    return GetDbFile();
}

// Fills AOrders from the command database, read only: a missing file is not created and an
// older file is not upgraded (the main program does that).
bool LoadQueryOrders(const QString &AsDbFile, TOrders &AOrders, QString &AsError)
{
    if (!QFileInfo(AsDbFile).isFile()) {
        AsError = QStringLiteral("command database %1 not found (use --db PATH)").arg(AsDbFile);
        return false;
    }
    try {
        TDmDatabase db(AsDbFile, QString());
        db.SetDatabase(AsDbFile);
        db.DefQueryOrders(AOrders);
    } catch (const std::exception &e) {
        AsError = QStringLiteral("command database %1 cannot be read: %2")
                      .arg(AsDbFile, QString::fromUtf8(e.what()));
        return false;
    }
    if (AOrders.Count() == 0) {
        AsError = QStringLiteral("command database %1 holds no commands").arg(AsDbFile);
        return false;
    }
    return true;
}

bool Matches(const TDevice *ADev, const QString &AsTarget)
{
    const QString mac = NormalizeMac(AsTarget);
    if (!mac.isEmpty())
        return ADev->DsMac().toUpper() == mac;
    return ADev->DsIp() == AsTarget || ADev->BindPeerIP() == AsTarget;
}

// The modules a command works on: the serial line's one module, or those of a search.
bool FindTargets(TCliSession &ASession, const TCliOptions &AOptions, std::vector<TDevice *> &ADevs)
{
    if (AOptions.bSerial) {
        ADevs = {ASession.SerialDevice()};
        return true;
    }
    const QString target = AOptions.sTarget;
    const bool all = target == QLatin1String("all");
    std::vector<TDevice *> found =
        ASession.Search([&](TDevice *ADev) { return !all && Matches(ADev, target); });
    for (TDevice *dev : found)
        if (all || Matches(dev, target))
            ADevs.push_back(dev);
    if (!ADevs.empty())
        return true;
    CliMessage(
        all ? QStringLiteral("no module answered the search within %1 ms").arg(AOptions.iWaitMs)
            : QStringLiteral("no module %1 answered the search within %2 ms")
                  .arg(target)
                  .arg(AOptions.iWaitMs));
    return false;
}

// Serial modules take AT commands only in configuration mode.
bool EnterConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions)
{
    if (!AOptions.bEnterConfig)
        return true;
    const int wait = qMax(AOptions.iWaitMs, 500);
    if (ASession.SendAndExpect(ADev, QStringLiteral("+++"), QStringLiteral("a"), wait) &&
        ASession.SendAndExpect(ADev, QStringLiteral("a"), QStringLiteral("+ok"), wait))
        return true;
    CliMessage(QStringLiteral("the module did not enter configuration mode (+++ / a)"));
    return false;
}

bool ExitConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions)
{
    if (!AOptions.bExitConfig)
        return true;
    if (ASession.SendAndExpect(ADev, QStringLiteral("AT+ENTM\r\n"), QStringLiteral("+ok"),
                               qMax(AOptions.iWaitMs, 500)))
        return true;
    CliMessage(QStringLiteral("the module did not confirm leaving configuration mode (AT+ENTM)"));
    return false;
}

int RunSearch(TCliSession &ASession, const TCliOptions &AOptions)
{
    std::vector<TCliModule> modules;
    for (TDevice *dev : ASession.Search())
        modules.push_back(ASession.ModuleOf(dev));
    PrintModules(modules, AOptions.bJson);
    if (!modules.empty())
        return CExitOk;
    CliMessage(QStringLiteral("no module answered the search within %1 ms").arg(AOptions.iWaitMs));
    return CExitFailed;
}

int RunRead(TCliSession &ASession, const TCliOptions &AOptions, TDevice *ADev)
{
    QString error;
    if (!LoadQueryOrders(DbFileOf(AOptions), ADev->Orders(), error)) {
        CliMessage(error);
        return CExitFailed;
    }
    // Every command is read, as when every category of the grid is expanded.
    std::vector<TOrder *> orders;
    for (int i = 0; i < ADev->Orders().Count(); ++i) {
        if (TQueryOrder *q = ADev->Orders().GetItem(i)->AsQuery()) {
            q->setBExpand(true);
            orders.push_back(q);
        }
    }
    ASession.RunOrders({TCliJob{ADev, orders}});
    std::vector<TCliResult> results;
    const TCliModule module = ASession.ModuleOf(ADev);
    for (const TOrder *order : orders)
        results.push_back(ResultOfOrder(module, order));
    PrintReadResults(module, results, AOptions.bJson);
    return AllOk(results) ? CExitOk : CExitFailed;
}

int RunSet(TCliSession &ASession, const TCliOptions &AOptions, const std::vector<TDevice *> &ADevs)
{
    // All modules at once, each through its own queue.
    std::vector<TCliJob> jobs;
    for (TDevice *dev : ADevs) {
        TCliJob job{dev, {}};
        for (const QString &a : AOptions.Assignments) {
            const int eq = a.indexOf(QLatin1Char('='));
            job.Orders.push_back(dev->Orders().AddSave(a.left(eq).toUpper(), a.mid(eq + 1)));
        }
        jobs.push_back(std::move(job));
    }
    ASession.RunOrders(jobs);
    std::vector<TCliResult> results;
    for (const TCliJob &job : jobs) {
        const TCliModule module = ASession.ModuleOf(job.Dev);
        for (const TOrder *order : job.Orders)
            results.push_back(ResultOfOrder(module, order));
    }
    PrintSetResults(results, AOptions.bJson);
    return AllOk(results) ? CExitOk : CExitFailed;
}

int RunSend(TCliSession &ASession, const TCliOptions &AOptions, const std::vector<TDevice *> &ADevs)
{
    const std::vector<TCliReceived> got =
        ASession.SendAndListen(ADevs, AOptions.sText, AOptions.iWaitMs);
    std::vector<std::pair<TCliModule, QString>> replies;
    for (const TCliReceived &r : got)
        replies.emplace_back(ASession.ModuleOf(r.Dev), r.sText);
    std::vector<TCliModule> silent;
    for (TDevice *dev : ADevs) {
        const bool answered = std::any_of(got.begin(), got.end(),
                                          [dev](const TCliReceived &r) { return r.Dev == dev; });
        if (!answered)
            silent.push_back(ASession.ModuleOf(dev));
    }
    PrintReplies(AOptions.sText, replies, silent, AOptions.bJson);
    for (const TCliModule &m : silent)
        CliMessage(QStringLiteral("no reply from %1 within %2 ms")
                       .arg(m.sMac.isEmpty() ? m.sIp : m.sIp + QLatin1Char(' ') + m.sMac)
                       .arg(AOptions.iWaitMs));
    return silent.empty() ? CExitOk : CExitFailed;
}

} // namespace

int RunCliCommand(const TCliOptions &AOptions)
{
    // A bad database is reported before any module is disturbed.
    if (AOptions.Command == TCliCommand::Read) {
        TOrders probe;
        QString error;
        if (!LoadQueryOrders(DbFileOf(AOptions), probe, error)) {
            CliMessage(error);
            return CExitFailed;
        }
    }

    if (AOptions.Command == TCliCommand::EthUpgrade && !QFileInfo(AOptions.sFile).isFile()) {
        CliMessage(QStringLiteral("firmware file %1 not found").arg(AOptions.sFile));
        return CExitFailed;
    }

    TCliSession session(AOptions);
    QString error;
    if (!session.Open(error)) {
        CliMessage(error);
        return CExitFailed;
    }
    if (AOptions.Command == TCliCommand::Search)
        return RunSearch(session, AOptions);

    std::vector<TDevice *> devs;
    if (!FindTargets(session, AOptions, devs))
        return CExitFailed;
    if (AOptions.bSerial && !EnterConfig(session, devs.front(), AOptions))
        return CExitFailed;

    int status = CExitFailed;
    switch (AOptions.Command) {
    case TCliCommand::Read:
        status = RunRead(session, AOptions, devs.front());
        break;
    case TCliCommand::Set:
        status = RunSet(session, AOptions, devs);
        break;
    case TCliCommand::Send:
        status = RunSend(session, AOptions, devs);
        break;
    case TCliCommand::EthUpgrade:
        status = RunEthUpgrade(session, AOptions, devs);
        break;
    case TCliCommand::WifiUpgrade:
        status = RunWifiUpgrade(session, AOptions, devs);
        break;
    case TCliCommand::WifiJoin:
        status = RunWifiJoin(session, AOptions, devs);
        break;
    case TCliCommand::Search:
        break;
    }
    if (AOptions.bSerial && !ExitConfig(session, devs.front(), AOptions))
        status = CExitFailed;
    return status;
}
