/*
 * Carries signals from the handler to the Qt event loop through a socket pair: the handler writes
 * the signal's number to one end, and a notifier owned by the context object reads it at the
 * other. SIGUSR1 runs the callback there, the other watched signals quit the application.
 */
#include "SimSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the signal's number into the pipe, read on the event loop.
void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

} // namespace

bool watchSignals(QObject *context, std::function<void()> onUser1)
{
    // The pair has to exist before the handlers are installed, since they write to it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, onUser1 = std::move(onUser1)] {
                         char byte = 0;
                         if (::read(gSignalPipe[0], &byte, 1) != 1)
                             return;
                         if (byte == SIGUSR1) {
                             onUser1();
                             return;
                         }
                         // After the first quit request nothing more is read, so a later SIGUSR1
                         // no longer reaches the callback.
                         notifier->setEnabled(false);
                         QCoreApplication::quit();
                     });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGUSR1, &action, nullptr) == 0;
}
