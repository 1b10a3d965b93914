/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls on the event loop. The handler writes the signal's
 * number into one end of a process-wide socket pair; a notifier on the other end reads it and
 * calls the guard's function. Destroying the guard restores the default actions.
 */
#include "tools/cli/CliSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int CSignals[] = {SIGINT, SIGTERM, SIGHUP};
int GSignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the signal's number into the pipe, read on the event loop.
void OnSignal(int AiSignal)
{
    const char byte = char(AiSignal);
    [[maybe_unused]] const ssize_t n = ::write(GSignalPipe[1], &byte, 1);
}

} // namespace

TCliSignalGuard::TCliSignalGuard(std::function<void(int)> AOnSignal, QObject *AParent)
    : QObject(AParent), FOnSignal(std::move(AOnSignal))
{
    // A later guard reuses the pair. When none can be made, no handler is set and FbInstalled
    // stays false.
    if (GSignalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, GSignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Non-blocking reads drain every waiting signal and then end the loop; FiCaught keeps the
        // first.
        while (::read(GSignalPipe[0], &byte, 1) == 1) {
            if (FiCaught == 0)
                FiCaught = byte;
            if (FOnSignal)
                FOnSignal(byte);
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    FbInstalled = true;
    for (const int sig : CSignals)
        FbInstalled = ::sigaction(sig, &action, nullptr) == 0 && FbInstalled;
}

TCliSignalGuard::~TCliSignalGuard()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int sig : CSignals)
        ::sigaction(sig, &action, nullptr);
}
