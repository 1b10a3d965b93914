#include "OwnerWatch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

OwnerWatch::OwnerWatch(bool AbWatchStdin)
{
#if defined(__linux__)
    // Sent when the thread that started us ends; owners start us from their main thread.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    struct stat info;
    if (AbWatchStdin && fstat(0, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        FiFd = 0;
}

bool OwnerWatch::ownerGone()
{
    if (FiFd < 0)
        return false;
    char scratch[256];
    for (;;) {
        const ssize_t count = read(FiFd, scratch, sizeof scratch);
        if (count > 0)
            return false; // the owner talks to us; it is alive
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        return true; // end of file or a broken descriptor: nobody holds the other end
    }
}

bool OwnerWatch::checkNow()
{
    if (FiFd < 0)
        return false;
    pollfd watched{FiFd, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0)
        return false;
    return ownerGone();
}
