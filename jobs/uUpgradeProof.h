#pragma once
// Whether a module that took new firmware runs it. It restarts; a search finds it again by its
// MAC. Without a version to expect, it counts as upgraded once it reports another version than
// before. With one (a repair re-flashes the version it has, or a firmware whose version text
// did not change), it must report that version, and when that is the version it had, it must
// also have been missing from a whole search round in between: the restart is the proof.

#include <QString>

class TUpgradeProof
{
public:
    TUpgradeProof(QString AsBefore, QString AsExpect);

    // A search answer of the module, during a round or at its end.
    void Seen(const QString &AsVersion);
    // A whole search round ended without an answer of the module.
    void Missed();

    bool Confirmed() const;
    bool Found() const { return FbFound; }
    QString Before() const { return FsBefore; }
    QString After() const { return FsAfter; }
    // "upgraded A → B", or for the same version "re-flashed A (restarted)"; empty unless
    // confirmed.
    QString Verdict() const;
    // Why it is not confirmed once AiWaitS seconds have passed; TimedOut says whether it was
    // never found again (timed out) rather than found unproved (failed).
    QString WhyNot(int AiWaitS) const;
    bool TimedOut() const { return !FbFound; }

private:
    QString FsBefore;
    QString FsExpect;
    QString FsAfter;
    bool FbFound = false;
    bool FbGone = false; // missed by a round
    bool FbBack = false; // seen after it was missed
};
