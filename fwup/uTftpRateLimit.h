#pragma once
// How often the server may answer or log a stray datagram from one peer. A stray is cheap to
// send and costs the server an answer and a log line each: without a bound, a flood (or two
// servers answering each other's errors) eats the loop that all transfers share.

#include "fwup/uTftpSocket.h"
#include "fwup/uTftpTransfer.h"

#include <vector>

class TTftpRateLimit
{
public:
    // At most ABurst answers per peer within each APeriod; AMaxPeers peers are remembered (a
    // flood from more peers than that is answered by no one new until a period has passed).
    explicit TTftpRateLimit(int ABurst = 4, TTftpMs APeriod = TTftpMs(1000),
                            std::size_t AMaxPeers = 256);

    // True when one more answer to APeer is allowed now (and counts it).
    bool Allow(const TTftpEndpoint &APeer, TTftpTime ANow);
    // Answers refused since the last call, for a summary in the log.
    qint64 TakeSuppressed();

private:
    struct TEntry
    {
        TTftpEndpoint Peer;
        TTftpTime Start;
        int Count = 0;
    };
    int FBurst;
    TTftpMs FPeriod;
    std::size_t FMaxPeers;
    std::vector<TEntry> FEntries;
    qint64 FSuppressed = 0;
};
