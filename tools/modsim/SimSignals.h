#pragma once
// Turns SIGINT and SIGTERM into a clean quit of the event loop, so sockets and the serial port
// are closed by their owners rather than dropped by the kernel mid-write; SIGUSR1 into a call on
// the event loop (the truth dump).

#include <functional>

class QObject;

// Returns false when the handlers could not be installed.
bool watchSignals(QObject *context, std::function<void()> onUser1);
