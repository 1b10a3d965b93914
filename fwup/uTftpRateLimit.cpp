/*
 * Counts answers per peer in a window that opens with the peer's first datagram and restarts with
 * the first one after FPeriod has passed. Refusals add to a counter that TakeSuppressed returns
 * and clears. Time comes from the caller.
 */
#include "fwup/uTftpRateLimit.h"

#include <algorithm>

TTftpRateLimit::TTftpRateLimit(int ABurst, TTftpMs APeriod, std::size_t AMaxPeers)
    : FBurst(ABurst), FPeriod(APeriod), FMaxPeers(AMaxPeers)
{
}

bool TTftpRateLimit::Allow(const TTftpEndpoint &APeer, TTftpTime ANow)
{
    const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                 [&APeer](const TEntry &AEntry) { return AEntry.Peer == APeer; });
    if (it != FEntries.end()) {
        if (ANow - it->Start >= FPeriod) {
            it->Start = ANow;
            it->Count = 0;
        }
        if (it->Count >= FBurst) {
            ++FSuppressed;
            return false;
        }
        ++it->Count;
        return true;
    }
    // Expired peers are dropped only when the table is full; if none has expired, the new peer is
    // refused, which bounds memory and the linear search.
    if (FEntries.size() >= FMaxPeers) {
        FEntries.erase(
            std::remove_if(FEntries.begin(), FEntries.end(),
                           [&](const TEntry &AEntry) { return ANow - AEntry.Start >= FPeriod; }),
            FEntries.end());
        if (FEntries.size() >= FMaxPeers) {
            ++FSuppressed;
            return false;
        }
    }
    FEntries.push_back({APeer, ANow, 1});
    return true;
}

qint64 TTftpRateLimit::TakeSuppressed()
{
    const qint64 n = FSuppressed;
    FSuppressed = 0;
    return n;
}
