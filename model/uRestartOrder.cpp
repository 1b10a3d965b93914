#include "model/uRestartOrder.h"

#include "model/uOrder.h"

#include <QRegularExpression>

namespace {

struct TRestartCommand
{
    const char *sLine;
    std::chrono::milliseconds Time;
};

// A module takes two to four seconds to start again and join its network; the margin covers a
// slow DHCP answer.
constexpr TRestartCommand CRestartCommands[] = {
    {"AT+Z", std::chrono::milliseconds(6000)},
};

} // namespace

std::chrono::milliseconds RestartTimeOf(const QString &AsSentText)
{
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+$"));
    const QString line = QString(AsSentText).remove(lineEnds).trimmed();
    for (const TRestartCommand &c : CRestartCommands)
        if (line.compare(QLatin1String(c.sLine), Qt::CaseInsensitive) == 0)
            return c.Time;
    return std::chrono::milliseconds(0);
}

std::chrono::milliseconds AwaitedRestartTime(const TOrder &AOrder)
{
    return AOrder.bAwaitRestart() ? RestartTimeOf(AOrder.sToSendText())
                                  : std::chrono::milliseconds(0);
}
