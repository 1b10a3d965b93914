#pragma once
// Commands after which a module restarts: it answers, goes quiet while it starts again, and then
// answers with its own MAC once more. Whoever checks the answer of such a command waits that
// long for the module, rather than taking its silence for a lost answer.

#include <QString>
#include <chrono>

class TOrder;

// How long a module may take from its answer to answering again after the line AsSentText
// ("AT+Z\r\n"); zero for a line that does not restart it.
std::chrono::milliseconds RestartTimeOf(const QString &AsSentText);
// The wait the order's sender keeps for the module's return (RestartTimeOf, unless the order
// is not to wait for it).
std::chrono::milliseconds AwaitedRestartTime(const TOrder &AOrder);
