#include "tools/cli/CliWifi.h"

#include "base/uPublic.h"
#include "model/uDevice.h"
#include "plugins/wifi/uWifiCommands.h"
#include "plugins/wifi/uWifiUpgrade.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliText.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// The module takes a moment to switch its mode before it takes the station settings.
constexpr int CModeToStaPauseMs = 300;

struct TWifiResult
{
    TCliModule Module;
    QString sResult; // OK, FAILED, TIMED OUT, SERVER FAILED
    QString sDetail;
    quint16 iPort = 0;
};

void PrintWifiResults(const char *AsKey, const std::vector<TWifiResult> &AResults, bool AbJson)
{
    if (AbJson) {
        QJsonArray items;
        for (const TWifiResult &r : AResults) {
            QJsonObject item{{QStringLiteral("ip"), r.Module.sIp},
                             {QStringLiteral("mac"), r.Module.sMac},
                             {QStringLiteral("result"), r.sResult},
                             {QStringLiteral("detail"), r.sDetail}};
            if (r.iPort != 0)
                item.insert(QStringLiteral("port"), r.iPort);
            items.append(item);
        }
        const QJsonObject doc{{QString::fromLatin1(AsKey), items}};
        std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
        return;
    }
    for (const TWifiResult &r : AResults) {
        QString line = QStringLiteral("%1\t%2\t%3").arg(r.Module.sIp, r.Module.sMac, r.sResult);
        if (!r.sDetail.isEmpty())
            line += QStringLiteral(" (%1)").arg(EscapeForLine(r.sDetail));
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    }
}

bool AllOk(const std::vector<TWifiResult> &AResults)
{
    for (const TWifiResult &r : AResults)
        if (r.sResult != QLatin1String("OK"))
            return false;
    return !AResults.empty();
}

// One module's upgrade with its outcome; the session ends its server when it goes.
struct TUpgradeRun
{
    TDevice *Dev = nullptr;
    std::unique_ptr<TWifiUpgrade> Upgrade;
    TWifiResult Result;
    bool bDone = false;
    int iLastTenth = -1;
};

} // namespace

int RunWifiUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                   const std::vector<TDevice *> &ADevs)
{
    const QString feedpost = GetProgramFile(QStringLiteral("Feedpost"));
    if (!QFileInfo(AOptions.sFile).isFile()) {
        CliMessage(QStringLiteral("firmware file %1 not found").arg(AOptions.sFile));
        return CExitFailed;
    }
    std::vector<std::unique_ptr<TUpgradeRun>> runs;
    QEventLoop loop;
    int open = 0;
    const auto finish = [&](TUpgradeRun &ARun, const QString &AsResult, const QString &AsDetail) {
        if (ARun.bDone)
            return;
        ARun.bDone = true;
        ARun.Result.sResult = AsResult;
        ARun.Result.sDetail = AsDetail;
        ARun.Upgrade->Stop();
        CliMessage(QStringLiteral("%1: %2").arg(ARun.Result.Module.sMac, AsResult));
        if (--open == 0)
            loop.quit();
    };
    for (TDevice *dev : ADevs) {
        auto run = std::make_unique<TUpgradeRun>();
        TUpgradeRun &r = *run;
        r.Dev = dev;
        r.Result.Module = ASession.ModuleOf(dev);
        r.Upgrade = std::make_unique<TWifiUpgrade>(
            [&ASession, dev](const QString &AsText) { ASession.SendRaw(dev, AsText); });
        r.Upgrade->SetTimeoutSeconds(AOptions.iTimeoutS);
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::CommandSent, &loop, [&r] {
            r.Result.iPort = r.Upgrade->Server().Port();
            CliMessage(QStringLiteral("%1: %2").arg(r.Result.Module.sMac,
                                                    EscapeForLine(r.Upgrade->Command())));
        });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Progress, &loop,
                         [&r](qint64 AiSent, qint64 AiSize) {
                             const int tenth = AiSize > 0 ? int(AiSent * 10 / AiSize) : 10;
                             if (tenth == r.iLastTenth)
                                 return;
                             r.iLastTenth = tenth;
                             CliMessage(QStringLiteral("%1: %2 of %3 bytes")
                                            .arg(r.Result.Module.sMac)
                                            .arg(AiSent)
                                            .arg(AiSize));
                         });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Succeeded, &loop,
                         [&, pr = &r] { finish(*pr, QStringLiteral("OK"), QString()); });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::Failed, &loop,
                         [&, pr = &r](const QString &AsAnswer) {
                             finish(*pr, QStringLiteral("FAILED"), AsAnswer);
                         });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::TimedOut, &loop, [&, pr = &r] {
            finish(*pr, QStringLiteral("TIMED OUT"),
                   QStringLiteral("no word for %1 s").arg(AOptions.iTimeoutS));
        });
        QObject::connect(r.Upgrade.get(), &TWifiUpgrade::ServerFailed, &loop,
                         [&, pr = &r](const QString &AsReason) {
                             finish(*pr, QStringLiteral("SERVER FAILED"), AsReason);
                         });
        runs.push_back(std::move(run));
    }
    ASession.ListenRaw([&runs](TDevice *ADev, const QString &AsText) {
        for (auto &run : runs)
            if (run->Dev == ADev && !run->bDone)
                run->Upgrade->ModuleText(AsText);
    });
    // One server after the other: each takes the first port still free once the one before
    // it listens, so every module gets a port of its own.
    for (auto &run : runs) {
        ++open;
        QString error;
        if (!run->Upgrade->Start(feedpost, AOptions.sFile, run->Dev->BindIP(), error)) {
            run->bDone = true;
            --open;
            run->Result.sResult = QStringLiteral("SERVER FAILED");
            run->Result.sDetail = error;
            continue;
        }
        QEventLoop listening;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &listening, &QEventLoop::quit);
        QObject::connect(run->Upgrade.get(), &TWifiUpgrade::CommandSent, &listening,
                         &QEventLoop::quit);
        QObject::connect(run->Upgrade.get(), &TWifiUpgrade::ServerFailed, &listening,
                         &QEventLoop::quit);
        bound.start(5000);
        if (!run->bDone && run->Upgrade->Command().isEmpty())
            listening.exec();
    }
    if (open > 0)
        loop.exec();
    ASession.ListenRaw(nullptr);
    ASession.FlushLog();
    std::vector<TWifiResult> results;
    for (const auto &run : runs)
        results.push_back(run->Result);
    PrintWifiResults("upgrades", results, AOptions.bJson);
    return AllOk(results) ? CExitOk : CExitFailed;
}

int RunWifiJoin(TCliSession &ASession, const TCliOptions &AOptions,
                const std::vector<TDevice *> &ADevs)
{
    const int wait = qMax(AOptions.iWaitMs, 500);
    std::vector<TWifiResult> results;
    for (TDevice *dev : ADevs) {
        TWifiResult r;
        r.Module = ASession.ModuleOf(dev);
        const struct
        {
            QString sText;
            int iPauseAfterMs;
        } steps[] = {{WifiModeCommand(AOptions.bApSta), CModeToStaPauseMs},
                     {WifiStaCommand(AOptions.sSsid, AOptions.sKey), 0},
                     {RestartCommand(), 0}};
        r.sResult = QStringLiteral("OK");
        for (const auto &step : steps) {
            if (!ASession.SendAndExpect(dev, step.sText, QStringLiteral("+OK"), wait)) {
                r.sResult = QStringLiteral("FAILED");
                // The station command is named without its key.
                r.sDetail =
                    QStringLiteral("no +OK to %1").arg(step.sText.section(u'=', 0, 0).trimmed());
                break;
            }
            if (step.iPauseAfterMs > 0)
                DelayMs(step.iPauseAfterMs);
        }
        CliMessage(QStringLiteral("%1: %2").arg(
            r.Module.sMac.isEmpty() ? r.Module.sIp : r.Module.sMac, r.sResult));
        results.push_back(r);
    }
    PrintWifiResults("joins", results, AOptions.bJson);
    return AllOk(results) ? CExitOk : CExitFailed;
}
