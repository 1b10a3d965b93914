/*
 * Repeats the module search after an upgrade until each accepted module has shown its new version,
 * the time is up or a signal comes. ProveUpgrades picks the results that can be proved, feeds each
 * round's sightings and absences to their TUpgradeProof, and lets Conclude write the outcome back
 * into the caller's results.
 */
#include "tools/cli/CliUpgradeProof.h"

#include "base/uDelay.h"
#include "jobs/uJobModules.h"
#include "jobs/uUpgradeProof.h"
#include "model/uDevice.h"
#include "tools/cli/CliSession.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// A round shorter than this waits the rest, so that a zero --wait does not flood the network.
constexpr int CMinRoundMs = 200;

struct TProof
{
    // Points into the caller's vector, which must not be resized while the proofs live.
    TCliResult *Result = nullptr;
    QString sMac; // upper case, no separators
    TUpgradeProof Proof;
    bool bSeenThisRound = false;
};

// Both the result's MAC and the found device's go through here, so that case and separators cannot
// make equal addresses differ.
QString PlainMac(const QString &AsMac)
{
    return QString(AsMac).remove(QLatin1Char(':')).remove(QLatin1Char('-')).toUpper();
}

bool AllConfirmed(const std::vector<TProof> &AProofs)
{
    for (const TProof &p : AProofs)
        if (!p.Proof.Confirmed())
            return false;
    return true;
}

void Conclude(const TProof &AProof, int AiWaitS, bool AbInterrupted)
{
    TCliResult &r = *AProof.Result;
    r.Finished = QDateTime::currentDateTime();
    r.Extra[QStringLiteral("versionBefore")] = AProof.Proof.Before();
    r.Extra[QStringLiteral("versionAfter")] = AProof.Proof.After();
    // Tested before the signal, so a module proved before an interruption keeps its ok state.
    if (AProof.Proof.Confirmed()) {
        r.sDetail = AProof.Proof.Verdict();
        return;
    }
    if (AbInterrupted) {
        r.State = TCliResult::rsInterrupted;
        r.sDetail = QStringLiteral("signal before the new version was seen");
        return;
    }
    r.State = AProof.Proof.TimedOut() ? TCliResult::rsTimedOut : TCliResult::rsFailed;
    r.sDetail = AProof.Proof.WhyNot(AiWaitS);
}

} // namespace

void ProveUpgrades(TCliSession &ASession, int AiWaitS, const QString &AsExpectVersion,
                   std::vector<TCliResult> &AResults)
{
    // Without a wait the results stay ok but get no versionAfter, and the report then calls them
    // Ok instead of Verified.
    if (AiWaitS <= 0)
        return;
    std::vector<TProof> proofs;
    for (TCliResult &r : AResults) {
        if (r.State != TCliResult::rsOk || r.Module.sMac.isEmpty())
            continue;
        // Another module answering with this MAC could stand in for this one.
        const TJobModule module{r.Module.sIp, r.Module.sMac, r.Module.sName, r.Module.sVersion,
                                r.Module.bMacRepeated};
        if (const QString why = AmbiguousModuleReason(module); !why.isEmpty()) {
            r.State = TCliResult::rsNotStarted;
            r.sDetail = QStringLiteral("not proved: %1").arg(why);
            continue;
        }
        proofs.push_back(TProof{&r, PlainMac(r.Module.sMac),
                                TUpgradeProof(r.Module.sVersion, AsExpectVersion), false});
    }
    if (proofs.empty())
        return;
    QElapsedTimer clock;
    clock.start();
    // Each round forgets the modules found before: every answer then tells the version now,
    // and a round without the module's answer tells that it is restarting.
    while (!AllConfirmed(proofs) && clock.elapsed() < qint64(AiWaitS) * 1000 &&
           !ASession.Interrupted()) {
        const qint64 roundStart = clock.elapsed();
        for (TProof &p : proofs)
            p.bSeenThisRound = false;
        // Returning true ends the search early, as soon as the last open proof is confirmed.
        ASession.SearchAfresh([&proofs](TDevice *ADev) {
            const QString mac = PlainMac(ADev->DsMac());
            for (TProof &p : proofs)
                if (p.sMac == mac && !p.Proof.Confirmed()) {
                    p.bSeenThisRound = true;
                    p.Proof.Seen(ADev->DsVer());
                }
            return AllConfirmed(proofs);
        });
        // A round cut short says nothing about who is absent, so it must not count as missed.
        if (ASession.Interrupted())
            break;
        for (TProof &p : proofs)
            if (!p.bSeenThisRound)
                p.Proof.Missed();
        const qint64 spent = clock.elapsed() - roundStart;
        // A round that took 50 ms waits another 150 ms.
        if (spent < CMinRoundMs && !AllConfirmed(proofs))
            DelayMs(int(CMinRoundMs - spent));
    }
    for (const TProof &p : proofs)
        Conclude(p, AiWaitS, ASession.Interrupted());
}
