#include "jobs/uFindAgain.h"

#include "base/uDelay.h"
#include "jobs/uSettingsSheet.h"
#include "model/uDevice.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// A round shorter than this waits the rest, so that a short search wait does not flood the
// network while the modules are still restarting.
constexpr qint64 CMinRoundMs = 200;

bool AllWhereExpected(const std::vector<TJobModule> &AWanted,
                      const std::vector<TFoundAgain> &AFound)
{
    for (size_t i = 0; i < AWanted.size(); ++i)
        if (AFound[i].Dev == nullptr || AFound[i].sIp != AWanted[i].sIp)
            return false;
    return true;
}

} // namespace

std::vector<TFoundAgain> FindAgainBySearch(const std::vector<TJobModule> &AWanted, int AiWaitMs,
                                           const TSearchRound &ARound,
                                           const std::function<bool()> &AStopped)
{
    std::vector<QString> macs;
    for (const TJobModule &m : AWanted)
        macs.push_back(SheetMac(m.sMac));
    std::vector<TFoundAgain> found(AWanted.size());
    QElapsedTimer clock;
    clock.start();
    do {
        const qint64 roundStart = clock.elapsed();
        found.assign(AWanted.size(), TFoundAgain());
        ARound([&](TDevice *ADev) {
            const QString mac = SheetMac(ADev->DsMac());
            for (size_t i = 0; i < macs.size(); ++i) {
                if (macs[i].isEmpty() || macs[i] != mac)
                    continue;
                // Heard at the expected address it stays there, whatever else answers later.
                if (found[i].Dev == nullptr || found[i].sIp != AWanted[i].sIp)
                    found[i] = TFoundAgain{ADev, ADev->DsIp()};
            }
            return AllWhereExpected(AWanted, found);
        });
        if (AllWhereExpected(AWanted, found) || (AStopped && AStopped()))
            break;
        const qint64 spent = clock.elapsed() - roundStart;
        if (spent < CMinRoundMs)
            DelayMs(int(CMinRoundMs - spent));
    } while (clock.elapsed() < AiWaitMs);
    return found;
}
