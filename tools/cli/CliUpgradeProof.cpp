#include "tools/cli/CliUpgradeProof.h"

#include "base/uDelay.h"
#include "model/uDevice.h"
#include "tools/cli/CliSession.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// A round shorter than this waits the rest, so that a zero --wait does not flood the network.
constexpr int CMinRoundMs = 200;

struct TProof
{
    TCliResult *Result = nullptr;
    QString sMac; // upper case, no separators
    bool bFound = false;
    QString sAfter;

    bool Confirmed() const { return bFound && sAfter != Result->Module.sVersion; }
};

QString PlainMac(const QString &AsMac)
{
    return QString(AsMac).remove(QLatin1Char(':')).remove(QLatin1Char('-')).toUpper();
}

bool AllConfirmed(const std::vector<TProof> &AProofs)
{
    for (const TProof &p : AProofs)
        if (!p.Confirmed())
            return false;
    return true;
}

void Conclude(const TProof &AProof, int AiWaitS, bool AbInterrupted)
{
    TCliResult &r = *AProof.Result;
    r.Finished = QDateTime::currentDateTime();
    const QString before = r.Module.sVersion;
    r.Extra[QStringLiteral("versionBefore")] = before;
    r.Extra[QStringLiteral("versionAfter")] = AProof.sAfter;
    if (AProof.Confirmed()) {
        r.sDetail = QStringLiteral("upgraded %1 \u2192 %2").arg(before, AProof.sAfter);
        return;
    }
    if (AbInterrupted) {
        r.State = TCliResult::rsInterrupted;
        r.sDetail = QStringLiteral("signal before the new version was seen");
    } else if (AProof.bFound) {
        r.State = TCliResult::rsFailed;
        r.sDetail = QStringLiteral("not confirmed: still reports %1").arg(before);
    } else {
        r.State = TCliResult::rsTimedOut;
        r.sDetail = QStringLiteral("not confirmed: not found again within %1 s").arg(AiWaitS);
    }
}

} // namespace

void ProveUpgrades(TCliSession &ASession, int AiWaitS, std::vector<TCliResult> &AResults)
{
    if (AiWaitS <= 0)
        return;
    std::vector<TProof> proofs;
    for (TCliResult &r : AResults)
        if (r.State == TCliResult::rsOk && !r.Module.sMac.isEmpty())
            proofs.push_back(TProof{&r, PlainMac(r.Module.sMac), false, QString()});
    if (proofs.empty())
        return;
    QElapsedTimer clock;
    clock.start();
    // Each round forgets the modules found before: every answer then tells the version now.
    while (!AllConfirmed(proofs) && clock.elapsed() < qint64(AiWaitS) * 1000 &&
           !ASession.Interrupted()) {
        const qint64 roundStart = clock.elapsed();
        ASession.SearchAfresh([&proofs](TDevice *ADev) {
            const QString mac = PlainMac(ADev->DsMac());
            for (TProof &p : proofs)
                if (p.sMac == mac && !p.Confirmed()) {
                    p.bFound = true;
                    p.sAfter = ADev->DsVer();
                }
            return AllConfirmed(proofs);
        });
        const qint64 spent = clock.elapsed() - roundStart;
        if (spent < CMinRoundMs && !AllConfirmed(proofs))
            DelayMs(int(CMinRoundMs - spent));
    }
    for (const TProof &p : proofs)
        Conclude(p, AiWaitS, ASession.Interrupted());
}
