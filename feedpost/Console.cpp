#include "Console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Output the reader has not taken yet is kept up to this much; beyond it new text is dropped so a
// reader that never reads cannot make us grow without end.
constexpr std::size_t CMaxPending = 1024 * 1024;

// Started with a standard descriptor closed, the next socket would take its number and our
// status text would go into a module's firmware stream.
void keepStandardDescriptorsOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int nullFd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (nullFd >= 0 && nullFd != fd) {
            dup2(nullFd, fd);
            close(nullFd);
        }
    }
}

// A pipe, FIFO or terminal is opened a second time so that only our own description becomes
// non-blocking: setting O_NONBLOCK on descriptor 1 itself would change it for the parent and
// every other program sharing it. Files are written blocking (disks do not stall); where reopening
// is impossible (a socket) we keep descriptor 1 as it is.
int openNonBlockingStdout()
{
    struct stat info;
    if (fstat(1, &info) != 0 || S_ISREG(info.st_mode))
        return -1;
    return open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
} // namespace

Console::Console()
{
    keepStandardDescriptorsOpen();
    int fd = openNonBlockingStdout();
    if (fd >= 0) {
        FiFd = fd;
        FbOwnFd = true;
    }
}

Console::~Console()
{
    if (FbOwnFd)
        close(FiFd);
}

void Console::print(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    char text[512];
    const int length = std::vsnprintf(text, sizeof text, format, args);
    std::string longText; // a long path does not fit the usual line
    if (length >= int(sizeof text)) {
        longText.resize(std::size_t(length) + 1);
        std::vsnprintf(longText.data(), longText.size(), format, again);
    }
    va_end(again);
    va_end(args);
    if (length < 0)
        return;
    const std::string_view line(longText.empty() ? text : longText.data(), std::size_t(length));
    append(line.data(), line.size());
    if (line.find('\n') != std::string_view::npos)
        flush();
}

void Console::progressDot()
{
    append(".", 1);
}

void Console::append(const char *text, std::size_t length)
{
    if (FbBroken || FsPending.size() - FiWritten + length > CMaxPending)
        return;
    FsPending.append(text, length);
}

void Console::flush()
{
    while (hasPending()) {
        ssize_t written = write(FiFd, FsPending.data() + FiWritten, FsPending.size() - FiWritten);
        if (written > 0) {
            FiWritten += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the reader is behind; the rest waits for room
        // EPIPE, EIO (terminal hung up) and the like: nobody will read this any more.
        FbBroken = true;
        break;
    }
    FsPending.clear();
    FiWritten = 0;
}

void Console::flushWithin(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    flush();
    while (hasPending()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        pollfd room{FiFd, POLLOUT, 0};
        if (poll(&room, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return;
        flush();
    }
}
