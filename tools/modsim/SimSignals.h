#pragma once
// Turns SIGINT and SIGTERM into a clean quit of the event loop, so sockets and the serial port
// are closed by their owners rather than dropped by the kernel mid-write.

class QObject;

// Returns false when the handlers could not be installed.
bool quitOnTerminationSignals(QObject *context);
