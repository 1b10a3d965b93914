/*
 * Estimates how many TFTP transfers the process's descriptor limit allows: the limit, less the
 * descriptors already open and a reserve, is divided by the cost of a transfer.
 */
#include "fwup/uTftpFdBudget.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/resource.h>

namespace {
constexpr int CReserve = 24;
constexpr int CPerTransfer = 2;
} // namespace

int TftpRaiseFdLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
    });
    // Read again because raising the limit may have failed; the result is capped to fit an int.
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return -1;
    if (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > rlim_t(1 << 30))
        return 1 << 30;
    return static_cast<int>(lim.rlim_cur);
}

int TftpOpenFdCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1; // the listing's own descriptor
}

int TftpTransferCapFor(int AiLimit, int AiOpen)
{
    if (AiLimit < 0 || AiOpen < 0)
        return 1 << 20; // unknown: only the configured cap and a failing open will tell
    // Limit 1024 with 40 open gives (1024 - 40 - 24) / 2 = 480; a negative result becomes 0.
    return std::max(0, (AiLimit - AiOpen - CReserve) / CPerTransfer);
}
